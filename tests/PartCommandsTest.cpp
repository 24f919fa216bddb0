// ivractl's device verbs reach any kind through the device's parts: values
// outside the device's capabilities are refused before anything is sent, a
// kind without the part is told so, `--json device info` prints what the
// device has, and selecting or resetting a profile applies it to a device
// that is present.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/DebugLines.h"

namespace ivra {
namespace {

using testing::CommandRun;

// Each test gets a fresh data folder and scratch folder. Profiles and light settings written by
// one Run persist in data_ and are seen by the later runs of the same test.
class PartCommandsTest : public ::testing::Test {
protected:
    // Every run simulates a keyboard over data_, with the given args placed after those options,
    // runs in scratch_, and has IVRA_HOME set to the source folder.
    CommandRun Run(const std::string& args) {
        return testing::RunIvractl("--simulate keyboard --data-dir '" + data_.Path().string() + "' " + args,
                                   scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    // How many frames a run with --debug sent.
    static size_t FramesSent(const CommandRun& run) {
        // Counts the occurrences of debug::kFrameSent in stderr, restarting each search one
        // character after the last hit. Without --debug the count is always 0, which is why every
        // run checked this way passes --debug.
        size_t count = 0;
        for (size_t at = run.err.find(debug::kFrameSent); at != std::string::npos;
             at = run.err.find(debug::kFrameSent, at + 1)) {
            ++count;
        }
        return count;
    }
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

TEST_F(PartCommandsTest, ValuesOutsideTheDeviceCapabilitiesAreUsageErrorsAndSendNothing) {
    // Puts a known, non-default light in place so the snapshots below can show that a refused run
    // changed nothing.
    ASSERT_EQ(Run("light set --effect 5 --brightness 2").status, 0);
    const std::string light = Run("light show").out;
    const std::string settings = Run("settings show").out;
    // The keyboard's effects are 0..30, brightness and speed 0..4, 128
    // custom groups; its settings have their own ranges.
    struct Case {
        std::string args;
        std::string inErr;
    };
    // Each value lies just past its range: effect 31 follows 0..30, brightness 5 follows 0..4,
    // group 128 follows 0..127, and repeat -1 falls below 0..65535. --dpi is not an option of
    // settings at all.
    const Case cases[] = {
        {"light set --effect 31", "--effect takes one of the device's effects: 0..30\n"},
        {"light set --brightness 5", "--brightness takes 0..4"},
        {"light set --speed 5 --brightness 1", "--speed takes 0..4"},
        {"light set --group 128", "--group takes 0..127"},
        {"light set --preset 4", "--preset takes 0..3"},
        {"settings set --rate 4", "--rate takes 0..3"},
        {"settings set --winlock 1 --delay 4", "--delay takes 0..3"},
        {"settings set --repeat -1", "--repeat takes 0..65535"},
        {"settings set --dpi 2", "unknown option \"--dpi\""},
        {"key default 126", "POSITION 0..125"},
        {"light paint --keys 3,126 --off", "is not a list of positions 0..125"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Run("--debug " + c.args);
        // Status 2 marks a usage error, as opposed to the status 1 used for refusals by the
        // device's kind.
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_EQ(FramesSent(run), 0u) << c.args << "\n" << run.err;
    }
    // The refused runs left the stored light and settings as they were.
    EXPECT_EQ(Run("light show").out, light);
    EXPECT_EQ(Run("settings show").out, settings);
    // The edges of the ranges are taken.
    EXPECT_EQ(Run("light set --effect 30 --brightness 4 --speed 4 --group 127").status, 0);
    EXPECT_EQ(Run("settings set --rate 3 --repeat 65535").status, 0);
}

TEST_F(PartCommandsTest, AKindWithoutThePartIsRefusedNamingThePart) {
    struct Case {
        std::string args;
        std::string inErr;
    };
    // An alias is reported under its kind's name: "pad" appears as MousePad and "HEADSET" as HD,
    // while "keyboard" appears as typed.
    const Case cases[] = {
        {"--kind keyboard dpi show", "--kind keyboard: this device has no DPI stages"},
        {"--kind pad settings set --rate 1", "--kind MousePad: this device has no settings"},
        {"--kind HEADSET macro write", "--kind HD: this device has no macros"},
        {"--kind pad key show", "--kind MousePad: this device has no keys"},
        {"--kind pad dpi show", "--kind MousePad: this device has no DPI stages"},
        {"--kind keyboard recoil write", "--kind keyboard: this device has no recoil patterns"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Run("--debug " + c.args);
        // Status 1, not the usage error 2: the command is well formed, but this kind lacks the
        // part.
        EXPECT_EQ(run.status, 1) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.args << "\n" << run.err;
        EXPECT_EQ(FramesSent(run), 0u) << c.args;
    }
    // A kind that has the part but is not present is told as absent; an
    // alias names its kind.
    EXPECT_NE(Run("--kind pad device readback").err.find("no MousePad is present"), std::string::npos);
}

TEST_F(PartCommandsTest, JsonDeviceInfoSaysWhatTheDeviceHas) {
    const CommandRun run = Run("--json device info");
    ASSERT_EQ(run.status, 0) << run.err;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(run.out);
    // The whole of stdout must parse as one JSON document.
    ASSERT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << run.out;
    // Only the simulated keyboard is listed.
    ASSERT_EQ(root["devices"].size(), 1u) << run.out;
    const Json::Value& has = root["devices"][0]["capabilities"];
    EXPECT_EQ(has["keyCount"].asInt(), 126);
    EXPECT_TRUE(has["macros"].asBool());
    EXPECT_EQ(has["lights"]["shape"].asString(), "matrix");
    EXPECT_EQ(has["lights"]["maxBrightness"].asInt(), 4);
    EXPECT_EQ(has["lights"]["customGroups"].asInt(), 128);
    // 31 entries match effects 0..30. Entry 21 sits at position 21, so positions and indexes
    // coincide here.
    ASSERT_EQ(has["lights"]["effects"].size(), 31u);
    const Json::Value& custom = has["lights"]["effects"][21];
    EXPECT_EQ(custom["index"].asInt(), 21);
    EXPECT_TRUE(custom["perLedColours"].asBool());
    EXPECT_FALSE(custom["speed"].asBool());
    EXPECT_EQ(has["lights"]["effects"][8]["directionWords"].asString(), "turning");
    bool rate = false;
    // Only the setting named "rate" is checked. Its max of 3 is the bound behind the "--rate takes
    // 0..3" refusal above.
    for (const Json::Value& setting : has["settings"]) {
        if (setting["name"].asString() != "rate") continue;
        rate = true;
        EXPECT_EQ(setting["max"].asInt(), 3);
        EXPECT_TRUE(setting["writesDevice"].asBool());
    }
    EXPECT_TRUE(rate) << run.out;
    // The plain form has no capabilities.
    EXPECT_EQ(Run("device info").out.find("capabilities"), std::string::npos);
}

TEST_F(PartCommandsTest, SelectingOrResettingAProfileAppliesItToThePresentKeyboard) {
    // Profile 2 gets its own light; profile 1 stays as it was.
    ASSERT_EQ(Run("profile add").status, 0);
    ASSERT_EQ(Run("profile select 2").status, 0);
    ASSERT_EQ(Run("light set --effect 5 --brightness 2").status, 0);
    ASSERT_EQ(Run("profile select 1").status, 0);
    // The settings record (command 0x1a) of profile 2 goes to the keyboard.
    const std::string profile2Record = "1a 00 00 00   00 05 02";
    const CommandRun select = Run("--debug profile select 2");
    EXPECT_EQ(select.status, 0) << select.err;
    // "* 2  " is how the listing printed by select marks the selected profile.
    EXPECT_NE(select.out.find("* 2  "), std::string::npos) << select.out;
    EXPECT_NE(select.err.find(profile2Record), std::string::npos) << select.err;
    // A reset writes the defaults' record, not the profile's old one.
    const CommandRun reset = Run("--debug profile reset");
    EXPECT_EQ(reset.status, 0) << reset.err;
    // The reset still sends a 0x1a record, but its bytes are not profile 2's.
    EXPECT_NE(reset.err.find("1a 00 00 00"), std::string::npos) << reset.err;
    EXPECT_EQ(reset.err.find(profile2Record), std::string::npos) << reset.err;
    // The other verbs write nothing to the keyboard.
    for (const std::string verb : {"list", "add", "copy", "rename Third", "delete"}) {
        const CommandRun run = Run("--debug profile " + verb);
        EXPECT_EQ(run.status, 0) << verb << "\n" << run.err;
        EXPECT_EQ(FramesSent(run), 0u) << verb;
    }
}

TEST_F(PartCommandsTest, AProfileSelectedButNotAppliedIsAFailure) {
    ASSERT_EQ(Run("profile add").status, 0);
    // The keyboard refuses every write (the settings record among them).
    const std::filesystem::path device = scratch_.Path() / "refuses.json";
    // A fault list read by the simulated keyboard: command 6 answers with a status fault.
    std::ofstream(device) << R"({"faults": [{"command": 6, "kind": "status"}]})";
    // Built by hand rather than through Run because --simulate must name the fault file after
    // "keyboard:".
    const CommandRun run = testing::RunIvractl("--simulate 'keyboard:" + device.string() + "' --data-dir '" +
                                                   data_.Path().string() + "' profile select 1",
                                               scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("the profile was changed but not applied to the keyboard"), std::string::npos) << run.err;
    // The error names the part whose write failed.
    EXPECT_NE(run.err.find("settings: "), std::string::npos) << run.err;
    // The selection itself was made.
    EXPECT_NE(Run("profile list").out.find("* 1  "), std::string::npos);
}

// A model described only by its catalogue row: the keyboard's protocol with
// three effects and no per-LED colours. ivractl offers exactly those and
// refuses the others before anything is sent.
TEST_F(PartCommandsTest, AModelNarrowedByItsCatalogueRowOffersOnlyItsEffects) {
    // XDG_CONFIG_HOME points here in the runs below, so this catalogue is the one read.
    const std::filesystem::path config = scratch_.Path() / "config";
    std::filesystem::create_directories(config / "Ivra Wireless Manager 1.0");
    // A single keyboard row for product 0x5071 whose capabilities narrow the effects to 1, 2 and
    // 3, with no per-LED colours.
    std::ofstream(config / "Ivra Wireless Manager 1.0" / "catalogue.json") << R"({
  "slots": [
    {"vendorId": "0x320F", "productId": "0x5071", "interface": 1, "collection": 4, "kind": "keyboard",
     "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
    {"vendorId": "0x320F", "productId": "0x5071", "interface": 1, "collection": 3, "kind": "keyboard",
     "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
  ],
  "options": [
    {"kindName": "keyboard", "kind": "keyboard", "vendorId": "0x320F", "productId": "0x5071", "variant": 0,
     "modelIndex": 0, "optionXml": "XML\\CustomControlXML\\DeviceOption.xml", "tabGroup": "tab_header_device",
     "powerSwitch": "device_power_switch",
     "capabilities": {"effects": [1, 2, 3], "perLedColours": false},
     "page": {"ledCount": 126, "keyCount": 126, "batteryPowered": 0, "indicatorLed": -1,
              "pageXml": "XML\\DeviceXml\\keyboarddevice.xml", "lightControl": "norvo_light"}}
  ]
})";
    const std::filesystem::path device = scratch_.Path() / "three-effects.json";
    // This product id makes the simulated keyboard match the catalogue row above.
    std::ofstream(device) << R"({"productId": 20593})";  // 0x5071
    // Same as Run, but with the product file and the catalogue's config folder.
    const auto run = [&](const std::string& args) {
        return testing::RunIvractl(
            "--simulate 'keyboard:" + device.string() + "' --data-dir '" + data_.Path().string() + "' " + args,
            scratch_.Path(), "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + config.string() + "'");
    };
    const CommandRun info = run("--json device info");
    ASSERT_EQ(info.status, 0) << info.err;
    Json::Value described;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(info.out);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &described, &errors)) << errors;
    const Json::Value& capabilities = described["devices"][0]["capabilities"];
    ASSERT_TRUE(capabilities.isObject()) << info.out;
    // Zero custom groups follows from perLedColours being false.
    EXPECT_EQ(capabilities["lights"]["customGroups"].asInt(), 0) << "no per-LED colours";
    const Json::Value& effects = capabilities["lights"]["effects"];
    ASSERT_EQ(effects.size(), 3u) << info.out;
    // Effects are listed in catalogue order, so position i holds effect i+1.
    for (Json::ArrayIndex i = 0; i < 3; ++i) EXPECT_EQ(effects[i]["index"].asInt(), static_cast<int>(i) + 1);

    const CommandRun refused = run("--debug light set --effect 21");
    EXPECT_EQ(refused.status, 2) << refused.err;
    // The range shown runs from the first to the last listed effect, and 21 falls outside it.
    EXPECT_NE(refused.err.find("--effect takes one of the device's effects: 1..3"), std::string::npos) << refused.err;
    EXPECT_EQ(FramesSent(refused), 0u);
    // An effect inside the list is taken.
    const CommandRun taken = run("light set --effect 2");
    EXPECT_EQ(taken.status, 0) << taken.err;
}

}  // namespace
}  // namespace ivra
