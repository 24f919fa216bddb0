// ivractl update check against a service of the test's own: an update
// offered, none offered, the service unreachable, and no service set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "IvractlRunner.h"
#include "LocalHttpServer.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

using testing::CommandRun;
using testing::LocalHttpServer;

// Runs ivractl over the simulated keyboard, with its data, working folder and configuration kept
// in temporary folders.
class UpdateCommandTest : public ::testing::Test {
protected:
    // With the simulated keyboard (version 0x0100, selector entry 0, so the
    // table's first row) and the program's row ("AP", version 1.0 = V10).
    CommandRun Run(const std::string& args) {
        // no_proxy keeps requests to the local server off any proxy set in the environment.
        // XDG_CONFIG_HOME points the program's settings into the scratch folder, where StoreUrl
        // writes them.
        return testing::RunIvractl(
            "--simulate keyboard --data-dir '" + data_.Path().string() + "' " + args, scratch_.Path(),
            "IVRA_HOME='" IVRA_SOURCE_DIR "' no_proxy=127.0.0.1 XDG_CONFIG_HOME='" + config_.string() + "'");
    }
    void StoreUrl(const std::string& url) {
        // The settings file lives in a folder named after the program inside the configuration
        // root. UPDATEURL is the address the command uses when no --update-url is given.
        std::filesystem::create_directories(config_ / "Ivra Wireless Manager 1.0");
        std::ofstream(config_ / "Ivra Wireless Manager 1.0" / "settings.ini")
            << "[General]\nLANGUAGE=1\nUPDATEURL=" << url << "\n";
    }

    sim::TemporaryFolder data_;
    sim::TemporaryFolder scratch_;
    std::filesystem::path config_ = scratch_.Path() / "config";
};

TEST_F(UpdateCommandTest, ReportsAnOfferedUpdateAndItsPageFromTheStoredUrl) {
    LocalHttpServer server(LocalHttpServer::Response(
        R"({"path":"https://example.org/get","name":"AP","version_name":"V11","version":"11","device_id":0})"));
    StoreUrl(server.BaseUrl());
    const CommandRun run = Run("update check");
    EXPECT_EQ(run.status, 0) << run.err;
    // "11" is hexadecimal for the keyboard (less than 0x0100), decimal for
    // the program (more than 10).
    EXPECT_EQ(run.out, "Ivra Wireless Manager 1.0: V0100, no update (offered V11)\n"
                       "AP: V10, offered V11, update available: https://example.org/get\n");
    // One request per row: the keyboard's first, then the program's.
    const auto requests = server.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    // The keyboard's version 0x0100 is sent as the digits 100.
    EXPECT_NE(requests[0].find("&version=100"), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("app_key=NORVO_0_ALL_M40_QR2_QR3_1&version=10"), std::string::npos) << requests[1];

    // The same check with JSON output, and with the URL given on the command line instead of the
    // stored one.
    const CommandRun json = Run("--json update check --update-url " + server.BaseUrl());
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(R"("update":true)"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("downloadUrl":"https://example.org/get")"), std::string::npos) << json.out;
}

TEST_F(UpdateCommandTest, NoUpdateUnreachableAndUnconfigured) {
    {
        // The offered "10" is below the keyboard's 0x0100 and equal to the program's 10, so
        // neither row has an update.
        LocalHttpServer server(LocalHttpServer::Response(R"({"version":"10","version_name":"V10"})"));
        const CommandRun run = Run("update check --update-url " + server.BaseUrl());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out,
                  "Ivra Wireless Manager 1.0: V0100, no update (offered V10)\nAP: V10, no update (offered V10)\n");
    }
    uint16_t port = 0;
    {
        // A server created and destroyed at once yields a port it has just released, so nothing it
        // set up answers there.
        LocalHttpServer gone("");
        port = gone.Port();
    }
    const CommandRun unreachable =
        Run("update check --timeout-ms 2000 --update-url http://127.0.0.1:" + std::to_string(port) + "/api/");
    // Exit status 1 comes with the no-information message on stderr, while both rows still print
    // their current versions.
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.out, "Ivra Wireless Manager 1.0: V0100, the update service did not answer\n"
                               "AP: V10, the update service did not answer\n");
    EXPECT_NE(unreachable.err.find("no update information could be obtained"), std::string::npos) << unreachable.err;

    // This test stores no URL and passes none, so no service is configured and the command exits
    // with status 2.
    const CommandRun unconfigured = Run("update check");
    EXPECT_EQ(unconfigured.status, 2);
    EXPECT_NE(unconfigured.err.find("no update service is configured"), std::string::npos) << unconfigured.err;
    // Status 2 also follows an ftp URL and a zero timeout.
    EXPECT_EQ(Run("update check --update-url ftp://example.org/").status, 2);
    EXPECT_EQ(Run("update check --timeout-ms 0 --update-url http://127.0.0.1:1/").status, 2);
}

}  // namespace
}  // namespace ivra
