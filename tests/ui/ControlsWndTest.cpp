// The window host control keeps the widget it hosts on its own rectangle
// and shows it only while it is visible itself.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <memory>

#include "controls/RegisterControls.h"
#include "controls/WndUI.h"
#include "dui/ControlFactory.h"

namespace ivra::testing {
namespace {

using controls::WndUI;

class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.resize(300, 200);
        box_ = new QWidget(&window_);
        box_->setGeometry(10, 10, 250, 150);
        host_ = new WndUI(box_);
        host_->setGeometry(20, 30, 100, 50);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    QWidget* box_ = nullptr;
    WndUI* host_ = nullptr;
};

TEST_F(WndTest, AHostedChildFollowsTheControlsRectangleAndVisibility) {
    auto* hosted = new QLabel(QStringLiteral("hosted"), &window_);
    hosted->hide();
    host_->SetHostedWindow(hosted);
    EXPECT_EQ(hosted->geometry(), QRect(30, 40, 100, 50));  // in the window's coordinates
    EXPECT_TRUE(hosted->isVisible());

    host_->setGeometry(40, 5, 60, 20);
    EXPECT_EQ(hosted->geometry(), QRect(50, 15, 60, 20));
    host_->hide();
    EXPECT_FALSE(hosted->isVisible());
    host_->show();
    EXPECT_TRUE(hosted->isVisible());
    box_->hide();  // an ancestor hidden hides it too
    EXPECT_FALSE(hosted->isVisible());
    box_->show();
    EXPECT_TRUE(hosted->isVisible());

    // Deleted elsewhere: the control lets go and carries on.
    delete hosted;
    EXPECT_EQ(host_->HostedWindow(), nullptr);
    host_->setGeometry(0, 0, 10, 10);
    host_->hide();
}

TEST_F(WndTest, AHostedWindowIsPlacedOnTheScreenAndFollowsTheControlsWindow) {
    auto hosted = std::make_unique<QWidget>();
    host_->SetHostedWindow(hosted.get());
    EXPECT_TRUE(hosted->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(hosted->geometry(), QRect(host_->mapToGlobal(QPoint(0, 0)), QSize(100, 50)));
    EXPECT_TRUE(hosted->isVisible());

    window_.move(window_.pos() + QPoint(37, 11));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hosted->geometry() == QRect(host_->mapToGlobal(QPoint(0, 0)), QSize(100, 50)); }, 5000));

    host_->SetHostedWindow(nullptr);  // let go: no longer moved or hidden
    host_->hide();
    EXPECT_TRUE(hosted->isVisible());
}

TEST(WndRegistrationTest, SkinsCreateItByTagAndClassName) {
    controls::RegisterControlClasses();
    for (const char* tag : {"Wnd", "WndUI"}) {
        std::unique_ptr<QWidget> made(dui::ControlFactory::Instance().CreateControl(QString::fromLatin1(tag), nullptr));
        EXPECT_NE(qobject_cast<WndUI*>(made.get()), nullptr) << tag;
    }
}

}  // namespace
}  // namespace ivra::testing
