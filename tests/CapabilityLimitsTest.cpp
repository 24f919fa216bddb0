/*
 * Checks that ReadCapabilityLimits turns a JSON object into CapabilityLimits, and that
 * NarrowCapabilities trims the keyboard's protocol description to those limits. The first test
 * narrows the keyboard with one valid row, and with empty limits, which must leave the description
 * unchanged. The second test feeds faulty rows, one at a time, into limits that already hold a
 * value. Each must be refused with a message naming the member, and must leave that value
 * untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include <json/reader.h>

#include "discovery/CapabilityLimitsReader.h"
#include "drivers/DeviceCapabilities.h"
#include "drivers/keyboard/KeyboardCapabilities.h"

namespace ivra {
namespace {

// Parse errors are recorded with EXPECT rather than ASSERT, because gtest's ASSERT macros only
// work in functions returning void. A bad literal therefore fails the test, and the test goes on
// with whatever value the reader left.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// A model's "capabilities" narrow what its protocol offers: only the effects
// it lists stay, and without per-LED colours neither the effects that need
// them nor the colour groups do.
TEST(CapabilityLimitsTest, AModelOffersOnlyWhatItsRowLists) {
    CapabilityLimits limits;
    std::string error;
    ASSERT_TRUE(ReadCapabilityLimits(Parse(R"({"effects": [1, 2, 21], "perLedColours": false, "maxSpeed": 2})"),
                                     limits, error))
        << error;
    // Of effects 1, 2 and 21, index 21 goes because per-LED colours are off, so two effects
    // remain. They keep their listed order and the protocol's own entries.
    const DeviceCapabilities narrowed = NarrowCapabilities(KeyboardCapabilities(), limits);
    ASSERT_EQ(narrowed.lights.effects.size(), 2u);
    EXPECT_EQ(narrowed.lights.effects[0], *KeyboardCapabilities().lights.Effect(1));
    EXPECT_EQ(narrowed.lights.effects[1].index, 2);
    EXPECT_EQ(narrowed.lights.Effect(21), nullptr) << "the custom effect needs per-LED colours";
    EXPECT_EQ(narrowed.lights.customGroups, 0);
    EXPECT_EQ(narrowed.lights.maxSpeed, 2);
    // maxBrightness is not in the row, so the protocol's value of 4 passes through unchanged.
    // maxSpeed is listed, so it is lowered to 2.
    EXPECT_EQ(narrowed.lights.maxBrightness, 4);
    // No limits: the protocol's description as it is.
    EXPECT_EQ(NarrowCapabilities(KeyboardCapabilities(), {}), KeyboardCapabilities());
}

// Each pair is an input text and a fragment the error must contain. 256 is reported with the same
// message as a non-numeric index, and a fraction such as 2.5 counts as not a number.
TEST(CapabilityLimitsTest, AFaultyMemberIsRefusedByName) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "not an object"},
        {R"({"effects": 3})", "effects: not an array"},
        {R"({"effects": [1, "2"]})", "effects: an effect index is not a number"},
        {R"({"effects": [256]})", "effects: an effect index is not a number"},
        {R"({"effects": [4, 4]})", "effects: effect 4 is listed twice"},
        {R"({"perLedColours": 0})", "perLedColours: not true or false"},
        {R"({"maxBrightness": -1})", "maxBrightness: not a number"},
        {R"({"maxSpeed": 2.5})", "maxSpeed: not a number"},
        {R"({"speed": 2})", "unknown member \"speed\""},
    };
    for (const auto& [text, expected] : cases) {
        CapabilityLimits limits;
        // A marker value that no case writes. If a refused read stored anything into the limits
        // before failing, the later check on 9 would catch it.
        limits.maxSpeed = 9;
        std::string error;
        EXPECT_FALSE(ReadCapabilityLimits(Parse(text), limits, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << text << ": " << error;
        EXPECT_EQ(limits.maxSpeed, 9) << text << ": nothing is taken from a refused member";
    }
}

}  // namespace
}  // namespace ivra
