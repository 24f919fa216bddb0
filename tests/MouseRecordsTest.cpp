// The mouse's wire records built from the typed model: the settings record
// byte by byte, the read-back, the ten-button map and the uploaded key
// table, and the recoil image.
#include <gtest/gtest.h>

#include "drivers/MacroImage.h"
#include "drivers/mouse/MouseButtonMap.h"
#include "drivers/mouse/MouseRecoilImage.h"
#include "drivers/mouse/MouseSettingsRecord.h"
#include "models/lighting/LightRecordLayout.h"

namespace ivra {
namespace {

namespace info = light::info;
namespace at = mouse_record;

light::LightNameLists Codes() {
    light::LightNameLists lists;
    // Nine built-in effects, each with a code of its own.
    lists.codes = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};
    return lists;
}

MouseSettings FiveStages() {
    MouseSettings settings;
    settings.light.effect = 2;
    settings.light.brightness = 3;
    settings.light.speed = 1;
    settings.light.direction = 1;
    settings.light.multiColor = 1;
    settings.light.colour = {10, 20, 30};
    settings.pointer.reportRate = 3;
    settings.currentStage = 1;
    for (int s = 0; s < kShownDpiStages; ++s) {
        settings.stages.push_back({1,
                                   0,
                                   static_cast<uint16_t>(16 * (s + 1)),
                                   static_cast<uint16_t>(0x0102 + s),
                                   {static_cast<uint8_t>(s), 0x80, 0xFF}});
    }
    return settings;
}

TEST(MouseRecordsTest, SettingsRecordFieldByField) {
    const MouseSettings settings = FiveStages();
    const MouseRecord record = BuildMouseRecord(settings, MouseEffectCode(Codes(), 2), {1920, 1080});
    const std::vector<uint8_t> head(record.begin(), record.begin() + 14);
    EXPECT_EQ(head, (std::vector<uint8_t>{0, 0x32, 3, 3, 1, 1, 10, 20, 30, 0, 0, 3, 1, 0}));
    // Stage 4: enabled, one level, X 80, Y 0x0106, colour 4 80 FF.
    const std::vector<uint8_t> stage4(record.begin() + 50, record.begin() + 59);
    EXPECT_EQ(stage4, (std::vector<uint8_t>{1, 0, 80, 0, 0x06, 0x01, 4, 0x80, 0xFF}));
    const std::vector<uint8_t> tail(record.begin() + 59, record.end());
    // 1920 x 1080; no correction entry selected.
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 0x80, 0x07, 0x38, 0x04, 0, 0}));
}

TEST(MouseRecordsTest, SettingsRecordEdgeCases) {
    struct Case {
        const char* name;
        void (*change)(MouseSettings&);
        size_t from, to;  // the bytes checked, [from, to)
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"effect 9 sends code entry 0", [](MouseSettings& s) { s.light.effect = 9; }, 1, 2, {0x30}},
        {"speed 4 is slowness 0", [](MouseSettings& s) { s.light.speed = 4; }, 3, 4, {0}},
        {"speed past 4 is sent as 4", [](MouseSettings& s) { s.light.speed = 9; }, 3, 4, {0}},
        {"three stages leave 41..58 zero", [](MouseSettings& s) { s.stages.resize(3); }, 41, 59,
         std::vector<uint8_t>(18, 0)},
        {"stages past the fifth are not sent",
         [](MouseSettings& s) {
             s.stages.push_back({1, 1, 9, 9, {9, 9, 9}});
         },
         59,
         60,
         {1}},
        {"a report rate the mouse lacks is sent as 0", [](MouseSettings& s) { s.pointer.reportRate = 7; }, 11, 12, {0}},
        {"the first selected correction entry",
         [](MouseSettings& s) {
             s.corrections = {{11, 12, 0, "off"}, {21, 22, 1, "first"}, {31, 32, 1, "second"}};
         },
         64,
         66,
         {22, 21}},
    };
    for (const Case& c : cases) {
        MouseSettings settings = FiveStages();
        c.change(settings);
        const MouseRecord record =
            BuildMouseRecord(settings, MouseEffectCode(Codes(), settings.light.effect), {1920, 1080});
        EXPECT_EQ(std::vector<uint8_t>(record.begin() + c.from, record.begin() + c.to), c.expected) << c.name;
    }
}

TEST(MouseRecordsTest, ReadBackTakesTheLightAndCurrentStageOnly) {
    LightInfo previous{};
    previous[info::kFx] = 1;
    previous[info::kOldLedmode] = 7;
    MouseReadBackRecord record{};
    record[at::kEffectCode] = 0x34;
    record[at::kBrightness] = 2;
    record[at::kSlowness] = 0;
    record[at::kDirection] = 0;
    record[at::kMultiColor] = 1;
    record[at::kRed] = 1;
    record[at::kGreen] = 2;
    record[at::kBlue] = 3;
    record[at::kCurrentStage] = 4;
    MouseReadBack back = ParseMouseRecord(record, previous, Codes());
    EXPECT_EQ(back.light[info::kSelectItem], 4);
    EXPECT_EQ(back.light[info::kSpeed], 4);
    EXPECT_EQ(back.light[info::kLight], 2);
    // The direction and the bytes the mouse does not keep stay.
    EXPECT_EQ(back.light[info::kFx], 1);
    EXPECT_EQ(back.light[info::kOldLedmode], 7);
    EXPECT_EQ(back.currentStage, 4);
    // A code no effect has is kept as the index.
    record[at::kEffectCode] = 0x77;
    EXPECT_EQ(ParseMouseRecord(record, previous, Codes()).light[info::kSelectItem], 0x77);
}

std::vector<uint8_t> TableOf(const std::vector<Assignment>& keys) {
    std::vector<uint8_t> table;
    for (const Assignment& key : keys) table.insert(table.end(), {key.type, key.byte1, key.byte2});
    return table;
}

TEST(MouseRecordsTest, ButtonMapFindsEachButtonsFactoryAssignment) {
    const auto factory = [](int b) { return kMouseButtonTable[static_cast<size_t>(b)].factory; };
    const Assignment other{0x02, 0x04, 0x00};
    // Buttons 0..7 only, left click twice (at 2 and 5), a key of the
    // keyboard where the rest would be.
    const std::vector<Assignment> keys = {factory(1), factory(2), factory(0), factory(3), factory(4),
                                          factory(0), factory(5), factory(6), factory(7), other};
    const MouseButtonMap map = BuildMouseButtonMap(TableOf(keys), keys.size());
    EXPECT_EQ(map, (MouseButtonMap{2, 0, 1, 3, 4, 6, 7, 8, kButtonNotFound, kButtonNotFound}));
    // Only the first n keys are searched.
    EXPECT_EQ(BuildMouseButtonMap(TableOf(keys), 2)[0], kButtonNotFound);

    // An upload changes the mapped buttons' keys and nothing else.
    std::vector<KeyRecord> records(kMouseButtons);
    for (size_t b = 0; b < records.size(); ++b) records[b].current.SetBytes(factory(static_cast<int>(b)));
    records[1].current.SetBytes({0x70, 0x02, 0x00});
    records[9].current.SetBytes({0x72, 0x01, 0x00});
    std::vector<Assignment> expected = keys;
    expected[0] = {0x70, 0x02, 0x00};
    EXPECT_EQ(MouseKeyTableFor(TableOf(keys), map, records), TableOf(expected));
}

TEST(MouseRecordsTest, RecoilImageCarriesFourBlocksInGunOrder) {
    // No files: four empty blocks at 24, 28, 32, 36.
    const std::vector<uint8_t> empty = BuildMacroImage(RecoilImageEvents({}));
    EXPECT_EQ(empty, (std::vector<uint8_t>{0xAA, 0x55, 40, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 28, 0,
                                           32,   0,    36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  0}));

    // Bullet 0 as the editor saves it (left 3, down 7, 90 ms), on gun 1;
    // "Down" with a capital is a release, a null element four zero bytes.
    Json::Value events(Json::arrayValue);
    const auto add = [&events](const char* action, int button, Json::Value delay, int type) {
        Json::Value element(Json::objectValue);
        element["Action"] = action;
        element["Button"] = button;
        element["Delay"] = delay;
        element["Type"] = type;
        events.append(element);
    };
    add("down", 1, 10, 1);
    add("up", 1, 0, 1);
    add("down", 3, 5, 4);
    add("up", 7, "90", 5);
    add("Down", 0, 0, 4);
    events.append(Json::Value());
    RecoilEventArrays guns;
    guns[1] = events;
    const std::vector<uint8_t> image = BuildMacroImage(RecoilImageEvents(guns));
    ASSERT_EQ(image.size(), 40u + 4 * 6);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16, image.begin() + 24),
              (std::vector<uint8_t>{24, 0, 28, 0, 56, 0, 60, 0}));
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 28, image.begin() + 56),
              (std::vector<uint8_t>{6,    0, 0,    0, 0x0A, 0, 0x81, 1, 0, 0, 1, 1, 5, 0,
                                    0x84, 3, 0x5A, 0, 0x05, 7, 0,    0, 4, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace ivra
