// A keyboard model that offers only part of the keyboard protocol's effects
// (its catalogue row's "capabilities" limit them): the lighting panel offers
// exactly those, lays each out by what it takes, bounds the sliders by the
// model's maxima and, without per-key colours, shows no custom colour
// controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include <json/value.h>

#include "KeyboardPageHarness.h"
#include "base/JsonHelpers.h"
#include "discovery/CatalogueFile.h"
#include "models/lighting/LightRecordLayout.h"
#include "panels/light/LightPanel.h"

namespace ivra::panels {
namespace {

namespace fs = std::filesystem;

// The shipped catalogue file, its keyboard rows given three effects, no
// per-key colours and brightness up to 2, read from a program folder of
// the test's own.
CatalogueLoad LimitedKeyboards(const fs::path& programFolder) {
    Json::Value root = ReadJson(fs::path(IVRA_SOURCE_DIR) / "DefaultData" / kCatalogueFileName);
    for (Json::Value& option : root["options"]) {
        if (option["kind"].asString() != "keyboard") continue;
        Json::Value& limits = option["capabilities"];
        for (int effect : {1, 2, 3}) limits["effects"].append(effect);
        limits["perLedColours"] = false;
        limits["maxBrightness"] = 2;
    }
    fs::create_directories(programFolder / "DefaultData");
    EXPECT_TRUE(WriteJson(programFolder / "DefaultData" / kCatalogueFileName, root).ok);
    return LoadDeviceCatalogue(programFolder, {});
}

TEST(LightPanelLimitsTest, AModelWithThreeEffectsIsOfferedThoseAndTheirParameters) {
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    const CatalogueLoad catalogue = LimitedKeyboards(programFolder.path().toStdString());
    ASSERT_TRUE(catalogue.errors.empty()) << catalogue.errors.front();
    ASSERT_EQ(catalogue.shipped, CatalogueSource::kShippedFile);
    testing::KeyboardPageHarness harness(catalogue.catalogue);
    ASSERT_TRUE(harness.Start());
    harness.OpenTab("deng_Op_tab");
    auto* combo = harness.Control<QComboBox>("light_combo_modeSelect");
    ASSERT_NE(combo, nullptr);
    auto* list = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(list, nullptr);

    std::vector<int> offered;
    for (int row = 0; row < combo->count(); ++row) {
        if (!list->isRowHidden(row)) offered.push_back(row);
    }
    EXPECT_EQ(offered, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(harness.Control<QSlider>("deng_light_slider")->maximum(), 2);
    EXPECT_EQ(harness.Control<QSlider>("deng_speed_slider")->maximum(), 4);

    // Each effect's groups, as the keyboard's own effects 1 to 3 take them:
    // all three take colours and brightness, only 3 a speed; each may be
    // applied to every device.
    harness.Panels()->SetSameModeAllowed(true);
    combo->setFocus();
    for (int effect : {1, 2, 3}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        while (combo->currentIndex() != effect) {
            const int before = combo->currentIndex();
            QTest::keyClick(combo, before < effect ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(combo->currentIndex(), before) << "the effect cannot be reached";
        }
        ASSERT_EQ(harness.Device()->CurrentLight()[light::info::kSelectItem], effect);
        for (const char* name : {"deng_7color_check", "deng_color_layout", "colorpallet_layout", "deng_light_layout"}) {
            EXPECT_TRUE(harness.Control(name)->isEnabled()) << name;
        }
        EXPECT_EQ(harness.Control("deng_speed_layout")->isEnabled(), effect == 3);
        EXPECT_FALSE(harness.Control("deng_fx_layout")->isEnabled());
        EXPECT_TRUE(harness.Control("deng_same_mode")->isVisible());
        EXPECT_FALSE(harness.Control("lightcustom_layout")->isVisible());
    }
    // Past the last offered effect the keys go nowhere.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 3);

    // What no control offers is not taken from a notification either: an
    // effect the model lacks, a brightness past its highest.
    LightPanel* panel = harness.Panels()->Light();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Handle({QStringLiteral("itemselect"), QStringLiteral("light_combo_modeSelect"), combo, 4, 0}));
    EXPECT_EQ(harness.Device()->CurrentLight()[light::info::kSelectItem], 3);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_TRUE(panel->Handle({QStringLiteral("valuechanged"), QStringLiteral("deng_light_slider"), nullptr, 4, 0}));
    EXPECT_EQ(harness.Device()->CurrentLight()[light::info::kLight], 2);
}

}  // namespace
}  // namespace ivra::panels
