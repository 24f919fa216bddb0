// ivractl device watch over a simulated keyboard behind its receiver: the
// receiver's own catalogue rows serve it, and its scripted link loss shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "IvractlRunner.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

TEST(SimulatedReceiverWatchTest, ShowsTheKeyboardThroughItsReceiverAndTheScriptedLinkLoss) {
    sim::TemporaryFolder folder("ivractl-receiver");
    const std::string file = folder.Path().string() + "/receiver.json";
    // The link goes down after the keyboard was synchronised (500 ms after
    // it arrived) and comes back after the program's link watch (2 s after
    // the synchronisation) found it down.
    std::ofstream(file) << R"({"link": [{"afterMs": 1000, "linked": false}, {"afterMs": 3400, "linked": true}]})";
    const testing::CommandRun run =
        testing::RunIvractl("--simulate keyboard-receiver:'" + file + "' device watch --for-ms 3700", folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    size_t at = 0;
    for (const char* expected :
         {"arrived  slot 4 keyboard receiver commands /sim/", "link     keyboard linked",
          "shown    keyboard (selected)", "synced   keyboard", "script   keyboard-receiver linkDown",
          "link     keyboard lost", "hidden   keyboard", "script   keyboard-receiver linkUp", "stopped"}) {
        const size_t found = run.out.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " in\n" << run.out;
        at = found;
    }
    EXPECT_EQ(run.out.find("arrived  slot 0"), std::string::npos) << "no cable keyboard was plugged in";
}

}  // namespace
}  // namespace ivra
