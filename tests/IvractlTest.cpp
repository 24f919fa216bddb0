// End-to-end runs of the built ivractl.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "IvractlRunner.h"
#include "FakeSysfsTree.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

using CliRun = testing::CommandRun;

// Fixture that gives each test its own temporary folder, used both as ivractl's data root and as
// the place where the test writes input files.
class IvractlTest : public ::testing::Test {
protected:
    // Declared before dir_ on purpose: members are initialized in declaration order, and dir_'s
    // initializer reads this folder's path.
    sim::TemporaryFolder folder_{"ivractl-test"};
    const std::string dir_ = folder_.Path().string();

    // Passes args, env and this test's folder to testing::RunIvractl; the tests then check the
    // returned status, out (stdout) and err (stderr).
    CliRun Ivractl(const std::string& args, const std::string& env = "") {
        return testing::RunIvractl(args, dir_, env);
    }
    // Returns the full path of the written file so a test can splice it straight into a command
    // line.
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes
        // it, so the file is complete before its path is returned.
        std::ofstream(path) << content;
        return path;
    }
};

// Covers hid parse in both output forms and its failures: JSON for a fixture descriptor, text for
// a descriptor written here, and status 1 for input that is no descriptor.
TEST_F(IvractlTest, ParsesADescriptorAsJson) {
    const CliRun run =
        Ivractl("--json hid parse '" + std::string(IVRA_FIXTURE_DIR) + "/hid-descriptors/WheelMouse.hex'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole JSON line is compared exactly, so any change in key order, spacing or field set
    // fails this check.
    EXPECT_EQ(run.out, "{\"collections\":[{\"feature\":[],\"index\":0,\"input\":[{\"bytes\":5,\"id\":0}],"
                       "\"output\":[],\"usage\":2,\"usagePage\":1}]}\n");

    // Here the bytes are written as comma-separated 0x values, a different input form from the
    // fixture file; the expected text below pins how this form is read.
    const CliRun text = Ivractl("hid parse " + WriteFile("kb.hex", "0x05,0x0C, 0x09,0x01, 0xA1,0x01, 0x85,0x03, "
                                                                   "0x75,0x10, 0x95,0x01, 0x81,0x00, 0xC0"));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "collection 0: usage page 0x000C, usage 0x0001\n  input: id 3 (3 bytes)\n"
                        "  output: none\n  feature: none\n");

    // A runtime failure, not a usage error: status 1 with the named message rather than 2.
    const CliRun bad = Ivractl("hid parse " + WriteFile("bad.hex", "05 01 09 02 a1 01"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not a valid report descriptor"), std::string::npos);
    EXPECT_EQ(Ivractl("hid parse " + dir_).status, 1);  // a folder is no descriptor
}

// Every malformed command line exits 2 and writes to stderr, while --help at the top, noun and
// verb levels exits 0 with usage on stdout.
TEST_F(IvractlTest, UsageErrorsExitWithTwo) {
    // The last entry checks that --simulate given without its value is also a usage error.
    for (const char* args :
         {"", "frobnicate", "device", "device list extra", "hid parse", "--kind toaster device list", "--simulate"}) {
        const CliRun run = Ivractl(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_FALSE(run.err.empty()) << args;
    }
    for (const char* args : {"--help", "device --help", "hid parse --help"}) {
        const CliRun run = Ivractl(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_NE(run.out.find("Usage: ivractl"), std::string::npos) << args;
    }
}

// "--help" after a verb, wherever it stands, prints that verb's help: its
// usage and lines, not the whole noun's.
TEST_F(IvractlTest, HelpAfterAVerbIsTheVerbsOwn) {
    struct Case {
        const char* args;
        const char* begins;  // the help's first line
        const char* absent;  // a line of the noun's help the verb's does not have
    };
    const Case cases[] = {
        {"device watch --help", "Usage: ivractl device watch [--lights] [--for-ms N]\n", "udev-rule"},
        {"--help device watch", "Usage: ivractl device watch [--lights] [--for-ms N]\n", "udev-rule"},
        {"device info --help", "Usage: ivractl device info\n", "udev-rule"},
        {"profile select --help", "Usage: ivractl [--kind NAME] [--data-dir DIR] profile select N\n", "rename"},
        {"macro event --help", "Usage: ivractl [--kind NAME] [--data-dir DIR] [--json] macro event add I TYPE",
         "export"},
        {"light preview --help", "Usage: ivractl [--simulate keyboard] light preview", "paint"},
        {"light set --help", "Usage: ivractl [--simulate keyboard] light set OPTIONS\n", "paint"},
        {"key show --help", "Usage: ivractl [--kind NAME] [--data-dir DIR] [--json] key show\n", "decode"},
        {"device --help", "Usage: ivractl device VERB\n", "no such line"},
    };
    // Each row checks four things: status 0, the exact start of the help, that a noun-only line is
    // absent, and that no line ends in a blank.
    for (const Case& c : cases) {
        const CliRun run = Ivractl(c.args);
        EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
        EXPECT_TRUE(run.out.starts_with(c.begins)) << c.args << "\n" << run.out;
        // The device --help row uses a string found nowhere, so only its first line is really
        // tested here.
        EXPECT_EQ(run.out.find(c.absent), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_EQ(run.out.find(" \n"), std::string::npos) << "a help line ends in a blank:\n" << run.out;
    }
    // Both rows of a verb that has two, and a set verb's options.
    EXPECT_NE(Ivractl("macro event --help").out.find("macro event delete I J"), std::string::npos);
    EXPECT_NE(Ivractl("light set --help").out.find("--brightness"), std::string::npos);
}

// Each noun answers a missing verb, an unknown verb and a misused verb with
// the message and its own help, the same text `NOUN --help` prints. The
// misused verbs include ones the noun's help does not list.
TEST_F(IvractlTest, UsageErrorsOfEveryNounShowItsHelp) {
    struct NounCase {
        std::string noun;
        std::string noVerb;
        std::string unknownVerb;
        std::string misuse;
        std::string misuseMessage;
    };
    const std::vector<NounCase> cases = {
        {"device", "device: missing verb", "device: unknown verb \"frobnicate\"", "device sync extra",
         "device sync: unexpected argument \"extra\""},
        {"hid", "hid: missing verb", "hid: unknown verb \"frobnicate\"", "hid list extra",
         "hid list: takes no arguments"},
        {"key", "key: no verb given", "key: unknown verb \"frobnicate\"", "key default",
         "key default: needs a POSITION 0..125"},
        {"light", "light: no verb given", "light: unknown verb \"frobnicate\"", "light show extra",
         "light show: takes no arguments"},
        {"settings", "settings: no verb given", "settings: unknown verb or arguments", "settings set",
         "settings set: nothing to set"},
        {"macro", "macro: no verb given", "macro: unknown verb \"frobnicate\"", "macro write extra",
         "macro write: takes no arguments"},
        {"profile", "profile: no verb given", "profile: unknown verb \"frobnicate\"", "profile select",
         "profile select: needs one argument"},
    };
    for (const NounCase& noun : cases) {
        const CliRun help = Ivractl(noun.noun + " --help");
        EXPECT_EQ(help.status, 0) << noun.noun;
        // rfind starting at position 0 only finds a match at index 0, so this is a prefix test.
        EXPECT_EQ(help.out.rfind("Usage: ivractl", 0), 0u) << help.out;
        EXPECT_EQ(help.out.find(" \n"), std::string::npos) << "a help line ends in a blank:\n" << help.out;
        // Three failing command lines per noun: the noun alone, an unknown verb, and the row's
        // misuse.
        const std::pair<std::string, std::string> errors[] = {
            {noun.noun, noun.noVerb}, {noun.noun + " frobnicate", noun.unknownVerb}, {noun.misuse, noun.misuseMessage}};
        for (const auto& [args, message] : errors) {
            const CliRun run = Ivractl("--data-dir '" + dir_ + "' " + args);
            EXPECT_EQ(run.status, 2) << args;
            // Usage errors write nothing to stdout; the message and the help both go to stderr.
            EXPECT_TRUE(run.out.empty()) << args << "\n" << run.out;
            // stderr must end with the message, a blank line, and exactly what NOUN --help printed
            // above; ends_with still allows earlier lines before them.
            const std::string expected = "ivractl: " + message + "\n\n" + help.out;
            EXPECT_TRUE(run.err.ends_with(expected)) << args << "\n" << run.err;
        }
    }
}

TEST_F(IvractlTest, ListsAndReadsTheSimulatedKeyboard) {
    // The simulated keyboard is listed with two slots, 0 and 1.
    const CliRun list = Ivractl("--simulate keyboard --json device list");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\"slot\":0"), std::string::npos);
    EXPECT_NE(list.out.find("\"slot\":1"), std::string::npos);
    EXPECT_NE(list.out.find("&col04#"), std::string::npos);

    // The JSON file named after "keyboard:" configures the simulated keyboard; here it sets only
    // its information block.
    const std::string file = WriteFile("kb.json", R"({"infoBlock": "a1 b2 c3"})");
    const CliRun info = Ivractl("--simulate keyboard:" + file + " --debug device info");
    ASSERT_EQ(info.status, 0) << info.err;
    // The printed block goes on past the three bytes from the file with 00.
    EXPECT_NE(info.out.find("information block: a1 b2 c3 00"), std::string::npos) << info.out;
    // With --debug, the traffic with the device is written to stderr: a command header line
    // followed by its bytes, then a reply line.
    EXPECT_NE(info.err.find("命令\n04 01 00 01"), std::string::npos);
    EXPECT_NE(info.err.find("返回"), std::string::npos);
    EXPECT_EQ(Ivractl("--simulate keyboard device info").err, "");  // no debug lines unasked
}

// Device failures exit 1, not 2, and say why: denied access names the udev rules file, an injected
// status fault reports 0xFF, and an unknown simulated kind is named.
TEST_F(IvractlTest, DeviceFailuresAreExplained) {
    const CliRun denied =
        Ivractl("--simulate keyboard:" + WriteFile("d.json", R"({"permissionDenied": true})") + " device info");
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("permission denied"), std::string::npos) << denied.err;
    EXPECT_NE(denied.err.find("70-ivra-wireless-manager.rules"), std::string::npos);

    const CliRun refused =
        Ivractl("--simulate keyboard:" + WriteFile("s.json", R"({"faults": [{"command": 3, "kind": "status"}]})") +
                " device info");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("status 0xFF"), std::string::npos) << refused.err;

    // Unlike "--kind toaster", which is a usage error with status 2, an unknown --simulate kind
    // exits 1.
    const CliRun unknown = Ivractl("--simulate toaster device list");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("toaster"), std::string::npos);
}

TEST_F(IvractlTest, SaysSoWhenNoDeviceIsPresent) {
    sim::FakeSysfsTree tree;
    // Points the sysfs and device roots at an empty fake tree, so no device can be found.
    const std::string env = "IVRA_SYSFS_ROOT='" + tree.sysRoot() + "' IVRA_DEV_ROOT='" + tree.devRoot() + "'";
    const CliRun list = Ivractl("device list", env);
    EXPECT_EQ(list.status, 0);
    // Finding nothing is not an error for list (status 0), but info has no device to ask and exits
    // 1.
    EXPECT_EQ(list.out, "No supported device found (0 HID collections present, none of them served).\n");
    const CliRun info = Ivractl("device info", env);
    EXPECT_EQ(info.status, 1);
}

TEST_F(IvractlTest, WatchFollowsAScriptedUnplugAndReplugAndEndsOnSigterm) {
    // The script times are in milliseconds; event code 4097 is 0x1001, which is how it appears in
    // the expected output.
    const std::string file = WriteFile("watch.json", R"({"script": [
        {"atMs": 100, "do": "unplug"}, {"atMs": 250, "do": "plug"},
        {"atMs": 450, "do": "event", "code": 4097}]})");
    // --for-ms 800 ends the watch after the last scripted step at 450 ms, and it still prints
    // "stopped".
    const CliRun run = Ivractl("--simulate keyboard:" + file + " device watch --for-ms 800");
    ASSERT_EQ(run.status, 0) << run.err;
    // The search resumes at each match, so the expected lines must appear in this order, with any
    // other lines between them.
    size_t at = 0;
    for (const char* expected :
         {"shown    keyboard (selected)", "removed  slot 0 keyboard cable commands", "hidden   keyboard",
          "arrived  slot 0", "shown    keyboard", "event    keyboard 0x1001 (cable)", "stopped"}) {
        const size_t found = run.out.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " in\n" << run.out;
        at = found;
    }

    // SIGTERM once the watch has shown the keyboard: a signal sent while the
    // program is still starting would end it before it listens for one.
    const std::string termOut = dir_ + "/term.out";
    // Starts watch in the background and checks its output for "shown" up to 400 times, 50 ms
    // apart (20 s in all), then sends SIGTERM and waits, so the shell's status is the watch's own.
    const std::string termCommand = "'" + std::string(IVRACTL_PATH) + "' --simulate keyboard device watch >'" +
                                    termOut + "' 2>&1 </dev/null & p=$!; for i in $(seq 400); do grep -q shown '" +
                                    termOut + "' && break; sleep 0.05; done; kill -TERM $p; wait $p";
    // std::system returns a wait status, so it is decoded with WIFEXITED and WEXITSTATUS below.
    const int termRaw = std::system(termCommand.c_str());
    std::ifstream termIn(termOut);
    const std::string termText((std::istreambuf_iterator<char>(termIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(termRaw) && WEXITSTATUS(termRaw) == 0) << termText;
    EXPECT_NE(termText.find("stopped"), std::string::npos) << termText;

    // An unknown script action is a usage error (status 2), and the message names the JSON path of
    // the bad field.
    const CliRun bad =
        Ivractl("--simulate keyboard:" + WriteFile("bad.json", R"({"script": [{"atMs": 1, "do": "explode"}]})") +
                " device watch");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("script[0].do"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace ivra
