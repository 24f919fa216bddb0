// Effect names from "default_light.json" and "norvo_light.config", the
// effect index <-> device code mapping, the shipped name file, and the
// same-mode table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "discovery/DeviceSlot.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/SameMode.h"
#include "services/KindRegistry.h"
#include "SimHidBackend.h"
#include "TemporaryFolder.h"

namespace ivra::light {
namespace {

// Opening with trunc replaces any earlier contents, and binary keeps the text byte for byte. The
// temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next line reads it. A failed write is not reported.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

constexpr const char* kDefaultLight = R"({
  "DefaultLightName": [
    [
      {"LightName": "Hidden start", "visible": false, "value": 9},
      {"LightName": "Steady", "visible": true, "value": 1},
      "not an entry",
      {"LightName": "Breathing \u00e9", "visible": true, "value": 3}
    ],
    null,
    [{"LightName": "Wave", "visible": true, "value": 4}]
  ],
  "AreaLightName": [[{"LightName": "Whole"}, {"LightName": "Keys"}]]
})";

// Only model 0 has recorded names, so any other model gets none from this file.
constexpr const char* kRecorded = R"({
  "LightInfo": [[{"LightName": "Mine", "Guid": "g1"}, {"LightName": "Yours", "Guid": "g2"}]]
})";

// Google Test builds a new fixture for each test, so both files are rewritten in a fresh temporary
// folder. A test that overwrites or breaks one cannot affect another test.
class LightNamesTest : public ::testing::Test {
protected:
    LightNamesTest() {
        WriteText(DefaultFile(), kDefaultLight);
        WriteText(RecordedFile(), kRecorded);
    }
    std::filesystem::path DefaultFile() const { return folder_.Path() / "default_light.json"; }
    std::filesystem::path RecordedFile() const { return folder_.Path() / "norvo_light.config"; }
    std::filesystem::path Missing() const { return folder_.Path() / "none.json"; }

    sim::TemporaryFolder folder_{"ivra-light-names"};
};

// Model 0 has four raw elements, and every list keeps one slot per element, so a position in
// names, visible and codes is the effect index.
TEST_F(LightNamesTest, BuildsTheListsOfAModelAndAppendsRecordedNames) {
    const LightNameLists lists = LoadLightNames(DefaultFile(), RecordedFile(), 0);
    // The string element gives an empty name rather than being dropped, which keeps Breathing at
    // index 3.
    EXPECT_EQ(lists.names, (std::vector<std::string>{"Hidden start", "Steady", "", "Breathing \xc3\xa9"}));
    // A hidden entry and an entry that is not an object keep their places.
    EXPECT_EQ(lists.visible, (std::vector<bool>{false, true, false, true}));
    // Codes come from each entry's value field, not from its position, so index 0 sends 9. The
    // non-object slot gets code 0.
    EXPECT_EQ(lists.codes, (std::vector<int>{9, 1, 0, 3}));
    EXPECT_EQ(lists.areaNames, (std::vector<std::string>{"Whole", "Keys"}));
    EXPECT_EQ(lists.recordedNames, (std::vector<std::string>{"Mine", "Yours"}));
    // ComboNames appends the recorded names after the default names. ComboVisible marks both
    // recorded entries visible.
    EXPECT_EQ(lists.ComboNames(),
              (std::vector<std::string>{"Hidden start", "Steady", "", "Breathing \xc3\xa9", "Mine", "Yours"}));
    EXPECT_EQ(lists.ComboVisible(), (std::vector<bool>{false, true, false, true, true, true}));
}

TEST_F(LightNamesTest, AModelWithoutAnElementOrAMissingFileAddsNothing) {
    // The recorded file is indexed by the same model number, and it has no element 1.
    const LightNameLists nullModel = LoadLightNames(DefaultFile(), RecordedFile(), 1);
    EXPECT_TRUE(nullModel.names.empty());
    EXPECT_TRUE(nullModel.recordedNames.empty());  // the recorded file has no element 1 either

    // Both an index past the end and a negative one give empty lists rather than an error.
    const LightNameLists pastTheEnd = LoadLightNames(DefaultFile(), RecordedFile(), 7);
    const LightNameLists negative = LoadLightNames(DefaultFile(), RecordedFile(), -1);
    for (const LightNameLists* lists : {&pastTheEnd, &negative}) {
        EXPECT_TRUE(lists->names.empty() && lists->codes.empty() && lists->areaNames.empty() &&
                    lists->recordedNames.empty());
    }

    // The truncated JSON yields no default names, but the recorded file is still read on its own
    // and gives 2 names.
    WriteText(folder_.Path() / "broken.json", "{\"DefaultLightName\": [[");
    const LightNameLists broken = LoadLightNames(folder_.Path() / "broken.json", RecordedFile(), 0);
    EXPECT_TRUE(broken.names.empty());
    EXPECT_EQ(broken.recordedNames.size(), 2u);

    const LightNameLists noRecorded = LoadLightNames(DefaultFile(), Missing(), 2);
    EXPECT_EQ(noRecorded.names, std::vector<std::string>{"Wave"});
    EXPECT_TRUE(noRecorded.recordedNames.empty());
}

// Of these cases, indices 29, 30, 32 to 39 and anything past the list send the code of entry 0,
// and 31 sends its own. For example, index 28 sends 100 + 28 = 128, while index 29 sends 100, not
// 129.
TEST(LightEffectCodeTest, StreamedAndUnsentIndicesAndIndicesPastTheListSendEntryZero) {
    LightNameLists lists;
    for (int i = 0; i < 40; ++i) lists.codes.push_back(100 + i);
    struct Case {
        unsigned index;
        uint8_t code;
    };
    const Case cases[] = {{0, 100},  {1, 101},  {28, 128}, {29, 100},  {30, 100},
                          {31, 131}, {32, 100}, {39, 100}, {255, 100}, {100000, 100}};
    for (const Case& c : cases) EXPECT_EQ(DeviceEffectCode(lists, c.index), c.code) << c.index;

    LightNameLists shortList;
    shortList.codes = {7, 8, 9};
    EXPECT_EQ(DeviceEffectCode(shortList, 2), 9);
    // With three codes, index 3 is already past the list, so it falls back to entry 0 and sends 7.
    EXPECT_EQ(DeviceEffectCode(shortList, 3), 7);
    EXPECT_EQ(DeviceEffectCode(shortList, 20), 7);
    // An empty list has no entry 0 to fall back to, so the code is 0.
    EXPECT_EQ(DeviceEffectCode(LightNameLists{}, 1), 0);

    // Stored codes are clamped into the byte range: -4 sends 0 and 300 sends 255.
    LightNameLists outOfRange;
    outOfRange.codes = {-4, 300};
    EXPECT_EQ(DeviceEffectCode(outOfRange, 0), 0);
    EXPECT_EQ(DeviceEffectCode(outOfRange, 1), 255);
}

// The search compares against each entry's clamped code. That is why 255 finds index 5, whose
// stored code is 300.
TEST(LightEffectCodeTest, CodeReadBackTakesTheFirstIndexWithItOrKeepsTheCode) {
    LightNameLists lists;
    lists.codes = {21, 1, 0, 22, 22, 300};
    EXPECT_EQ(EffectIndexForCode(lists, 21), 0u);
    EXPECT_EQ(EffectIndexForCode(lists, 0), 2u);
    EXPECT_EQ(EffectIndexForCode(lists, 22), 3u);   // two entries share it: the first wins
    EXPECT_EQ(EffectIndexForCode(lists, 255), 5u);  // the code a clamped 300 sends
    // A code no entry has is returned unchanged as the index, even when the list is empty.
    EXPECT_EQ(EffectIndexForCode(lists, 77), 77u);  // unknown: kept as the index
    EXPECT_EQ(EffectIndexForCode(LightNameLists{}, 5), 5u);
}

TEST(ShippedLightNamesTest, EveryModelHasItsEffectsAndVisibleEffectsRoundTripThroughTheirCodes) {
    // The path is built from IVRA_SOURCE_DIR. The empty recorded path means no recorded names are
    // added.
    const std::filesystem::path file = std::filesystem::path(IVRA_SOURCE_DIR) / "DefaultData" / "default_light.json";
    for (const int model : {0, 4}) {  // the two keyboard models
        const LightNameLists lists = LoadLightNames(file, {}, model);
        ASSERT_GE(lists.names.size(), 31u) << model;
        ASSERT_EQ(lists.codes.size(), lists.names.size());
        bool codesDifferFromIndices = false;
        for (unsigned i = 1; i <= 21; ++i) {
            EXPECT_TRUE(lists.visible[i]) << model << ' ' << i;
            EXPECT_FALSE(lists.names[i].empty()) << model << ' ' << i;
            // Index to code and back gives the same index only when no earlier entry shares that
            // code.
            EXPECT_EQ(EffectIndexForCode(lists, DeviceEffectCode(lists, i)), i) << model << ' ' << i;
            // This flag is checked below. It ensures the round trip is not passing only because
            // each code equals its index.
            codesDifferFromIndices |= lists.codes[i] != static_cast<int>(i);
        }
        for (unsigned i = 22; i <= 28; ++i) EXPECT_FALSE(lists.visible[i]) << model << ' ' << i;
        EXPECT_TRUE(lists.visible[29] && lists.visible[30]);
        EXPECT_TRUE(codesDifferFromIndices);
        EXPECT_FALSE(lists.areaNames.empty());
    }
    // Each non-keyboard model needs at least 9 entries, with indices 1 to 4 and 8 visible.
    for (const int model : {1, 2, 3}) {  // mouse, mouse pad, headset
        const LightNameLists lists = LoadLightNames(file, {}, model);
        ASSERT_GE(lists.names.size(), 9u) << model;
        for (const unsigned i : {1u, 2u, 3u, 4u, 8u}) EXPECT_TRUE(lists.visible[i]) << model << ' ' << i;
        EXPECT_FALSE(lists.areaNames.empty());
    }
}

// Common effects are numbered 0 to 4. Each driver publishes a commonEffects table in its light
// capabilities. KindEffectFor maps a common effect to that kind's effect index, and
// CommonEffectFor maps back.
TEST(SameModeTest, EachKindMapsTheCommonEffectsBothWays) {
    struct Column {
        int kind;
        std::vector<std::optional<unsigned>> indices;  // by common effect 0..4
    };
    // The simulated backend is only needed to build each driver through DriverContext.
    sim::SimHidBackend backend;
    // Each kind's column, as its driver publishes it.
    const auto columnOf = [&backend](int code) {
        // The returned traits are dereferenced without a check, so every kind code used below must
        // be in the registry.
        const KindTraits* traits = FindKindByCode(static_cast<uint16_t>(code));
        return traits->makeDriver(DriverContext(backend))->Capabilities().lights.commonEffects;
    };
    // The keyboard has no effect for common effects 2 and 3. The other three kinds share one
    // column.
    const Column columns[] = {
        {kind::kKeyboard, {3u, 1u, std::nullopt, std::nullopt, 20u}},
        {kind::kMouse, {2u, 3u, 4u, 1u, 8u}},
        {kind::kMousePad, {2u, 3u, 4u, 1u, 8u}},
        {kind::kHeadset, {2u, 3u, 4u, 1u, 8u}},
    };
    for (const Column& column : columns) {
        for (int c = 0; c < 5; ++c) {
            const auto index = KindEffectFor(columnOf(column.kind), c);
            EXPECT_EQ(index, column.indices[static_cast<size_t>(c)]) << column.kind << ' ' << c;
            // The reverse mapping is checked only where a forward index exists. It must return the
            // same common effect.
            if (index) {
                EXPECT_EQ(CommonEffectFor(columnOf(column.kind), *index), c) << column.kind << ' ' << c;
            }
        }
        // Common effect numbers outside 0 to 4 map to nothing.
        EXPECT_EQ(KindEffectFor(columnOf(column.kind), 5), std::nullopt);
        EXPECT_EQ(KindEffectFor(columnOf(column.kind), -1), std::nullopt);
    }
    // Effects outside the table have no common effect; nor has a device
    // that names none.
    EXPECT_EQ(CommonEffectFor(columnOf(kind::kKeyboard), 5), std::nullopt);
    // Index 2 does not appear in the keyboard column, and index 0 does not appear in the mouse
    // column.
    EXPECT_EQ(CommonEffectFor(columnOf(kind::kKeyboard), 2), std::nullopt);
    EXPECT_EQ(CommonEffectFor(columnOf(kind::kMouse), 0), std::nullopt);
    // An empty table gives no mapping in either direction.
    EXPECT_EQ(CommonEffectFor(kNoCommonEffects, 3), std::nullopt);
    EXPECT_EQ(KindEffectFor(kNoCommonEffects, 0), std::nullopt);
}

}  // namespace
}  // namespace ivra::light
