// ivractl's audio verbs: values out of range are usage errors that reach no
// device, a kind without sound settings is told so, and with the simulated
// headset the verbs change its sound card and profile, say what the sound
// system refused, and show every property or why it is unavailable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/DebugLines.h"
#include "base/JsonHelpers.h"

namespace ivra {
namespace {

using testing::CommandRun;

// Runs ivractl against a simulated keyboard, with a data folder and a separate scratch working
// folder per test.
class AudioCommandsTest : public ::testing::Test {
protected:
    // The data folder goes in single quotes as --data-dir, the scratch folder is the working
    // directory, and the third argument sets IVRA_HOME to the source tree.
    CommandRun Run(const std::string& args) {
        return testing::RunIvractl("--simulate keyboard --data-dir '" + data_.Path().string() + "' " + args,
                                   scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    // gtest builds a new fixture for each test, so each test starts with empty folders and no
    // stored profile.
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

// Each case must exit with status 2 and name the problem on stderr. Because --debug is on, a sent
// frame would show up as a kFrameSent debug line, so its absence shows that nothing reached a
// device.
TEST_F(AudioCommandsTest, ValuesOutOfRangeAreUsageErrorsThatReachNoDevice) {
    const struct {
        const char* args;
        const char* inErr;
    } kCases[] = {
        {"audio eq 0", "the preset must be 1..12, or 13"},
        {"audio eq 14", "the preset must be 1..12, or 13"},
        {"audio eq --bands 1,2,3", "ten levels are needed"},
        {"audio eq --bands 0,0,0,0,21,0,0,0,0,0", "each level must be -20..20, not \"21\""},
        {"audio eq --bands 0,0,0,0,x,0,0,0,0,0", "each level must be -20..20"},
        {"audio eq save ''", "the curve needs a name"},
        {"audio mic --level 101", "the level must be 0..100"},
        {"audio mic --level -1", "the level must be 0..100"},
        {"audio monitor --mute 2", "--mute takes 0 or 1"},
        {"audio monitor", "give --level N, --mute 0/1 or both"},
        {"audio mic --level", "--level needs a value"},
        {"audio voice 5", "give off or a voice 1..4"},
        {"audio voice 0", "give off or a voice 1..4"},
        {"audio show --all", "unknown argument \"--all\""},
        {"audio tone", "unknown verb \"tone\""},
    };
    // Presets 0 and 14 fall just outside 1..13. Three levels and the value 21 break the
    // ten-levels-of--20..20 rule, and an empty curve name, a missing --level value and an unknown
    // verb or argument are also rejected.
    for (const auto& c : kCases) {
        // --debug is put first so that it applies to every case, including the ones that fail
        // while parsing.
        const CommandRun run = Run(std::string("--debug ") + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_EQ(run.err.find(debug::kFrameSent), std::string::npos) << c.args;
    }
}

// A kind with no sound settings exits with status 1, not 2: the arguments are well formed, but the
// device cannot take them.
TEST_F(AudioCommandsTest, AKindWithoutSoundSettingsIsRefused) {
    for (const char* args : {"--kind keyboard audio show", "--kind mouse audio mic --level 5"}) {
        const CommandRun run = Run(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.err.find("this device has no sound settings"), std::string::npos) << run.err;
    }
    // Help needs no device with sound settings, so it prints even with the keyboard simulated, and
    // it lists the voice syntax.
    EXPECT_NE(Run("audio --help").out.find("voice off | 1..4"), std::string::npos);
}

// Runs ivractl against a simulated headset of kind HD. The data folder lasts for the whole test,
// so a profile saved by one run is read by the next.
class HeadsetAudioCommandsTest : public ::testing::Test {
protected:
    // Each run plugs a factory headset (or one from `deviceFile`); the
    // profile lives on in the data folder.
    CommandRun Run(const std::string& args, const std::string& deviceFile = {}) {
        // An empty deviceFile plugs the factory headset. Otherwise the JSON goes to headset.json
        // in the scratch folder, and its path is appended to the --simulate value after a colon.
        std::string simulate = "headset";
        if (!deviceFile.empty()) {
            const std::filesystem::path file = scratch_.Path() / "headset.json";
            // The temporary ofstream is flushed and closed at the end of this statement, before
            // ivractl reads the file.
            std::ofstream(file) << deviceFile;
            simulate += ":" + file.string();
        }
        return testing::RunIvractl("--simulate '" + simulate + "' --kind HD --data-dir '" + data_.Path().string() +
                                       "' " + args,
                                   scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    // A linear search by name. If the name is absent, it returns a null Json::Value, whose asBool
    // reads false and asString reads empty.
    static Json::Value Property(const Json::Value& shown, const std::string& name) {
        for (const Json::Value& property : shown["properties"]) {
            if (property["name"].asString() == name) return property;
        }
        return {};
    }
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

TEST_F(HeadsetAudioCommandsTest, ShowListsEveryPropertyWithItsValueOrWhyNot) {
    // Keys are "endpoint/name". The device file sets two capture values, makes AAMuteControl fail
    // on access, and marks surround unavailable with a reason.
    const std::string deviceFile = R"({"audio": {
        "values": {"capture/VolumeScalarControl": 0.29, "capture/MuteControl": 1},
        "failing": ["capture/AAMuteControl"],
        "unavailable": {"playback/VirtualSurroundEffectControl": "no surround on this card"}}})";
    const CommandRun run = Run("audio show --json", deviceFile);
    ASSERT_EQ(run.status, 0) << run.err;
    bool ok = false;
    const Json::Value shown = ParseJson(run.out, &ok);
    ASSERT_TRUE(ok) << run.out;
    // The volume scalar 0.29 appears as mic level 29, and MuteControl 1 appears as the mic being
    // off.
    EXPECT_EQ(shown["mic"]["level"].asInt(), 29) << run.out;
    EXPECT_FALSE(shown["mic"]["on"].asBool());
    EXPECT_EQ(shown["properties"].size(), 31U);
    EXPECT_DOUBLE_EQ(Property(shown, "VolumeScalarControl")["value"].asDouble(), 0.29);
    const Json::Value surround = Property(shown, "VirtualSurroundEffectControl");
    EXPECT_FALSE(surround["available"].asBool());
    EXPECT_EQ(surround["reason"].asString(), "no surround on this card");
    // A failing property still counts as available, but it has no value member, only the reason
    // that the card did not answer.
    const Json::Value failing = Property(shown, "AAMuteControl");
    EXPECT_TRUE(failing["available"].asBool());
    EXPECT_FALSE(failing.isMember("value"));
    EXPECT_EQ(failing["reason"].asString(), "the card did not answer");

    const std::string text = Run("audio show", deviceFile).out;
    EXPECT_NE(text.find("playback/VirtualSurroundEffectControl: unavailable: no surround on this card"),
              std::string::npos)
        << text;
    // The text form prints each property as "endpoint/name: value (served by: backend)".
    // EQ_Slider10 is an untouched factory value, 0.
    EXPECT_NE(text.find("playback/EQ_Slider10: 0 (served by: simulated)\n"), std::string::npos) << text;
}

// The steps run in order and share the data folder, so the "Bass" curve saved in one step must
// exist for the next steps. Each run plugs a new headset, built from the step's device file when
// it has one.
TEST_F(HeadsetAudioCommandsTest, VerbsChangeTheSoundAndSayWhatWasRefused) {
    const struct {
        const char* args;
        int status;
        const char* inOut;
        const char* inErr;
        const char* deviceFile;
    } kSteps[] = {
        {"audio eq 2", 0, "preset 2, bands 7 11 6 -3 -11 -1 6 13 6 13", "", ""},
        {"audio eq --bands 1,2,3,4,5,6,7,8,9,10", 0, "preset 13, bands 1 2 3 4 5 6 7 8 9 10", "", ""},
        {"audio eq save Bass", 0, "custom curves: Bass", "", ""},
        {"audio eq save BASS", 1, "", "a custom curve named \"Bass\" exists", ""},
        {"audio eq delete Treble", 2, "", "no custom curve named \"Treble\"", ""},
        {"audio eq delete Bass", 0, "preset 1, bands 7 11 2 -3 -1 4 9 12 9 5", "", ""},
        {"audio mic --level 29 --mute 1", 0, "mic: muted, level 29", "", ""},
        {"audio monitor --level 64 --mute 0", 0, "monitor: on, level 64", "", ""},
        {"audio voice 3", 0, "voice changer: on, voice 3", "", ""},
        {"audio voice off", 0, "voice changer: off", "", ""},
        {"audio mic --level 40", 1, "", "VolumeScalarControl: the card did not answer",
         R"({"audio": {"failing": ["capture/VolumeScalarControl"]}})"},
        {"audio voice 2", 1, "", "no voice changer", R"({"audio": {"features": {"capture": [0, 0, 0]}}})"},
        {"audio eq 4", 1, "", "no equaliser here",
         R"({"audio": {"unavailable": {"playback/EQ_Slider4": "no equaliser here"}}})"},
    };
    for (const auto& step : kSteps) {
        const CommandRun run = Run(step.args, step.deviceFile);
        EXPECT_EQ(run.status, step.status) << step.args << "\n" << run.err;
        // An empty expected string is always found (find of "" returns 0), so the steps that
        // expect no output or no error pass these checks.
        EXPECT_NE(run.out.find(step.inOut), std::string::npos) << step.args << "\n" << run.out;
        EXPECT_NE(run.err.find(step.inErr), std::string::npos) << step.args << "\n" << run.err;
    }
}

}  // namespace
}  // namespace ivra
