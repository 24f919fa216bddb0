// The selector entry: its icons by device kind and variant, the drawn icons
// themselves, and the synchro icons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include "QtPrinters.h"
#include "SkinTestWindow.h"
#include "controls/DeviceIcons.h"
#include "controls/DeviceOptionUI.h"
#include "dui/PaintManager.h"

namespace ivra::testing {
namespace {

using controls::DeviceGlyph;
using controls::DeviceOptionUI;

// The skin file's root control is the entry itself, so a failed cast means the file did not build
// a DeviceOptionUI.
class DeviceOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(window.Create(SkinFolder(), "XML\\CustomControlXML\\DeviceOption.xml", &error))
            << error.toStdString();
        entry = qobject_cast<DeviceOptionUI*>(window.GetPaintManager().GetRoot());
        ASSERT_NE(entry, nullptr);
    }
    SkinTestWindow window;
    DeviceOptionUI* entry = nullptr;
};

TEST_F(DeviceOptionTest, IconsFollowKindAndVariant) {
    // A kind code and a variant select image names under common/device_ico/ and a tooltip text
    // key.
    struct Case {
        int kind;
        int variant;
        const char* normal;
        const char* selected;
        const char* synchroSelected;
        const char* tooltip;
    };
    // The keyboard uses its synchro2 images, with the same down picture for selected and synchro
    // selected. A mouse pad's variant picks the hard (0) or soft (1) pictures.
    const Case cases[] = {
        {1, 0, "kb_device_synchro2_normal", "kb_device_synchro2_down", "kb_device_synchro2_down",
         "kb_device_name_text"},
        {9, 0, "unknow_device_normal", "unknow_device_selected", "unknow_device_synchro_selected",
         "unknow_device_name_text"},
        {2, 0, "ms_device_normal", "ms_device_selected", "ms_device_synchro_selected", "ms_device_name_text"},
        {3, 0, "hard_mp_device_normal", "hard_mp_device_selected", "hard_mp_device_synchro_selected",
         "hard_mp_device_name_text"},
        {3, 1, "soft_mp_device_normal", "soft_mp_device_selected", "soft_mp_device_synchro_selected",
         "soft_mp_device_name_text"},
        {7, 0, "hd_device_normal", "hd_device_selected", "hd_device_synchro_selected", "hd_device_name_text"},
        // Codes no kind of the registry claims (a headset's picture code, the
        // hub) show as unknown devices.
        {4, 0, "unknow_device_normal", "unknow_device_selected", "unknow_device_synchro_selected",
         "unknow_device_name_text"},
        {5, 0, "unknow_device_normal", "unknow_device_selected", "unknow_device_synchro_selected",
         "unknow_device_name_text"},
        {0, 0, "unknow_device_normal", "unknow_device_selected", "unknow_device_synchro_selected",
         "unknow_device_name_text"},
    };
    const QString folder = "common/device_ico/";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " variant " << c.variant);
        // The same entry is reused, so each case also shows that SetKind replaces everything the
        // previous kind set. That includes the select option's icon and its tooltipKey property.
        entry->SetKind(c.kind, c.variant);
        EXPECT_EQ(entry->Icons().normal, folder + c.normal + ".png");
        EXPECT_EQ(entry->Icons().selected, folder + c.selected + ".png");
        EXPECT_EQ(entry->Icons().synchroSelected, folder + c.synchroSelected + ".png");
        EXPECT_EQ(entry->Icons().tooltipKey, c.tooltip);
        EXPECT_EQ(entry->ShownNormalImage(), entry->Icons().normal);
        EXPECT_FALSE(entry->SelectOption()->icon().isNull());
        EXPECT_EQ(entry->SelectOption()->property("tooltipKey").toString(), c.tooltip);
    }
    // A mouse pad of an unknown variant keeps what the entry had.
    entry->SetKind(2, 0);
    entry->SetKind(3, 2);
    // Variant 2 matches neither pad. The icons stay the mouse's, but Kind() still reports the new
    // kind 3.
    EXPECT_EQ(entry->Icons().normal, folder + "ms_device_normal.png");
    EXPECT_EQ(entry->Kind(), 3);
}

TEST_F(DeviceOptionTest, SynchroIconsOnlyWhileTheSynchroOptionIsSelected) {
    entry->SetKind(2, 0);
    QAbstractButton* synchro = entry->SynchroOption();
    ASSERT_NE(synchro, nullptr);
    // SelectOption checks the synchro option. ApplySynchroImages then hides it and switches the
    // shown images to the synchro pair.
    dui::PaintManager::SelectOption(synchro, true);
    entry->ApplySynchroImages();
    EXPECT_TRUE(synchro->isHidden());
    EXPECT_EQ(entry->ShownNormalImage(), entry->Icons().synchroNormal);
    EXPECT_EQ(entry->ShownSelectedImage(), entry->Icons().synchroSelected);
    window.seen.clear();
    // ClearSynchro unchecks the option and sends selectchanged for synchro_device_select. The
    // normal image reverts at once, and the selected image reverts at the next ApplySynchroImages.
    entry->ClearSynchro();
    EXPECT_FALSE(synchro->isChecked());
    EXPECT_EQ(window.Seen("selectchanged"), QStringList{"selectchanged:synchro_device_select"});
    EXPECT_EQ(entry->ShownNormalImage(), entry->Icons().normal);
    entry->ApplySynchroImages();
    EXPECT_EQ(entry->ShownSelectedImage(), entry->Icons().selected);
}

TEST_F(DeviceOptionTest, PageBindingVisibilityAndActivation) {
    // The page index stays -1 until BindTab stores a layout name and an index.
    EXPECT_EQ(entry->GetPageIndex(), -1) << "not bound yet";
    entry->BindTab("device_switch", 3);
    EXPECT_EQ(entry->GetPageIndex(), 3);
    EXPECT_EQ(entry->BoundTabLayout(), "device_switch");
    EXPECT_TRUE(entry->Shown());
    entry->SetVisible(false);
    EXPECT_FALSE(entry->Shown());
    EXPECT_FALSE(entry->IsSelected());
    window.seen.clear();
    // Activate selects the entry even though it was hidden. It sends two selectchanged notices,
    // device_select first and then device_option.
    entry->Activate();
    EXPECT_TRUE(entry->IsSelected());
    EXPECT_EQ(window.Seen("selectchanged"),
              (QStringList{"selectchanged:device_select", "selectchanged:device_option"}));
    // A default-built entry has no skin and so no select option. It reports index -1 and is not
    // selected.
    DeviceOptionUI bare;
    EXPECT_EQ(bare.GetPageIndex(), -1) << "no select option";
    EXPECT_FALSE(bare.IsSelected());
}

TEST(DeviceIcons, NamesParseToTheDeviceDrawn) {
    struct Case {
        const char* name;
        DeviceGlyph glyph;
        bool selected;
        bool synchro;
    };
    // The folder prefix is optional. The selected flag comes from the selected or down ending, and
    // the keyboard's synchro2 names count as not synchro. An unmatched name gives kUnknown with
    // both flags false.
    const Case cases[] = {
        {"common/device_ico/kb_device_synchro2_normal.png", DeviceGlyph::kKeyboard, false, false},
        {"common/device_ico/kb_device_synchro2_down.png", DeviceGlyph::kKeyboard, true, false},
        {"common/device_ico/ms_device_synchro_selected.png", DeviceGlyph::kMouse, true, true},
        {"hard_mp_device_normal.png", DeviceGlyph::kHardMousePad, false, false},
        {"soft_mp_device_synchro_normal.png", DeviceGlyph::kSoftMousePad, false, true},
        {"hd_device_selected.png", DeviceGlyph::kHeadset, true, false},
        {"hub_device_normal.png", DeviceGlyph::kHub, false, false},
        {"unknow_device_normal.png", DeviceGlyph::kUnknown, false, false},
        {"something_else.png", DeviceGlyph::kUnknown, false, false},
    };
    for (const Case& c : cases) {
        const controls::DeviceIconImage image = controls::ParseDeviceIconName(c.name);
        EXPECT_EQ(image, (controls::DeviceIconImage{c.glyph, c.selected, c.synchro})) << c.name;
    }
}

TEST(DeviceIcons, EveryDeviceAndStateLooksDifferent) {
    // 7 glyphs times 2 selection states times 2 synchro states makes 28 pictures of 40 x 40. Each
    // one is compared with every picture drawn before it, so no two may match.
    const DeviceGlyph glyphs[] = {DeviceGlyph::kKeyboard,     DeviceGlyph::kMouse,   DeviceGlyph::kHardMousePad,
                                  DeviceGlyph::kSoftMousePad, DeviceGlyph::kHeadset, DeviceGlyph::kHub,
                                  DeviceGlyph::kUnknown};
    std::vector<QImage> drawn;
    for (DeviceGlyph glyph : glyphs) {
        for (bool selected : {false, true}) {
            for (bool synchro : {false, true}) {
                const QImage image = controls::DrawDeviceIcon({glyph, selected, synchro}, 40).toImage();
                EXPECT_EQ(image.size(), QSize(40, 40));
                for (const QImage& other : drawn) EXPECT_NE(image, other);
                drawn.push_back(image);
            }
        }
    }
    // A selected icon is drawn in the accent colour.
    const QImage selected = controls::DrawDeviceIcon({DeviceGlyph::kMouse, true, false}, 40).toImage();
    // Any single pixel exactly equal to the accent colour is enough.
    bool accent = false;
    for (int y = 0; y < 40 && !accent; ++y) {
        for (int x = 0; x < 40 && !accent; ++x)
            accent = selected.pixelColor(x, y).rgb() == controls::DeviceIconAccent().rgb();
    }
    EXPECT_TRUE(accent);
}

}  // namespace
}  // namespace ivra::testing

namespace ivra::testing {
namespace {

// A battery-powered device's entry shows its level under the name, with a
// bolt while it charges; until a level was read the line is not there.
TEST_F(DeviceOptionTest, TheBatteryShowsUnderTheName) {
    // The power label stays hidden until a level arrives. A level of 140 is shown as 100 %, and
    // charging adds a space and a bolt.
    auto* power = window.GetPaintManager().Find<QLabel>("device_select_power");
    ASSERT_NE(power, nullptr);
    EXPECT_TRUE(power->isHidden());
    entry->ShowBattery(80, false);
    EXPECT_FALSE(power->isHidden());
    EXPECT_EQ(power->text(), QStringLiteral("80%"));
    entry->ShowBattery(140, true);
    EXPECT_EQ(power->text(), QStringLiteral("100% \u26A1"));
}

}  // namespace
}  // namespace ivra::testing
