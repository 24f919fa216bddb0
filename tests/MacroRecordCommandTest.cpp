// ivractl macro record: the refusals, a recording read from a file of kernel
// input events (which answers the input device queries through a preloaded
// library), and a recording that ends on time whatever its node delivers.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "EvdevInputSource.h"
#include "IvractlRunner.h"
#include "ProfileTestFolder.h"
#include "models/profile/MacroList.h"

namespace ivra {
namespace {

using testing::CommandRun;
using testing::ProfileTestFolder;

class MacroRecordCommandTest : public ::testing::Test {
protected:
    // `env` goes before the command ("NAME='value' ...", or a wrapper).
    CommandRun Ivractl(const std::string& args, const std::string& env = "") const {
        return testing::RunIvractl("--data-dir '" + Data().string() + "' " + args, folder_.Root(), env);
    }
    // ivractl with event files and pipes answering as input devices.
    CommandRun Recording(const std::string& args, const std::string& env = "") const {
        return Ivractl(args, "LD_PRELOAD='" FAKE_INPUT_NODE_LIBRARY "' " + env);
    }
    std::filesystem::path Data() const { return folder_.Root() / "data"; }

    // A node that delivers `events` (type, code, value) and then ends.
    std::filesystem::path EventFile(const std::vector<std::array<int, 3>>& events) const {
        const std::filesystem::path path = folder_.Root() / "event-node";
        std::ofstream out(path, std::ios::binary);
        for (const auto& [type, code, value] : events) {
            input_event raw{};
            raw.type = static_cast<uint16_t>(type);
            raw.code = static_cast<uint16_t>(code);
            raw.value = value;
            out.write(reinterpret_cast<const char*>(&raw), sizeof raw);
        }
        return path;
    }

    std::vector<MacroEvent> Events(std::size_t index) const {
        MacroList macros(Data() / "keyboard");
        EXPECT_TRUE(macros.Load());
        return macros.LoadEvents(index).content.events;
    }

    ProfileTestFolder folder_;
};

TEST_F(MacroRecordCommandTest, RefusesWithTheReasonBeforeRecording) {
    ASSERT_EQ(Ivractl("macro add").status, 0);
    const std::string missing = (folder_.Root() / "no-such-node").string();
    const std::string defaultReason = EvdevInputSource().Unavailable();
    struct Case {
        std::string args;
        int status;
        std::string inError;
    };
    std::vector<Case> cases = {
        {"macro record 0", 2, "needs --seconds N"},
        {"macro record x --seconds 1", 2, "is not a macro index"},
        {"macro record 0 --seconds 0", 2, "--seconds takes 1..86400"},
        {"macro record 0 --seconds 1 --fixed 70000", 2, "--fixed takes 0..65535"},
        {"macro record 0 --seconds 1 --loud", 2, "needs a value"},
        {"macro record 3 --seconds 1", 1, "there is no macro 3 (the list has 1)"},
        {"macro record 0 --seconds 1 --device '" + missing + "'", 1, missing + " may not be read"},
        // Not input devices: they would deliver made-up events for ever.
        {"macro record 0 --seconds 1 --device /dev/zero", 1,
         "/dev/zero is not an input device (it does not answer the input device queries)"},
        {"macro record 0 --seconds 1 --device /dev/urandom", 1, "/dev/urandom is not an input device"},
        {"macro record 0 --seconds 1 --device '" + EventFile({}).string() + "'", 1, "is not an input device"},
    };
    // Where /dev/input cannot be read (a container, a user outside the
    // "input" group) the default devices are refused with the source's words.
    if (!defaultReason.empty()) cases.push_back({"macro record 0 --seconds 1", 1, defaultReason});
    for (const Case& c : cases) {
        const CommandRun run = Ivractl(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inError), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
    EXPECT_TRUE(Events(0).empty());
}

TEST_F(MacroRecordCommandTest, AppendsTheRecordedKeysAndButtonsWithFixedDelays) {
    ASSERT_EQ(Ivractl("macro add").status, 0);
    ASSERT_EQ(Ivractl("macro event add 0 9 1 down 50").status, 0);
    const std::filesystem::path node = EventFile({
        {EV_KEY, KEY_A, 1},
        {EV_SYN, SYN_REPORT, 0},
        {EV_KEY, KEY_A, 2},  // auto-repeat: not another press
        {EV_KEY, KEY_A, 0},
        {EV_REL, REL_X, 5},  // moves are not recorded
        {EV_KEY, BTN_LEFT, 1},
        {EV_KEY, BTN_LEFT, 0},
    });
    const CommandRun run = Recording("macro record 0 --seconds 1 --fixed 25 --device '" + node.string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", 5 events\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("     1    10       4 down       25  19 00 8A 04\n"), std::string::npos) << run.out;
    const std::vector<MacroEvent> events = Events(0);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], (MacroEvent{9, 1, "down", 50}));  // what was there stays
    EXPECT_EQ(events[1], (MacroEvent{10, 4, "down", 25}));
    EXPECT_EQ(events[2], (MacroEvent{10, 4, "up", 25}));
    EXPECT_EQ(events[3], (MacroEvent{1, 1, "down", 25}));
    EXPECT_EQ(events[4], (MacroEvent{1, 1, "up", 25}));
}

// A node that never runs dry (here /dev/zero taken for an input device):
// the recording still ends at its deadline, and at SIGTERM long before it.
TEST_F(MacroRecordCommandTest, EndsOnTimeWhateverTheNodeDelivers) {
    ASSERT_EQ(Ivractl("macro add").status, 0);
    const std::string flood = "IVRA_FAKE_ANY_INPUT_NODE=1 ";
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    // A recording that does not end is killed after 20 s (status 137).
    const CommandRun timed = Recording("macro record 0 --seconds 1 --device /dev/zero", flood + "timeout -s KILL 20");
    EXPECT_EQ(timed.status, 0) << timed.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(timed.out.find(", 0 events"), std::string::npos) << timed.out;

    // SIGTERM after 2 s of 60: timeout's status 124 says it had to send it,
    // 137 that the recording ignored it for 10 more seconds.
    start = Clock::now();
    const CommandRun stopped =
        Recording("macro record 0 --seconds 60 --device /dev/zero", flood + "timeout -s TERM -k 10 2");
    EXPECT_EQ(stopped.status, 124) << stopped.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(Events(0).empty());
}

}  // namespace
}  // namespace ivra
