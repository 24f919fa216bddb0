// The cloud share list row: activation, its context menu switch and the
// hover frame it draws over the list's row background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QTest>
#include <memory>

#include "SkinTestWindow.h"
#include "controls/CloudShareListItemUI.h"
#include "dui/ControlFactory.h"

namespace ivra::testing {
namespace {

using controls::CloudShareListItemUI;

// The window comes from MsgWnd.ui. A plain widget under its root stands for the list and holds two
// rows named share0 and share1, which is how the notifications name them. Parented to the root,
// the list and rows go away with the window.
class CloudShareRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.Create(SkinFolder(), "MsgWnd.ui"));
        list_ = new QWidget(window_.GetPaintManager().GetRoot());
        list_->setGeometry(0, 0, 300, 100);
        for (int i = 0; i < 2; ++i) {
            rows_[i] = new CloudShareListItemUI(list_);
            rows_[i]->setObjectName(QStringLiteral("share%1").arg(i));
            // The rows are 30 pixels high at y 0 and y 40, with a 10-pixel gap between them.
            rows_[i]->setGeometry(0, 40 * i, 300, 30);
        }
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        list_->show();
        for (auto* row : rows_) row->show();
    }

    // The enter event is built at local (5, 5), with its window and global positions mapped from
    // that point. It is sent straight to the row, so hover is tested without the pointer.
    void Enter(QWidget* row) {
        QEnterEvent enter(QPointF(5, 5), row->mapTo(row->window(), QPointF(5, 5)), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
    }

    void Leave(QWidget* row) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
    }

    // The top-left pixel is where the hover frame's line falls; a fill would cover the centre too.
    static QRgb Corner(QWidget* row) { return row->grab().toImage().pixel(0, 0); }

    SkinTestWindow window_;
    QWidget* list_ = nullptr;
    CloudShareListItemUI* rows_[2] = {};
};

TEST_F(CloudShareRowTest, TellsActivationClicksAndTheMenuOnlyWhileItIsAllowed) {
    QTest::mouseClick(rows_[0], Qt::LeftButton);
    EXPECT_TRUE(rows_[0]->IsSelected());
    // A click selects the row and sends itemclick. Clicking the second row then clears the first,
    // so only one sibling stays selected.
    EXPECT_EQ(window_.Seen("itemclick"), QStringList{"itemclick:share0"});
    QTest::mouseClick(rows_[1], Qt::LeftButton);
    EXPECT_FALSE(rows_[0]->IsSelected());

    window_.seen.clear();
    QTest::mouseDClick(rows_[1], Qt::LeftButton);
    rows_[1]->setFocus();
    QTest::keyClick(rows_[1], Qt::Key_Return);
    // A double click and the Return key each send itemactivate, which gives two entries.
    EXPECT_EQ(window_.Seen("itemactivate"), (QStringList{"itemactivate:share1", "itemactivate:share1"}));

    window_.seen.clear();
    // The context menu event is at local (5, 5), and the global point is arbitrary.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(123, 45));
    QApplication::sendEvent(rows_[1], &menu);
    EXPECT_EQ(window_.Seen("menu"), QStringList{"menu:share1"});
    window_.seen.clear();
    rows_[1]->SetContextMenuEnabled(false);
    QApplication::sendEvent(rows_[1], &menu);
    EXPECT_TRUE(window_.seen.isEmpty());
    EXPECT_TRUE(menu.isAccepted());  // kept, not passed on to the list

    // A disabled or hidden row is not activated.
    rows_[0]->setEnabled(false);
    EXPECT_FALSE(rows_[0]->Activate());
    // A double click on the disabled row must add nothing. That, like both Activate calls, is
    // checked by the empty list below.
    QTest::mouseDClick(rows_[0], Qt::LeftButton);
    rows_[1]->hide();
    EXPECT_FALSE(rows_[1]->Activate());
    EXPECT_TRUE(window_.seen.isEmpty());
}

TEST_F(CloudShareRowTest, AHotUnselectedRowDrawsTheFrameOnlyWhenTheListHasAHotImage) {
    // The frame colour comes from the list's itemlinecolor, but it is drawn only once the list
    // also has a hotimage.
    list_->setProperty("itemlinecolor", QStringLiteral("#ff0000"));
    Enter(rows_[0]);
    EXPECT_TRUE(rows_[0]->IsHot());
    EXPECT_NE(Corner(rows_[0]), qRgb(255, 0, 0));  // no hot image on the list yet

    list_->setProperty("hotimage", QStringLiteral("common/hot.png"));
    EXPECT_EQ(Corner(rows_[0]), qRgb(255, 0, 0));
    EXPECT_NE(rows_[0]->grab().toImage().pixel(150, 15), qRgb(255, 0, 0));  // a frame, not a fill

    // Selection hides the frame, and leaving clears the hot state, which hides it too.
    rows_[0]->SetSelected(true);
    EXPECT_NE(Corner(rows_[0]), qRgb(255, 0, 0));
    rows_[0]->SetSelected(false);
    Leave(rows_[0]);
    EXPECT_FALSE(rows_[0]->IsHot());
    EXPECT_NE(Corner(rows_[0]), qRgb(255, 0, 0));

    rows_[1]->setEnabled(false);  // a disabled row does not get hot
    Enter(rows_[1]);
    EXPECT_FALSE(rows_[1]->IsHot());
}

// Both the short tag and the class name must create the row.
TEST(CloudShareRowRegistrationTest, SkinsCreateItByTagAndClassName) {
    controls::RegisterControlClasses();
    for (const char* tag : {"CloudShareListItem", "CloudShareListItemUI"}) {
        std::unique_ptr<QWidget> made(dui::ControlFactory::Instance().CreateControl(QString::fromLatin1(tag), nullptr));
        EXPECT_NE(qobject_cast<CloudShareListItemUI*>(made.get()), nullptr) << tag;
    }
}

}  // namespace
}  // namespace ivra::testing
