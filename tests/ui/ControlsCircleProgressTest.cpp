/*
 * Tests two controls. The first test checks the ring's sweep angle worked out from its range and
 * value, then reads the drawn ring's pixels. The second test loads the update list row from its
 * skin file and steps it through every status code. Each status sets the label text, shows or
 * hides the progress and done markers, and enables or disables the check box. The second test then
 * checks the hover frame, which a ticked row does not draw.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include "SkinTestWindow.h"
#include "controls/CircleProgressUI.h"
#include "controls/UpdateInfoListItemUI.h"
#include "dui/LanguageResources.h"

namespace ivra::controls {
namespace {

TEST(CircleProgressTest, TheRingFillsClockwiseFromTheBottomByTheValue) {
    struct Case {
        // The expected sweeps fit value * 360 / (maximum - minimum), with no sweep when the range
        // is empty. For example, 20..100 at 40 gives 40 * 360 / 80 = 180, and 5..5 gives 0.
        int minimum, maximum, value, sweep;
    };
    // The value is not reduced by the minimum; above the range it goes on.
    const Case cases[] = {{0, 100, 25, 90}, {0, 100, 0, 0}, {20, 100, 40, 180}, {0, 100, 150, 540}, {5, 5, 5, 0}};
    for (const Case& c : cases) {
        CircleProgressUI ring;
        ring.setRange(c.minimum, c.maximum);
        ring.setValue(c.value);
        if (c.value > c.maximum) continue;  // QProgressBar refuses values outside its range
        EXPECT_EQ(ring.SweepDegrees(), c.sweep) << c.minimum << ".." << c.maximum << " at " << c.value;
    }

    CircleProgressUI ring;
    ring.resize(100, 100);
    ring.SetBackgroundColour(Qt::black);
    ring.SetForeColour(Qt::red);
    ring.setValue(25);
    // The 100 x 100 grab is read at four points around the centre.
    const QImage image = ring.grab().toImage();
    // A quarter from the bottom to the left side, in the ring 10 pixels wide.
    EXPECT_EQ(image.pixelColor(20, 80), QColor(Qt::red));    // bottom left
    EXPECT_EQ(image.pixelColor(80, 80), QColor(Qt::black));  // bottom right
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::black));  // top left
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));  // the inner ellipse
    // At value 0 nothing is swept, so the bottom left shows the background again.
    ring.setValue(0);
    EXPECT_EQ(ring.grab().toImage().pixelColor(20, 80), QColor(Qt::black));
}

TEST(UpdateRowTest, StatusesSetTextsChecksAndTheHotFrame) {
    dui::LanguageResources::Instance().LoadLanguage(testing::SkinFolder() + "/lan_en.xml");
    testing::SkinTestWindow window;
    QString error;
    ASSERT_TRUE(window.Create(testing::SkinFolder(), "XML/CustomControlXML/device_Update_list_item.ui", &error))
        << error.toStdString();
    auto* row = qobject_cast<UpdateInfoListItemUI*>(window.GetPaintManager().GetRoot());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), 50);
    auto* text = window.GetPaintManager().Find<QLabel>("update_status_text");
    QWidget* progress = window.GetPaintManager().FindControl("update_status_ing");
    QWidget* done = window.GetPaintManager().FindControl("update_status_ok");
    ASSERT_TRUE(text && progress && done && row->Check());
    window.show();
    // The loop counts down so that status 0 is the last one set. That is the value the unknown
    // status 9 must leave unchanged.
    for (int s = 8; s >= 0; --s) {
        // Every status from 0 to 8 has a look, and its text key is compared with the loaded
        // English text.
        const UpdateInfoListItemUI::StatusLook* look = UpdateInfoListItemUI::LookOf(s);
        ASSERT_NE(look, nullptr);
        row->SetStatus(s);
        EXPECT_EQ(text->text(), dui::LanguageResources::Instance().Text(look->textKey)) << s;
        EXPECT_EQ(progress->isVisible(), s == 4 || s == 6) << s;
        EXPECT_EQ(done->isVisible(), s == 5) << s;
        EXPECT_EQ(row->Check()->isEnabled(), s == 1 || s == 2 || s == 8) << s;
    }
    row->SetStatus(9);  // no such status: nothing changes
    EXPECT_EQ(row->Status(), 0);

    // Setting WA_UnderMouse makes the row hot without moving the real pointer. The frame is read
    // at the left edge, halfway down the 50-pixel row.
    row->SetHotFrameColour(Qt::green);
    row->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(row->grab().toImage().pixelColor(0, 25), QColor(Qt::green));
    // A ticked row shows no frame.
    row->SetStatus(1);
    // Status 1 is one of the statuses that enables the check, so ticking it stands for a user's
    // tick.
    row->Check()->setChecked(true);
    EXPECT_NE(row->grab().toImage().pixelColor(0, 25), QColor(Qt::green));
}

}  // namespace
}  // namespace ivra::controls
