// The mouse's typed settings model: the sections of the profile read into
// named fields, wrong or out-of-range values read as defaults or clamped,
// writers keep what they do not own, and the typed DPI value rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/JsonHelpers.h"
#include "models/profile/DpiStage.h"
#include "models/profile/MouseSettings.h"

namespace ivra {
namespace {

// Parses a case's text and, if it does not parse, records a failure that does not stop the test
// and quotes the text, so a bad entry in a case table still lets the other cases run.
Json::Value Parse(const char* text) {
    bool ok = false;
    Json::Value value = ParseJson(text, &ok);
    EXPECT_TRUE(ok) << text;
    return value;
}

// Reads the profile shipped in the source tree's DefaultData folder and returns the first element
// of its Device array; the caller asserts it is an object, so a missing or reshaped file fails
// there.
Json::Value DefaultMouseSection() {
    const Json::Value file = ReadJson(std::filesystem::path(IVRA_SOURCE_DIR) / "DefaultData" / "mouse.Json");
    return file["Device"][0];
}

TEST(MouseSettingsModelTest, DefaultProfileReadsIntoNamedFields) {
    const Json::Value section = DefaultMouseSection();
    ASSERT_TRUE(section.isObject());
    const MouseSettings settings = ReadMouseSettings(section);

    ASSERT_EQ(settings.stages.size(), 5u);
    const std::vector<int> levels = {8, 16, 32, 64, 128};
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(settings.stages[i].enabled, 1);
        EXPECT_EQ(settings.stages[i].levelX, levels[i]);
        EXPECT_EQ(settings.stages[i].levelY, levels[i]);
        // Compares each stage's colour with every earlier stage's colour, which makes all five
        // colours pairwise distinct.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(settings.stages[i].colour, settings.stages[j].colour);
    }
    EXPECT_EQ(settings.currentStage, 1);
    // Fields in order: double-click time, mouse speed, pointer precision, scroll page, wheel
    // lines, report rate, as the pointer cases in the table below show.
    EXPECT_EQ(settings.pointer, (MousePointerSettings{500, 10, 1, 0, 3, 3}));
    ASSERT_NE(settings.SelectedCorrection(), nullptr);
    EXPECT_EQ(*settings.SelectedCorrection(), (AngleCorrection{4, 2, 1, "default"}));

    // The ten buttons carry their factory assignments as current and default.
    const std::vector<int> factory = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800,
                                      0x130100, 0x130200, 0x130300, 0xA01B00, 0x169001};
    ASSERT_EQ(settings.keys.size(), factory.size());
    for (size_t i = 0; i < factory.size(); ++i) {
        // Encoded packs an assignment into one int, so each button is checked with a single
        // comparison; current and default must both match the factory value.
        EXPECT_EQ(settings.keys[i].current.Encoded(), factory[i]) << i;
        EXPECT_EQ(settings.keys[i].defaults.Encoded(), factory[i]) << i;
    }

    // Writing what was read over the section it came from changes nothing.
    Json::Value rewritten = section;
    WriteMouseSettings(settings, rewritten);
    // Comparing the styled text rather than the values also catches keys added by the writer, such
    // as a member written as null.
    EXPECT_EQ(StyledJson(rewritten), StyledJson(section));
}

TEST(MouseSettingsModelTest, SectionsReadAsTheirRulesSay) {
    struct Case {
        const char* name;
        const char* section;
        std::vector<DpiStage> stages;
        int currentStage;
        MousePointerSettings pointer;
        std::vector<AngleCorrection> corrections;
    };
    // Rules the cases show: a null element keeps its place as a default entry, true reads as 1,
    // strings, fractions and arrays read as 0, and numbers are clamped (70000 to 65535, -5 to 0,
    // 300 to 255, 999 to 255, 100000 to 65535). A section of the wrong type reads as empty, and
    // the report rate is read only when SystemStages is there.
    const std::vector<Case> cases = {
        {"no sections at all", "{}", {}, 0, {}, {}},
        {"not an object", "[1, 2]", {}, 0, {}, {}},
        {"stage list of every kind of element",
         R"({"DPIStages": {"StageActive": 3, "StageDPIs": [
               {"StageActive": 1, "StageXY": 1, "StageDPIX": 520, "StageDPIY": 260,
                "StageColorR": 1, "StageColorG": 2, "StageColorB": 3},
               null,
               {"StageActive": true, "StageDPIX": 70000, "StageDPIY": -5, "StageColorR": 300},
               {"StageActive": "1", "StageDPIX": "800", "StageDPIY": 1.5, "StageColorG": [1]}]}})",
         {{1, 1, 520, 260, {1, 2, 3}}, {}, {1, 0, 65535, 0, {255, 0, 0}}, {}},
         3,
         {},
         {}},
        {"current stage without a list", R"({"DPIStages": {"StageActive": 2}})", {}, 2, {}, {}},
        {"section of the wrong type", R"({"DPIStages": [1], "SystemStages": 7, "CorrectInfo": {}})", {}, 0, {}, {}},
        {"pointer settings with the report rate",
         R"({"SystemStages": {"DoubleClickTime": 700, "MouseSpeed": 20, "PointerPrecision": 1,
                              "ScorllPage": 1, "WheelScorlllinse": 100000},
             "ReportStages": {"StageActive": 7}})",
         {},
         0,
         {700, 20, 1, 1, 65535, 7},
         {}},
        {"pointer settings without a report section",
         R"({"SystemStages": {"MouseSpeed": "fast", "WheelScorlllinse": 5}})",
         {},
         0,
         {0, 0, 0, 0, 5, 0},
         {}},
        {"a report rate without pointer settings reads as 0", R"({"ReportStages": {"StageActive": 4}})", {}, 0, {}, {}},
        {"correction entries",
         R"({"CorrectInfo": [{"CorrectPixThresh": 4, "CorrectMinSq": 2, "CorrectSelect": 0, "CorrectName": "a"},
                             null,
                             {"CorrectPixThresh": 999, "CorrectSelect": 2, "CorrectName": 5}]})",
         {},
         0,
         {},
         {{4, 2, 0, "a"}, {}, {255, 0, 2, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseSettings settings;
        // Reading must not throw on any input, even a root that is an array.
        ASSERT_NO_THROW(settings = ReadMouseSettings(Parse(c.section)));
        EXPECT_EQ(settings.stages, c.stages);
        EXPECT_EQ(settings.currentStage, c.currentStage);
        EXPECT_EQ(settings.pointer, c.pointer);
        EXPECT_EQ(settings.corrections, c.corrections);
    }
    // The last case has entries with select 0, null and 2; the one with 2 (threshold 255) is
    // selected, so a select of 2 counts as selected too.
    const MouseSettings corrections = ReadMouseSettings(Parse(cases.back().section));
    ASSERT_NE(corrections.SelectedCorrection(), nullptr);
    EXPECT_EQ(corrections.SelectedCorrection()->pixelThreshold, 255);
    EXPECT_EQ(ReadMouseSettings(Parse("{}")).SelectedCorrection(), nullptr);
}

TEST(MouseSettingsModelTest, WritersKeepWhatTheyDoNotOwnAndReadBackTheSame) {
    // StageDPIs holds a plain number at index 1 and a full stage at index 2; the settings carry
    // two stages, so the writer overwrites indexes 0 and 1 and must leave index 2 alone.
    Json::Value section = Parse(R"({
      "Other": "kept",
      "CorrectInfo": [{"CorrectPixThresh": 4, "CorrectMinSq": 2, "CorrectSelect": 1, "CorrectName": "x"}],
      "DPIStages": {"Note": 1, "StageActive": 0,
                    "StageDPIs": [{"Extra": "kept", "StageDPIX": 1}, 5,
                                  {"StageActive": 1, "StageDPIX": 99, "StageDPIY": 99}]},
      "SystemStages": {"Extra": 2, "MouseSpeed": 1},
      "ReportStages": {"Extra": 3}
    })");
    MouseSettings settings;
    settings.light.effect = 5;
    settings.light.multiColor = 1;
    settings.light.colour = {10, 20, 30};
    settings.stages = {{1, 0, 8, 8, {255, 0, 0}}, {0, 1, 520, 16, {0, 0, 255}}};
    settings.currentStage = 1;
    settings.pointer = {900, 20, 0, 1, 100, 4};
    settings.keys.resize(2);
    // The current key differs from its default so the round trip shows that each is written and
    // read on its own.
    settings.keys[0].current = AssignmentSlot::FromEncoded(0, 0x720100);
    settings.keys[0].defaults = AssignmentSlot::FromEncoded(0, 0x100100);
    settings.keys[1].current = settings.keys[1].defaults = AssignmentSlot::FromEncoded(1, 0x100200);

    WriteMouseSettings(settings, section);

    EXPECT_EQ(section["Other"], "kept");
    EXPECT_EQ(section["DPIStages"]["Note"], 1);
    EXPECT_EQ(section["DPIStages"]["StageDPIs"][0]["Extra"], "kept");
    EXPECT_EQ(section["SystemStages"]["Extra"], 2);
    EXPECT_EQ(section["ReportStages"]["Extra"], 3);
    // The report rate (4) goes into ReportStages even though that section had only an unrelated
    // member.
    EXPECT_EQ(section["ReportStages"]["StageActive"], 4);
    // Stages past the written list stay as the file has them.
    EXPECT_EQ(section["DPIStages"]["StageDPIs"][2]["StageDPIX"], 99);

    MouseSettings expected = settings;
    expected.stages.push_back({1, 0, 99, 99, {}});
    // The settings have no corrections, so the file's entry survives the write and comes back on
    // reading.
    expected.corrections = {{4, 2, 1, "x"}};
    EXPECT_EQ(ReadMouseSettings(section), expected);

    // Into an empty section the written settings read back as they were.
    Json::Value fresh;
    WriteMouseSettings(settings, fresh);
    EXPECT_EQ(ReadMouseSettings(fresh), settings);
    // An empty correction list adds no CorrectInfo member to a fresh section.
    EXPECT_FALSE(fresh.isMember("CorrectInfo"));
}

TEST(MouseSettingsModelTest, TypedDpiValueGivesALevel) {
    struct Case {
        int value;
        DpiRange range;
        std::optional<int> level;
    };
    const DpiRange mouse{50, 520, 100};
    // With a first range value of 50 the value is divided and the remainder dropped: 130 and 149
    // give 2, 150 gives 3. Anything below 100 gives 2, and levels stop at 520. A first value of 0
    // gives no level; with the other two at 0, 800 gives 16 and the result stops at 0xFFFF.
    const std::vector<Case> cases = {
        {130, mouse, 2},
        {30, mouse, 2},
        {0, mouse, 2},
        {-400, mouse, 2},
        {149, mouse, 2},
        {150, mouse, 3},
        {26000, mouse, 520},
        {1000000, mouse, 520},
        {800, {0, 520, 100}, std::nullopt},
        {800, {50, 0, 0}, 16},
        {10000000, {50, 0, 0}, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DpiLevelForValue(c.value, c.range), c.level);
    }
}

}  // namespace
}  // namespace ivra
