// ivractl with the simulated mouse: the mouse served by the simulator's own
// catalogue rows or by a user's catalogue file alone, and the verbs that
// work on its parts (DPI stages, recoil patterns, power, named buttons).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"
#include "base/ProductFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;

class MouseCommandsTest : public ::testing::Test {
protected:
    CommandRun Run(const std::string& args, const std::string& simulate = "mouse") {
        return testing::RunIvractl(
            "--simulate '" + simulate + "' --data-dir '" + data_.Path().string() + "' " + args, scratch_.Path(),
            "IVRA_HOME='" IVRA_SOURCE_DIR "' XDG_CONFIG_HOME='" + (scratch_.Path() / "config").string() + "'");
    }
    void WriteUserCatalogue(const std::string& text) {
        const std::filesystem::path folder = scratch_.Path() / "config" / kProductFolderName;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "catalogue.json") << text;
    }

    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
};

// A user's catalogue file that lists the simulated mouse's ids serves it on
// its own: its rows are used and the simulator adds none that repeat them.
TEST_F(MouseCommandsTest, AUsersCatalogueFileAloneServesTheMouse) {
    const CommandRun simulatorRows = Run("device list");
    ASSERT_EQ(simulatorRows.status, 0) << simulatorRows.err;
    EXPECT_NE(simulatorRows.out.find("mouse (mouse)  3151:4011  interface 1  collection 2"), std::string::npos)
        << simulatorRows.out;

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
    const CommandRun userRows = Run("device list", "mouse,mouse-receiver");
    ASSERT_EQ(userRows.status, 0) << userRows.err;
    EXPECT_EQ(userRows.err, "");  // no row repeats another
    EXPECT_NE(userRows.out.find("mouse (mouse)  3151:4011  interface 1  collection 2"), std::string::npos)
        << userRows.out;
    EXPECT_NE(userRows.out.find("mouse (receiver) (mouse)  3151:4012"), std::string::npos) << userRows.out;
    const CommandRun info = Run("device info");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("information block: 00 00 00 00 00 0a 20 00 00 00 00 32 08 02 64 00"), std::string::npos)
        << info.out;
}

}  // namespace
}  // namespace ivra
