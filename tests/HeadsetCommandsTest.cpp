// ivractl with the simulated headset: its light record shown and set (the
// record the headset then holds), its power record, and sync and read-back
// through its parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/writer.h>
#include <json/value.h>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;

class HeadsetCommandsTest : public ::testing::Test {
protected:
    CommandRun Run(const std::string& args, const std::string& simulate = "headset") {
        return testing::RunIvractl(
            "--simulate '" + simulate + "' --kind HD --data-dir '" + data_.Path().string() + "' " + args,
            scratch_.Path(),
            "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + (scratch_.Path() / "config").string() + "'");
    }
    static Json::Value ParseJson(const std::string& text) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }
    std::string WriteDeviceFile(const std::string& text) {
        const std::filesystem::path file = scratch_.Path() / "headset.json";
        std::ofstream(file) << text;
        return file.string();
    }

    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

// Each run plugs a factory headset: the record a set writes is read from
// the frames it sent.
TEST_F(HeadsetCommandsTest, LightSetWritesTheRecordAndReadBackTakesTheHeadsets) {
    const CommandRun show = Run("light show");
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("3 Steady"), std::string::npos) << show.out;

    const CommandRun set = Run("--debug light set --effect 3 --brightness 2 --speed 1 --multicolour 0 --colour 102030");
    ASSERT_EQ(set.status, 0) << set.err;
    // The steady code (0), 4 - speed, the colour, and the headset's own
    // bytes 9..20 as it had them.
    EXPECT_NE(set.err.find("04 82 07 06   15 00 00 00   00 00 02 03   00 00 10 20  30 90 91 92  93 94 95 96  "
                           "97 98 99 9a  9b"),
              std::string::npos)
        << set.err;

    const Json::Value back = ParseJson(Run("--json device readback").out);
    EXPECT_EQ(back["record"].asString().substr(0, 18), "000204020000"
                                                       "00FFFF")
        << back["record"].asString();
    EXPECT_EQ(back["light"]["effect"].asInt(), 2) << back.toStyledString();
    EXPECT_EQ(back["light"]["speed"].asInt(), 2) << back.toStyledString();
    const Json::Value shown = ParseJson(Run("--json light show").out);
    EXPECT_EQ(shown["effectName"].asString(), "Breathing") << shown.toStyledString();

    // The LED reports are the headset's stream: a steady picture is sent
    // once and then only kept alive.
    const CommandRun stream = Run("--json light stream --effect 3 --for-ms 1200");
    ASSERT_EQ(stream.status, 0) << stream.err;
    const Json::Value second = ParseJson(stream.out.substr(stream.out.find('\n') + 1));
    EXPECT_GT(ParseJson(stream.out)["sent"].asInt(), 0) << stream.out;
    EXPECT_EQ(second["sent"].asInt(), second["keptAlive"].asInt()) << stream.out;
}

TEST_F(HeadsetCommandsTest, SyncAndPowerShowReadTheHeadset) {
    const CommandRun sync =
        Run("--json device sync", "headset:" + WriteDeviceFile(R"({"power": "41 01 00 00 00 00"})"));
    ASSERT_EQ(sync.status, 0) << sync.err;
    const Json::Value synced = ParseJson(sync.out);
    EXPECT_EQ(synced["battery"].asInt(), 65) << sync.out;
    // A connection keeps the profile's light record (the headset's goes in at read-back).
    EXPECT_EQ(synced["light"]["effectName"].asString(), "Wave") << sync.out;
    const CommandRun power = Run("power show", "headset:" + WriteDeviceFile(R"({"power": "41 01 00 00 00 00"})"));
    ASSERT_EQ(power.status, 0) << power.err;
    EXPECT_NE(power.out.find("battery: 65"), std::string::npos) << power.out;
    EXPECT_NE(power.out.find("charge: charging"), std::string::npos) << power.out;
    // A device file at fault names the key.
    const CommandRun broken = Run("power show", "headset:" + WriteDeviceFile(R"({"power": "41"})"));
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.err.find("power"), std::string::npos) << broken.err;
}

// The device file's "audio" section reaches the headset's sound card: its
// values, a failing property and one the card does not serve.
TEST_F(HeadsetCommandsTest, TheDeviceFilesSoundCardIsTheHeadsets) {
    const std::string file = WriteDeviceFile(R"({"audio": {
        "values": {"capture/VolumeScalarControl": 0.29},
        "failing": ["capture/AAMuteControl"],
        "unavailable": {"playback/RFX_ENVIRONMENT": "this card has no room effect"}}})");
    const CommandRun show = Run("audio show", "headset:" + file);
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("mic: on, level 29"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("capture/AAMuteControl: not read"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("playback/RFX_ENVIRONMENT: unavailable: this card has no room effect"), std::string::npos)
        << show.out;
    const CommandRun broken = Run("audio show", "headset:" + WriteDeviceFile(R"({"audio": {"values": 3}})"));
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.err.find("audio"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace ivra
