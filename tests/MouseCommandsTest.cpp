// ivractl with the simulated mouse: the mouse served by the simulator's own
// catalogue rows or by a user's catalogue file alone, and the verbs that
// work on its parts (DPI stages, recoil patterns, power, named buttons).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/ProductFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;

// gtest builds a new fixture for each test, so every test starts with empty data_ and scratch_
// folders. Runs within one test share them, which is how a value set by one run is seen by the
// next run.
class MouseCommandsTest : public ::testing::Test {
protected:
    // The program's data lives in data_ and it runs inside scratch_. XDG_CONFIG_HOME points at
    // scratch_/config, the folder WriteUserCatalogue fills, and IVRA_HOME points at the source
    // tree. Every path is wrapped in single quotes for the shell.
    CommandRun Run(const std::string& args, const std::string& simulate = "mouse") {
        return testing::RunIvractl(
            "--simulate '" + simulate + "' --data-dir '" + data_.Path().string() + "' " + args, scratch_.Path(),
            "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + (scratch_.Path() / "config").string() + "'");
    }
    // Frames with command `code` that a run with --debug sent.
    static size_t FramesSent(const CommandRun& run, const std::string& code) {
        // The pattern matches the debug dump's marker line followed by a frame whose first byte is
        // 04 and whose fourth byte is `code`. For example, "04 1a 2b 17" counts as a frame for
        // code "17".
        const std::regex frame("命令\n04 [0-9a-f]{2} [0-9a-f]{2} " + code);
        // The count covers non-overlapping matches anywhere in stderr.
        return static_cast<size_t>(
            std::distance(std::sregex_iterator(run.err.begin(), run.err.end(), frame), std::sregex_iterator()));
    }
    static Json::Value ParseJson(const std::string& text) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        // EXPECT rather than ASSERT records a parse failure but still returns what was read, a
        // null value on failure, so the caller's own checks then fail too.
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }
    std::string WriteDeviceFile(const std::string& text) {
        // Every call writes the same file name, so a later call replaces the earlier file.
        const std::filesystem::path file = scratch_.Path() / "mouse.json";
        std::ofstream(file) << text;
        return file.string();
    }
    void WriteUserCatalogue(const std::string& text) {
        // This is the path the program reads, because Run sets XDG_CONFIG_HOME to scratch_/config.
        const std::filesystem::path folder = scratch_.Path() / "config" / kProductFolderName;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "catalogue.json") << text;
    }

    // This folder is passed as --data-dir, so stored stages, patterns and settings persist between
    // Runs of one test.
    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

// A user's catalogue file that lists the simulated mouse's ids serves it on
// its own: its rows are used and the simulator adds none that repeat them.
TEST_F(MouseCommandsTest, AUsersCatalogueFileAloneServesTheMouse) {
    // The baseline comes from the simulator's own rows, before any user catalogue exists.
    const CommandRun simulatorRows = Run("device list");
    ASSERT_EQ(simulatorRows.status, 0) << simulatorRows.err;
    EXPECT_NE(simulatorRows.out.find("mouse (mouse)  3151:4011  interface 1  collection 2"), std::string::npos)
        << simulatorRows.out;

    // The file lists the mouse's ids 3151:4011 twice: a command row on collection 2 and an event
    // row on collection 1.
    WriteUserCatalogue(R"({"slots": [
      {"name": "my-mouse", "vendorId": "0x3151", "productId": "0x4011", "interface": 1, "collection": 2,
       "kind": "mouse", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
      {"name": "my-mouse-events", "vendorId": "0x3151", "productId": "0x4011", "interface": 1, "collection": 1,
       "kind": "mouse", "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
    ], "options": [
      {"kindName": "mouse", "kind": "mouse", "vendorId": "0x3151", "productId": "0x4011", "variant": 0,
       "modelIndex": 1, "optionXml": "XML\\CustomControlXML\\DeviceOption.xml", "tabGroup": "tab_header_device",
       "powerSwitch": "device_power_switch",
       "page": {"ledCount": 6, "keyCount": 7, "batteryPowered": 1, "indicatorLed": -1,
                "pageXml": "XML\\DeviceXml\\mousedevice.xml", "lightControl": "norvo_light"}}
    ]})");
    // The user file names only 4011. So the receiver row at 3151:4012 has to come from the
    // simulator, while the mouse row comes from the file without any warning about a repeat.
    const CommandRun userRows = Run("device list", "mouse,mouse-receiver");
    ASSERT_EQ(userRows.status, 0) << userRows.err;
    EXPECT_EQ(userRows.err, "");  // no row repeats another
    EXPECT_NE(userRows.out.find("mouse (mouse)  3151:4011  interface 1  collection 2"), std::string::npos)
        << userRows.out;
    EXPECT_NE(userRows.out.find("mouse (receiver) (mouse)  3151:4012"), std::string::npos) << userRows.out;
    // The block matches LayOutMouse's layout: byte 5 is 0a (ten keys) and byte 6 is 20 (32). Byte
    // 11 is 32 (step 50), bytes 12-13 are 08 02 (level 520, low byte first) and byte 14 is 64
    // (lowest 100).
    const CommandRun info = Run("device info");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("information block: 00 00 00 00 00 0a 20 00 00 00 00 32 08 02 64 00"), std::string::npos)
        << info.out;
}

// Every value outside the mouse's ranges is a usage error that says the
// range and writes nothing; the stored values stay as they were.
TEST_F(MouseCommandsTest, ValuesOutsideTheMousesRangesAreRefusedAndWriteNothing) {
    // These snapshots are taken before any refused run and compared at the end, so they prove that
    // nothing stored changed.
    const std::string dpi = Run("dpi show").out;
    const std::string bullet = Run("recoil show 0").out;
    const std::string settings = Run("settings show").out;
    // An empty snapshot would make the final comparison pass trivially.
    ASSERT_NE(dpi, "");
    const struct {
        const char* args;
        const char* inErr;
    } cases[] = {
        {"dpi set 5 --level 3", "STAGE takes 0..4"},
        {"dpi set 1 --level 521", "--level takes 0..520"},
        {"dpi set 1 --dpi 26050", "--dpi takes 100..26000"},
        {"dpi set 1 --dpi 50", "--dpi takes 100..26000"},
        {"dpi set 1 --dpi 400 --level 8", "either --dpi or --level"},
        {"dpi set 1 --enable 2", "--enable takes 0 or 1"},
        {"dpi set 1", "nothing to set"},
        {"dpi select 5", "STAGE takes 0..4"},
        {"recoil show 4", "GUN takes 0..3"},
        {"recoil set 0 30 --x 1", "BULLET takes 0..29"},
        {"recoil set 0 0 --x 256", "--x takes 0..255"},
        {"recoil set 0 0 --y 3 --delay 65536", "--delay takes 0..65535"},
        {"recoil set 0 0 --left 2", "--left takes 0..1"},
        {"settings set --rate 5", "--rate takes 0..4"},
        {"settings set --pointer-speed 0", "--pointer-speed takes 1..20"},
        {"settings set --double-click 901", "--double-click takes 200..900"},
        {"settings set --scroll-lines 101", "--scroll-lines takes 1..100"},
        {"key default 10", "POSITION 0..9 or a button name (left, right"},
        {"key set wheel 100100", "POSITION 0..9 or a button name"},
    };
    for (const auto& c : cases) {
        // --debug makes the run dump its frames to stderr, which FramesSent counts.
        const CommandRun run = Run(std::string("--debug ") + c.args);
        // Status 2 marks a usage error, unlike the status 1 refusals in the later tests.
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << c.args << "\n" << run.err;
        // These are the write commands of MouseProtocolTest: 06 settings record, 09 key table, 15
        // macro image and 17 recoil image.
        for (const char* write : {"06", "09", "15", "17"}) EXPECT_EQ(FramesSent(run, write), 0u) << c.args << write;
    }
    EXPECT_EQ(Run("dpi show").out, dpi);
    EXPECT_EQ(Run("recoil show 0").out, bullet);
    EXPECT_EQ(Run("settings show").out, settings);
}

// A stage set by its DPI value is stored as its level and reaches the
// mouse's settings record; the last enabled stage is never turned off.
TEST_F(MouseCommandsTest, DpiStagesRoundTripToTheMouse) {
    // With step 50, 1630 becomes level 32 (1630 / 50 = 32.6, truncated). The stage is shown back
    // as 32 × 50 = 1600.
    const CommandRun set = Run("dpi set 2 --dpi 1630");
    ASSERT_EQ(set.status, 0) << set.err;
    const Json::Value shown = ParseJson(Run("--json dpi show").out);
    EXPECT_EQ(shown["step"].asInt(), 50);
    EXPECT_EQ(shown["maxLevel"].asInt(), 520);
    EXPECT_EQ(shown["stages"][2]["levelX"].asInt(), 32);
    EXPECT_EQ(shown["stages"][2]["dpi"].asInt(), 1600);

    // The record the mouse holds now carries level 32 for stage 2 (bytes
    // 34-35, low byte first).
    const Json::Value back = ParseJson(Run("--json device readback").out);
    // The record is a hex string with two characters per byte, so byte 34 starts at character 68.
    // "2000" is 0x20 0x00, which is 32 low byte first.
    EXPECT_EQ(back["record"].asString().substr(2 * 34, 4), "2000") << back["record"].asString();

    EXPECT_EQ(Run("dpi select 3").status, 0);
    EXPECT_EQ(ParseJson(Run("--json dpi show").out)["current"].asInt(), 3);

    // Turning off stages 0 to 3 in turn leaves stage 4 as the only enabled stage.
    for (const char* stage : {"0", "1", "2", "3"}) {
        EXPECT_EQ(Run(std::string("dpi set ") + stage + " --enable 0").status, 0) << stage;
    }
    const CommandRun last = Run("dpi set 4 --enable 0");
    // Status 1 means a refusal from the device state rather than a usage error.
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.err.find("stage 4 is the last enabled stage"), std::string::npos) << last.err;
    // The refused change left the stage on.
    EXPECT_TRUE(ParseJson(Run("--json dpi show").out)["stages"][4]["enabled"].asBool());
}

// A bullet changed in its gun's file shows as set and goes to the mouse
// with the other guns' patterns on write.
TEST_F(MouseCommandsTest, RecoilBulletSetShownAndWritten) {
    // --left 1 shows as left true. No --up was given, so up stays false.
    const CommandRun set = Run("recoil set 1 3 --x 7 --left 1 --y 9 --delay 90");
    ASSERT_EQ(set.status, 0) << set.err;
    const Json::Value gun = ParseJson(Run("--json recoil show 1").out);
    const Json::Value& bullet = gun["bullets"][3];
    EXPECT_EQ(bullet["x"].asInt(), 7);
    EXPECT_TRUE(bullet["left"].asBool());
    EXPECT_EQ(bullet["y"].asInt(), 9);
    EXPECT_FALSE(bullet["up"].asBool());
    EXPECT_EQ(bullet["delay"].asInt(), 90);
    // Options not given keep their values.
    ASSERT_EQ(Run("recoil set 1 3 --y 11").status, 0);
    const Json::Value again = ParseJson(Run("--json recoil show 1").out)["bullets"][3];
    EXPECT_EQ(again["x"].asInt(), 7);
    EXPECT_EQ(again["y"].asInt(), 11);

    // --debug lets the frames of command 17 be counted.
    const CommandRun write = Run("--debug recoil write");
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_GT(FramesSent(write, "17"), 0u);

    // Export and import through a file; a file that is no pattern is refused.
    const std::string exported = (scratch_.Path() / "gun1.shoot").string();
    // The file exported from gun 1 and imported into gun 2 must give gun 2 the same bullet 3.
    ASSERT_EQ(Run("recoil export 1 '" + exported + "'").status, 0);
    ASSERT_EQ(Run("recoil import 2 '" + exported + "'").status, 0);
    EXPECT_EQ(ParseJson(Run("--json recoil show 2").out)["bullets"][3], again);
    // A JSON array is not a pattern. The import fails with status 1 and gun 0 keeps its data.
    const CommandRun notAPattern = Run("recoil import 0 '" + WriteDeviceFile("[1, 2]") + "'");
    EXPECT_EQ(notAPattern.status, 1);
    EXPECT_NE(notAPattern.err.find("gun 0 was not changed"), std::string::npos) << notAPattern.err;
}

TEST_F(MouseCommandsTest, PowerShowReadsTheBattery) {
    const std::string file = WriteDeviceFile(R"({"power": "50 01 00 00 00 00"})");
    const CommandRun run = Run("power show", "mouse:" + file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("battery: 80"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("charge: charging"), std::string::npos) << run.out;
    // A keyboard has no power status, so the same verb is refused with status 1.
    const CommandRun keyboard = Run("--kind keyboard power show", "keyboard");
    EXPECT_EQ(keyboard.status, 1);
    EXPECT_NE(keyboard.err.find("this device has no power status"), std::string::npos) << keyboard.err;
}

// The mouse's settings and buttons by their own names and ranges; its help
// shows none of the keyboard's.
TEST_F(MouseCommandsTest, SettingsAndButtonsAreTheMouses) {
    // The help for the mouse kind must list the mouse's options and none of the keyboard's, such
    // as --winlock or its 0..3 range.
    const CommandRun help = Run("--kind mouse settings --help");
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("--rate N"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("0..4 = 125, 250, 500, 1000, 2000 Hz"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--pointer-speed N"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--winlock"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("0..3"), std::string::npos) << help.out;

    // Rate 4 is the fifth entry in the help's list, 125, 250, 500, 1000, 2000, so it shows as 2000
    // Hz.
    ASSERT_EQ(Run("settings set --rate 4 --pointer-speed 20 --double-click 200").status, 0);
    const Json::Value settings = ParseJson(Run("--json settings show").out);
    EXPECT_EQ(settings["rate"].asInt(), 4);
    EXPECT_EQ(settings["rateHz"].asInt(), 2000);
    EXPECT_EQ(settings["pointer-speed"].asInt(), 20);

    // The name is given in upper case and still matches the button that is shown as "back".
    const CommandRun set = Run("key set BACK 100100");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("back: "), std::string::npos) << set.out;
    const Json::Value keys = ParseJson(Run("--json key show").out);
    // There are ten buttons, with left at position 0 and back at position 4.
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[0]["button"].asString(), "left");
    EXPECT_EQ(keys[4]["button"].asString(), "back");
    EXPECT_EQ(keys[4]["assignment"].asString(), "10 01 00");
    // Restoring the default replaces "10 01 00" with the button's own "10 08 00".
    ASSERT_EQ(Run("key default back").status, 0);
    EXPECT_EQ(ParseJson(Run("--json key show").out)[4]["assignment"].asString(), "10 08 00");
}

}  // namespace
}  // namespace ivra
