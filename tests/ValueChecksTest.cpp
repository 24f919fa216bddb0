// The values a macro event and a key assignment must have before they are
// stored: the rules themselves, and ivractl refusing what they refuse
// (exit 2, nothing changed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/JsonHelpers.h"
#include "models/profile/MacroList.h"
#include "models/keys/ValueChecks.h"

namespace ivra {
namespace {

TEST(ValueChecks, MacroEventsTheDeviceCanTakePassAndTheRestAreNamed) {
    struct Case {
        MacroEvent event;
        std::string problem;
    };
    const std::string types = " is not one of 1 (mouse button), 4, 5 (pointer move), 9 (modifier), 10 (key)";
    const Case cases[] = {
        {{1, 0x10, "down", 0}, ""},
        {{4, 255, "up", 65535}, ""},
        {{5, 0, "down", 1}, ""},
        {{9, 0x80, "up", 10}, ""},
        {{10, 4, "down", 50}, ""},
        {{0, 4, "down", 0}, "event type 0" + types},
        {{2, 4, "down", 0}, "event type 2" + types},
        {{3, 4, "down", 0}, "event type 3" + types},
        {{11, 4, "down", 0}, "event type 11" + types},
        {{10, 256, "down", 0}, "button 256 is out of range 0..255"},
        {{4, 300, "down", 0}, "button 300 is out of range 0..255"},
        {{10, -1, "down", 0}, "button -1 is out of range 0..255"},
        {{10, 4, "Down", 0}, "action \"Down\" is not down or up"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroEventProblem(c.event), c.problem) << c.event.type << " " << c.event.button;
    }
}

TEST(ValueChecks, AMacroAssignmentMustNameAnExistingMacro) {
    EXPECT_EQ(AssignmentProblem({0x70, 1, 0}, 0), "macro 1 does not exist (there are no macros)");
    EXPECT_EQ(AssignmentProblem({0x70, 1, 0}, 1), "macro 1 does not exist (valid: 0..0)");
    EXPECT_EQ(AssignmentProblem({0x71, 2, 5}, 2), "macro 2 does not exist (valid: 0..1)");
    EXPECT_EQ(AssignmentProblem({0x70, 1, 0}, 2), "");
    EXPECT_EQ(AssignmentProblem({0x20, 0x01, 0x06}, 0), "");  // not a macro
}

class ValueChecksCommandTest : public ::testing::Test {
protected:
    testing::CommandRun Run(const std::string& args) {
        return testing::RunIvractl("--simulate keyboard --data-dir '" + data_.Path().string() + "' " + args,
                                   scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    std::vector<MacroEvent> Events() const {
        MacroList macros(data_.Path() / "keyboard");
        EXPECT_TRUE(macros.Load());
        return macros.LoadEvents(0).content.events;
    }
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

TEST_F(ValueChecksCommandTest, IvractlRefusesWhatTheDeviceCannotTake) {
    ASSERT_EQ(Run("macro add").status, 0);
    ASSERT_EQ(Run("macro event add 0 10 4 down 50").status, 0);
    const std::vector<MacroEvent> before = Events();
    const std::vector<testing::IvractlStep> steps = {
        {"macro event add 0 0 4 down 5", 2, "", "event type 0 is not one of 1 (mouse button)"},
        {"macro event add 0 2 4 down 5", 2, "", "event type 2 is not one of"},
        {"macro event add 0 11 4 down 5", 2, "", "event type 11 is not one of"},
        {"macro event set 0 0 --type 3", 2, "", "event type 3 is not one of"},
        {"macro event add 0 10 256 down 5", 2, "", "button 256 is out of range 0..255"},
        {"macro event add 0 10 300 down 5", 2, "", "button 300 is out of range 0..255"},
        {"macro event set 0 0 --button 300", 2, "", "button 300 is out of range 0..255"},
        // One macro (0): the key set names macro 1.
        {"key set 5 700100", 2, "", "key set: macro 1 does not exist (valid: 0..0)"},
        {"key set 5 '71 03 05'", 2, "", "key set: macro 3 does not exist (valid: 0..0)"},
        {"key set 5 700000", 0, " 5 key ", ""},
        {"macro event set 0 0 --type 9 --button 255", 0, "     0     9     255 down", ""},
        // The fixed "off" name in English.
        {"key name FFFFFF", 0, "Off\n", ""},
        {"key name 720000", 0, "Off\n", ""},
    };
    testing::RunIvractlSteps(
        steps, [this](const std::string& args) { return Run(args); }, testing::OutputMatch::kContains);
    ASSERT_EQ(Events().size(), before.size());
    EXPECT_EQ(Events()[0], (MacroEvent{9, 255, "down", 50}));
    EXPECT_EQ(Run("key show").out.find("70 01 00"), std::string::npos);
}

}  // namespace
}  // namespace ivra
