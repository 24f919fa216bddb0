// ivractl device snapshot: a simulated device with a changed state is read
// into a device file, and the device that file simulates answers the
// program's reads the same way, frame for frame; a device whose parts
// cannot all be read gives the rest and says what is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/DebugLines.h"

namespace ivra {
namespace {

using testing::CommandRun;

class DeviceSnapshotTest : public ::testing::Test {
protected:
    // Each run gets a fresh data folder, so no run sees another's profiles.
    CommandRun Run(const std::string& args) {
        sim::TemporaryFolder data;
        return testing::RunIvractl("--data-dir '" + data.Path().string() + "' " + args, scratch_.Path(),
                                   "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" +
                                       (scratch_.Path() / "config").string() + "'");
    }
    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::filesystem::path file = scratch_.Path() / name;
        std::ofstream(file) << text;
        return file.string();
    }
    static Json::Value ParseJson(const std::string& text) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }

    sim::TemporaryFolder scratch_;
};

// The frames a run sent and the answers it got, in order: each title line
// with the two lines of bytes that follow it.
std::vector<std::string> Frames(const std::string& debugOutput) {
    std::vector<std::string> frames;
    std::istringstream lines(debugOutput);
    std::string line;
    while (std::getline(lines, line)) {
        if (line != debug::kFrameSent && line != debug::kFrameAnswered) continue;
        std::string first;
        std::string second;
        std::getline(lines, first);
        std::getline(lines, second);
        frames.push_back(line + " " + first + " " + second);
    }
    return frames;
}

struct KindState {
    std::string kind;      // as --simulate and --kind take it
    std::string fileKind;  // what the snapshot names
    std::string state;     // a device file that moves the device away from the factory state
    bool power = true;     // the kind shows a power record
};

constexpr const char* kKeyboardState =
    R"({"keyCount": 104, "keyTable": "20002920003a", "power": "3c0100000000",
        "settings": {"activeSlot": 1, "slots": ["00 01", "00 05 04 02 01 00 ff 00 00"]}})";
constexpr const char* kMouseState =
    R"({"keyCount": 9, "keyTable": "01 00 f0", "power": "3c0100000000", "versionNumber": 515,
        "settings": {"activeSlot": 2, "slots": ["00", "00", "00 03 01 02 00 00 ff 02"]}})";

TEST_F(DeviceSnapshotTest, ReplayedSnapshotSynchronisesFrameForFrame) {
    const std::vector<KindState> kinds = {
        {"keyboard", "keyboard", kKeyboardState, false},
        {"mouse", "mouse", kMouseState},
        {"pad", "MousePad", R"({"data": {"hex": "00 05 03 01 00 ff 00"}, "power": "2a0100000001"})"},
        {"headset", "HD",
         R"({"settings": {"slots": ["00 03 02 01 00 ff 00"]}, "power": "410100000000",
             "audio": {"values": {"capture/VolumeScalarControl": 0.29, "playback/EQ_Slider1": 7},
                       "failing": ["capture/AAMuteControl"],
                       "unavailable": {"playback/VirtualSurroundEffectControl": "no surround here"}}})"},
        {"keyboard-receiver", "keyboard-receiver", kKeyboardState, false},
        {"mouse-receiver", "mouse-receiver", kMouseState},
    };
    for (const KindState& k : kinds) {
        SCOPED_TRACE(k.kind);
        const std::string original = k.kind + ":" + WriteFile(k.kind + "-state.json", k.state);
        const CommandRun snapshot = Run("--simulate '" + original + "' device snapshot");
        ASSERT_EQ(snapshot.status, 0) << snapshot.err;
        EXPECT_EQ(snapshot.err, "");
        const Json::Value file = ParseJson(snapshot.out);
        EXPECT_EQ(file["kind"].asString(), k.fileKind);
        EXPECT_FALSE(file.isMember("macroMemory"));

        // The connection reads the information block, key table and LED map
        // (a pad's and a headset's its settings record and power record), the
        // read-back the settings record and `power show` the power record.
        const std::string replay = k.kind + ":" + WriteFile(k.kind + "-snapshot.json", snapshot.out);
        std::vector<std::string> commands = {"device sync", "device readback"};
        if (k.power) commands.push_back("power show");
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            const CommandRun before = Run("--simulate '" + original + "' --debug " + command);
            const CommandRun after = Run("--simulate '" + replay + "' --debug " + command);
            ASSERT_EQ(before.status, 0) << before.err;
            EXPECT_EQ(after.status, before.status) << after.err;
            EXPECT_EQ(after.out, before.out);
            const std::vector<std::string> frames = Frames(before.err);
            EXPECT_FALSE(frames.empty());
            EXPECT_EQ(Frames(after.err), frames);
        }
    }
}

TEST_F(DeviceSnapshotTest, UnreadablePartIsNamedAndTheRestWritten) {
    struct Case {
        std::string simulate;
        std::string fault;    // the command answered with status 255
        std::string missing;  // the part named on stderr
        std::string absentKey;
        std::string keptKey;
    };
    const std::vector<Case> cases = {
        {"keyboard", "27", "the LED map", "ledMap", "keyTable"},
        {"mouse", "26", "the power record", "power", "keyTable"},
        {"headset", "26", "the power record", "power", "data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulate);
        const std::string faulty =
            WriteFile(c.simulate + "-faulty.json",
                      R"({"faults": [{"command": )" + c.fault + R"(, "kind": "status", "status": 255}]})");
        const CommandRun snapshot = Run("--simulate '" + c.simulate + ":" + faulty + "' device snapshot");
        EXPECT_EQ(snapshot.status, 1);
        EXPECT_NE(snapshot.err.find("snapshot: " + c.missing + " could not be read: "), std::string::npos)
            << snapshot.err;
        EXPECT_NE(snapshot.err.find("the file has the rest"), std::string::npos);
        const Json::Value file = ParseJson(snapshot.out);
        EXPECT_FALSE(file.isMember(c.absentKey));
        EXPECT_TRUE(file.isMember(c.keptKey));
        // What was written loads into the simulator.
        const std::string partial = WriteFile(c.simulate + "-partial.json", snapshot.out);
        const CommandRun sync = Run("--simulate '" + c.simulate + ":" + partial + "' device sync");
        EXPECT_EQ(sync.status, 0) << sync.err;
    }
}

TEST_F(DeviceSnapshotTest, PicksTheDevice) {
    const std::string both = "--simulate keyboard,mouse ";
    const CommandRun several = Run(both + "device snapshot");
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.err.find("several devices are present (keyboard, mouse); pick one with --kind"),
              std::string::npos)
        << several.err;
    EXPECT_EQ(several.out, "");

    const CommandRun picked = Run(both + "--kind mouse device snapshot");
    EXPECT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(ParseJson(picked.out)["kind"].asString(), "mouse");

    const CommandRun absent = Run("--simulate keyboard --kind mouse device snapshot");
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("no mouse is present"), std::string::npos) << absent.err;

    const std::string denied = WriteFile("denied.json", R"({"permissionDenied": true})");
    const CommandRun refused = Run("--simulate keyboard:" + denied + " device snapshot");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("permission denied"), std::string::npos) << refused.err;

    // An output that takes nothing (a full disk) is a failure, not a snapshot.
    const std::string full = "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" +
                             (scratch_.Path() / "config").string() +
                             "' '" IVRACTL_PATH "' --simulate keyboard device snapshot >/dev/full 2>/dev/null";
    const int raw = std::system(full.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;

    // A file is replayed only as the kind it was taken of.
    const std::string keyboardFile = WriteFile("keyboard.json", Run("--simulate keyboard device snapshot").out);
    const CommandRun wrongKind = Run("--simulate mouse:" + keyboardFile + " device sync");
    EXPECT_NE(wrongKind.status, 0);
    EXPECT_NE(wrongKind.err.find("key \"kind\": the file is of a keyboard; it cannot set up a mouse"),
              std::string::npos)
        << wrongKind.err;
}

}  // namespace
}  // namespace ivra
