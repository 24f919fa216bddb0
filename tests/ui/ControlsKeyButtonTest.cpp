// What a key button draws for its light, selection and key-setting state,
// read back from its pixels, and its double click.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTest>

#include "QtPrinters.h"
#include "SkinTestWindow.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/SelectPanelUI.h"

namespace ivra::testing {
namespace {

using controls::DeviceKeyButtonUI;

// The grab renders the button on its own, not as part of its window.
QImage Render(DeviceKeyButtonUI& button) {
    return button.grab().toImage();
}

// Each channel may differ by up to the tolerance, to absorb edge shading. For example, 0x20
// against 0x48 differs by 40 and still counts as near.
bool Near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Each button is 40 x 40 on an opaque dark background written as ARGB. The centre (20, 20) is
// where a cap or dot light shows.
class KeyButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button.resize(40, 40);
        button.setProperty("bkcolor", "#FF202020");
    }
    QColor Centre() { return Render(button).pixelColor(20, 20); }
    DeviceKeyButtonUI button;
};

TEST_F(KeyButtonTest, TheLedPreviewShowsColourAtItsLevel) {
    struct Case {
        const char* what;
        QString shape;
        bool on;
        QColor colour;
        int level;
        QColor centre;
    };
    // Dark is the button's own background. A case expecting it means nothing lit shows at the
    // centre.
    const QColor dark(0x20, 0x20, 0x20);
    const Case cases[] = {
        {"lit red key cap", "keycap", true, Qt::red, 255, Qt::red},
        {"lit green round LED", "dot", true, Qt::green, 255, Qt::green},
        {"level 0 is dark", "keycap", true, Qt::red, 0, dark},
        {"off shows the cap", "keycap", false, Qt::red, 255, dark},
        {"no preview shape draws no light", "", true, Qt::red, 255, dark},
        {"a strip lights the bottom only", "bar", true, Qt::blue, 255, dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The one button is reused, so each case sets the shape before the light and overwrites
        // the last case.
        button.SetLightImage(c.shape);
        button.SetLight(c.on, c.colour, c.level);
        const QColor got = Centre();
        EXPECT_TRUE(Near(got, c.centre)) << got.name().toStdString();
    }
    button.SetLightImage("bar");
    button.SetLight(true, Qt::blue, 255);
    // The bar case left the centre dark. Its light is read near the bottom, at y 34 of 40.
    EXPECT_TRUE(Near(Render(button).pixelColor(20, 34), Qt::blue));
}

TEST_F(KeyButtonTest, ClearingTheLightRemovesItAtTheNextPaint) {
    button.SetLightImage("keycap");
    button.SetLight(true, Qt::red, 255);
    ASSERT_TRUE(Near(Centre(), Qt::red));
    button.SetLight(false, Qt::red, 255);
    EXPECT_TRUE(Near(Centre(), QColor(0x20, 0x20, 0x20)));
    // Switching the light off keeps its level. A level of 999 is stored as 255.
    EXPECT_EQ(button.LightLevel(), 255);
    button.SetLight(true, Qt::red, 999);
    EXPECT_EQ(button.LightLevel(), 255) << "levels are clamped";
}

TEST_F(KeyButtonTest, SelectionAndKeySetMarks) {
    // The edge pixel is captured unselected, so deselecting must restore it exactly.
    const QColor edge = Render(button).pixelColor(2, 20);
    button.SetSelected(true);
    EXPECT_TRUE(Near(Render(button).pixelColor(2, 20), DeviceKeyButtonUI::SelectionColour(), 60));
    button.SetSelected(false);
    EXPECT_EQ(Render(button).pixelColor(2, 20), edge);

    // The key-setting mark sits in the top right corner and needs a mark
    // name and the flag cleared.
    const QColor corner = Render(button).pixelColor(35, 4);
    button.SetKeySetImage("corner");
    // The mark is hidden by default, so naming it changes nothing. Clearing the flag draws it, and
    // an empty name removes it again.
    EXPECT_EQ(Render(button).pixelColor(35, 4), corner) << "hidden by default";
    button.SetHideKeySetImage(false);
    EXPECT_NE(Render(button).pixelColor(35, 4), corner);
    button.SetKeySetImage("");
    EXPECT_EQ(Render(button).pixelColor(35, 4), corner);
}

TEST_F(KeyButtonTest, SkinAttributesArriveAsProperties) {
    button.setProperty("lightimage", "dot");
    button.setProperty("keysetimage", "corner");
    button.setProperty("gmnametextcolor", "#FF00FF");
    EXPECT_EQ(button.LightImage(), "dot");
    EXPECT_EQ(button.KeySetImage(), "corner");
    // Skin attributes set as string properties reach the getters, and the class reports itself as
    // DeviceKeyButton.
    EXPECT_EQ(button.GetClass(), "DeviceKeyButton");
    // The initial state: light off, blue, level 200, overlay hidden.
    DeviceKeyButtonUI fresh;
    EXPECT_FALSE(fresh.IsLightOn());
    EXPECT_EQ(fresh.LightColour(), QColor(0, 0, 255));
    EXPECT_EQ(fresh.LightLevel(), 200);
    EXPECT_TRUE(fresh.IsKeySetImageHidden());
    EXPECT_FALSE(fresh.IsSelected());
}

TEST(KeyButtonInWindow, ADoubleClickNotifiesOnlyWhileEnabled) {
    SkinTestWindow window;
    // select_panel.ui from the test data holds the panel device_key_light with keys key_0, key_1
    // and key_9.
    ASSERT_TRUE(window.Create(IVRA_UI_TEST_DATA_DIR, "select_panel.ui"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* key = window.GetPaintManager().Find<DeviceKeyButtonUI>("key_0");
    // A double click on an enabled key sends dbclick with the key's name, and a disabled key sends
    // nothing.
    QTest::mouseDClick(key, Qt::LeftButton);
    EXPECT_EQ(window.Seen("dbclick"), QStringList{"dbclick:key_0"});
    window.seen.clear();
    key->setEnabled(false);
    QTest::mouseDClick(key, Qt::LeftButton);
    EXPECT_TRUE(window.seen.isEmpty());
}

TEST(KeyButtonInWindow, ThePanelDrawsItsKeysWithTheirLightAndMarks) {
    SkinTestWindow window;
    ASSERT_TRUE(window.Create(IVRA_UI_TEST_DATA_DIR, "select_panel.ui"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* panel = window.GetPaintManager().Find<QWidget>("device_key_light");
    ASSERT_NE(panel, nullptr);
    panel->setProperty("bkcolor", "#FF101010");
    for (const char* name : {"key_0", "key_1", "key_9"}) {
        auto* key = window.GetPaintManager().Find<DeviceKeyButtonUI>(name);
        key->setProperty("bkcolor", "#FF202020");
        key->SetLightImage("keycap");
        key->SetLight(true, Qt::red, 255);
    }
    window.GetPaintManager().Find<DeviceKeyButtonUI>("key_1")->SetSelected(true);
    // The whole panel is grabbed as one picture. The coordinates follow the key layout in
    // select_panel.ui: key_0's light is at x 40, key_1's selection edge at x 82 and its light at x
    // 100, and the hidden key_9 at x 160.
    const QImage picture = panel->grab().toImage();
    EXPECT_TRUE(Near(picture.pixelColor(40, 40), Qt::red)) << "the light of key_0";
    EXPECT_TRUE(Near(picture.pixelColor(82, 40), DeviceKeyButtonUI::SelectionColour(), 60)) << "key_1 selected";
    EXPECT_TRUE(Near(picture.pixelColor(100, 40), Qt::red)) << "the light of key_1 under its mark";
    EXPECT_EQ(picture.pixelColor(160, 40), QColor(0x10, 0x10, 0x10)) << "the hidden key_9 is not drawn";
    EXPECT_EQ(picture.pixelColor(10, 10), QColor(0x10, 0x10, 0x10)) << "the backdrop";

    // Qt's own repaints of a key (here its pressed state) reach the panel,
    // which draws the key pressed.
    auto* select = qobject_cast<controls::SelectPanelUI*>(panel);
    ASSERT_NE(select, nullptr);
    // The paint count is taken before setDown. QTRY_VERIFY then polls until the panel has painted
    // again, and only after that is the pixel compared.
    const QColor lit = panel->grab().toImage().pixelColor(40, 40);
    const int paints = select->PaintCount();
    window.GetPaintManager().Find<DeviceKeyButtonUI>("key_0")->setDown(true);
    QTRY_VERIFY(select->PaintCount() > paints);
    EXPECT_NE(panel->grab().toImage().pixelColor(40, 40), lit);
}

// What the window shows (its backing store, as the screen gets it), not a
// fresh rendering: a light set after the picture was drawn reaches it at
// once, with no pointer over the key, also where the panel's opaque surface
// lies under the keys.
TEST(KeyButtonInWindow, ALightChangeReachesTheShownWindow) {
    SkinTestWindow window;
    ASSERT_TRUE(window.Create(IVRA_UI_TEST_DATA_DIR, "select_panel.ui"));
    auto* panel = window.GetPaintManager().Find<controls::SelectPanelUI>("device_key_light");
    ASSERT_NE(panel, nullptr);
    // The light is set before the window is shown, so the first check waits only for the window to
    // be exposed.
    panel->setProperty("bkcolor", "#FF101010");  // opaque: the surface takes the paints
    auto* key = window.GetPaintManager().Find<DeviceKeyButtonUI>("key_0");
    key->setProperty("bkcolor", "#FF202020");
    key->SetLightImage("keycap");
    key->SetLight(true, Qt::blue, 255);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(panel->PaintSurface()->isVisible());
    const QPoint centre = key->mapTo(&window, key->rect().center());
    // This reads the screen's copy of the window at the key's centre, mapped into window
    // coordinates, not a new grab of the widget.
    const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage().pixelColor(centre); };
    QTRY_VERIFY(Near(shown(), Qt::blue));

    // The next paint shows it (a second is plenty; a frame is 16 ms).
    constexpr int kPaintedWithinMs = 1000;
    // Each colour must reach the screen within the limit, one after the other, with no pointer
    // events in between.
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
        key->SetLight(true, colour, 255);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Near(shown(), colour); }, kPaintedWithinMs))
            << "shown " << shown().name().toStdString() << " for " << colour.name().toStdString();
    }
    key->SetKeyInfo("A", "B", false);
    // Unlike SelectionAndKeySetMarks, SetHideKeySetImage(false) is never called here. The mark is
    // expected after SetKeyInfo with false, drawn 5 pixels in from the right edge and 4 down.
    key->SetKeySetImage("mark");
    const QPoint corner = key->mapTo(&window, QPoint(key->width() - 5, 4));
    const QColor mark(0xFF, 0xB0, 0x3A);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Near(window.screen()->grabWindow(window.winId()).toImage().pixelColor(corner), mark); },
        kPaintedWithinMs))
        << "the key-setting mark";
}

}  // namespace
}  // namespace ivra::testing
