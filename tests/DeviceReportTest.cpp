// ivractl device report: the sections a problem report needs, over a fake
// sysfs with a served keyboard node and udev rule folders of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "FakeSysfsTree.h"
#include "IvractlRunner.h"
#include "SimReportDescriptors.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;

// The test points ivractl's sysfs, /dev and udev rule folders at its own tree through environment
// variables. The first run prints the catalogue's rule, and the second run reports against the
// folders that rule was written into.
TEST(DeviceReportTest, NamesTheMachineTheRuleAndTheNodes) {
    sim::TemporaryFolder scratch;
    sim::FakeSysfsTree tree;
    // Adds hidraw3 with vendor 320f, product 506a and interface 1. The report must list these
    // values both on its HID node line and on the keyboard-commands catalogue row.
    tree.AddNode(3, 0x320F, 0x506A, 1, sim::KeyboardInterface1Descriptor());
    const std::string node = tree.devRoot() + "/hidraw3";
    ::chmod(node.c_str(), 0600);
    // The three folders give the report's three rule states. One holds the catalogue's rule as
    // printed, one holds other text, and the third is never created.
    const std::filesystem::path same = scratch.Path() / "etc";
    const std::filesystem::path stale = scratch.Path() / "lib";
    const std::filesystem::path none = scratch.Path() / "usr";
    std::filesystem::create_directories(same);
    std::filesystem::create_directories(stale);
    // The rule folders are joined with colons in this order, and the report must give one line for
    // each of them.
    const std::string env = "IVRA_SYSFS_ROOT='" + tree.sysRoot() + "' IVRA_DEV_ROOT='" + tree.devRoot() +
                            "' IVRA_UDEV_RULES_DIRS='" + same.string() + ":" + stale.string() + ":" + none.string() +
                            "'";
    const CommandRun rule = testing::RunIvractl("device udev-rule", scratch.Path(), env);
    ASSERT_EQ(rule.status, 0);
    // Writing exactly what `device udev-rule` printed is what makes this copy count as the
    // catalogue's rule.
    std::ofstream(same / "70-ivra-wireless-manager.rules") << rule.out;
    std::ofstream(stale / "70-ivra-wireless-manager.rules") << "# an older rule\n";

    const CommandRun report = testing::RunIvractl("--audio simulated device report", scratch.Path(), env);
    EXPECT_EQ(report.status, 0) << report.err;
    for (const std::string& part :
         {std::string("(serial numbers are left out"), std::string("\n== program\nversion: "),
          std::string("\nkernel: Linux "), std::string("\ndevices: hidraw\n"),
          std::string("keyboard-commands  320f:506a"),
          std::string("== HID nodes\n" + node + "  320f:506a  interface 1\n"),
          (same / "70-ivra-wireless-manager.rules").string() + ": installed, the catalogue's rule\n",
          (stale / "70-ivra-wireless-manager.rules").string() + ": installed, differs from the catalogue's rule",
          (none / "70-ivra-wireless-manager.rules").string() + ": not installed\n", node + ": owner ",
          std::string(", mode 0600, this user can open it for reading and writing\n"),
          std::string("== input sources (the key recorder's)\nX11: "), std::string("\nevdev: "),
          std::string("== sound\n"), std::string("no headset present\n")}) {
        // Each fragment is searched for anywhere in the output, so their order in the report is
        // not checked. The full report is printed when a fragment is missing.
        EXPECT_NE(report.out.find(part), std::string::npos) << part << "\n" << report.out;
    }

    // A simulated headset: its node is no file here, its sound card serves it.
    const CommandRun json = testing::RunIvractl("--simulate headset --json device report", scratch.Path(),
                                                "IVRA_UDEV_RULES_DIRS='" + none.string() + "'");
    // This run has no fake sysfs or /dev roots, and its only rule folder does not exist.
    EXPECT_EQ(json.status, 0) << json.err;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(json.out);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors << json.out;
    EXPECT_EQ(root["nodes"][0]["state"].asString(), "not a file on this machine");
    EXPECT_EQ(root["sound"]["headsets"].size(), 1u);
    // Using rfind from position 0 checks that the text starts with "served by ".
    EXPECT_EQ(root["sound"]["headsets"][0]["microphone"].asString().rfind("served by ", 0), 0u) << json.out;
    EXPECT_EQ(root["catalogueRows"].size(), 2u);  // the headset's command and event rows
    EXPECT_FALSE(root["hidNodes"].empty());
}

}  // namespace
}  // namespace ivra
