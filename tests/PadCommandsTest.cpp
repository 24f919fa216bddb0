// ivractl with the simulated mouse pad: its lights, its power record with
// the phone on the charging surface, sync and read-back, and the power steps
// of a pad's script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "IvractlRunner.h"
#include "SimScript.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;

// Each test gets its own data folder and scratch folder, so settings written by one run are seen
// by later runs in the same test and nowhere else.
class PadCommandsTest : public ::testing::Test {
protected:
    CommandRun Run(const std::string& args, const std::string& simulate = "pad") {
        // The simulated device, the data folder and the MousePad kind come first and the test's
        // arguments follow. IVRA_HOME points at the source tree and XDG_CONFIG_HOME at the scratch
        // folder, so no run reads or writes the user's configuration.
        return testing::RunIvractl(
            "--simulate '" + simulate + "' --data-dir '" + data_.Path().string() + "' --kind MousePad " + args,
            scratch_.Path(),
            "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + (scratch_.Path() / "config").string() + "'");
    }
    // A failed parse records the parser's errors together with the whole output, then returns
    // whatever value it got.
    static Json::Value ParseJson(const std::string& text) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(text);
        EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << text;
        return root;
    }
    std::string WriteDeviceFile(const std::string& text) {
        const std::filesystem::path file = scratch_.Path() / "pad.json";
        // The file is written into scratch and passed as "pad:<path>" to give the simulated pad a
        // power record.
        std::ofstream(file) << text;
        return file.string();
    }

    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

TEST_F(PadCommandsTest, LightSetIsKeptAndShown) {
    const CommandRun set = Run("light set --effect 7 --brightness 2 --speed 4");
    ASSERT_EQ(set.status, 0) << set.err;
    const CommandRun show = Run("--json light show");
    ASSERT_EQ(show.status, 0) << show.err;
    const Json::Value light = ParseJson(show.out);
    EXPECT_EQ(light["effect"].asInt(), 7) << show.out;
    EXPECT_EQ(light["effectName"].asString(), "Paired ripple");
    // Effect 7 is sent to the pad as device code 6, so the effect index and the device code
    // differ.
    EXPECT_EQ(light["deviceCode"].asInt(), 6);
    EXPECT_EQ(light["speed"].asInt(), 4);
    // The pad's effects end at off (8).
    const CommandRun outside = Run("light set --effect 9");
    // An effect past the pad's last one is rejected with exit status 2.
    EXPECT_EQ(outside.status, 2) << outside.err;
}

TEST_F(PadCommandsTest, PowerShowNamesThePhoneOnThePad) {
    // The record's first byte, 0x50, is the battery level of 80, the 01 that follows is shown as
    // charging, and the last byte, 02, is shown as the phone's name.
    const std::string file = WriteDeviceFile(R"({"power": "50 01 00 00 00 02"})");
    const CommandRun run = Run("power show", "pad:" + file);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("battery: 80"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("charge: charging"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("phone: Samsung"), std::string::npos) << run.out;
}

TEST_F(PadCommandsTest, SyncAndReadBackWork) {
    const CommandRun sync = Run("device sync");
    ASSERT_EQ(sync.status, 0) << sync.err;
    EXPECT_NE(sync.out.find("has no keys"), std::string::npos) << sync.out;
    // The factory record: wave (code 1), brightness 4, 4 - speed 2, red.
    const CommandRun back = Run("--json device readback");
    ASSERT_EQ(back.status, 0) << back.err;
    const Json::Value root = ParseJson(back.out);
    EXPECT_EQ(root["slot"].asInt(), 0);
    EXPECT_EQ(root["record"].asString().substr(0, 18), "000104020000FF0000") << back.out;
}

TEST_F(PadCommandsTest, PowerStepsOfAScriptCarryThePhone) {
    Json::Value script(Json::arrayValue);
    Json::Value step(Json::objectValue);
    step["atMs"] = 100;
    step["do"] = "power";
    step["battery"] = 60;
    step["charge"] = 1;
    step["phone"] = 3;
    script.append(step);
    std::vector<sim::SimScriptStep> steps;
    std::string error;
    ASSERT_TRUE(sim::ParseSimScript(script, steps, error)) << error;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].phone, std::optional<uint8_t>(3));
    // Without a phone the step leaves byte 5 alone; others may not name one.
    script[0].removeMember("phone");
    ASSERT_TRUE(sim::ParseSimScript(script, steps, error)) << error;
    EXPECT_FALSE(steps[0].phone.has_value());
    // The step becomes an event step without battery or charge, so the phone type is its only
    // fault and the error must name it.
    script[0]["do"] = "event";
    script[0]["code"] = 1025;
    script[0]["phone"] = 1;
    script[0].removeMember("battery");
    script[0].removeMember("charge");
    EXPECT_FALSE(sim::ParseSimScript(script, steps, error));
    EXPECT_NE(error.find("only a power step takes a phone type"), std::string::npos) << error;
}

}  // namespace
}  // namespace ivra
