// ivractl processes killed at random moments while they add, copy, rename,
// import and delete profiles and import, delete and edit macros: after the
// next change of the folder, the lists and the files agree again (nothing
// orphaned, nothing listed without its file, no name differing).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "IvractlProcess.h"
#include "IvractlRunner.h"
#include "ProfileTestFolder.h"
#include "StoreAgreement.h"
#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"

namespace ivra {
namespace {

using testing::BackgroundShell;
using testing::ProfileTestFolder;

TEST(StoreKillTest, AfterKillsTheNextChangeMakesListsAndFilesAgree) {
    ProfileTestFolder folder;
    const std::string ivractl = testing::IvractlCommand(folder.Root());
    const auto run = [&](const std::string& args) {
        return testing::RunIvractl("--data-dir '" + folder.Root().string() + "' " + args, folder.Root(),
                                   "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    };
    const std::filesystem::path profileImport = folder.Root() / "import.json";
    Json::Value profile = ReadJson(IVRA_SOURCE_DIR "/DefaultData/keyboard.Json");
    profile["profilename"] = "imported";
    ASSERT_TRUE(WriteJson(profileImport, profile));
    const std::filesystem::path macroImport = folder.Root() / "import.mac";
    ASSERT_TRUE(WriteFileAtomically(macroImport, R"({"Events": [{"Type": 10, "Button": 4, "Action": "down"}]})"));
    ASSERT_EQ(run("profile list").status, 0);
    ASSERT_EQ(run("macro add").status, 0);

    // One pass adds as many profiles and macros as it deletes.
    const std::string pass = ivractl + " profile add; " + ivractl + " profile copy; " + ivractl +
                             " profile rename \"r$i\"; " + ivractl + " profile import '" + profileImport.string() +
                             "'; " + ivractl + " profile delete; " + ivractl + " profile delete; " + ivractl +
                             " profile delete; " + ivractl + " macro import '" + macroImport.string() + "'; " +
                             ivractl + " macro import '" + macroImport.string() + "'; " + ivractl +
                             " macro event add 0 10 4 down 5; " + ivractl + " macro event delete 0 0; " + ivractl +
                             " macro delete 1; " + ivractl + " macro delete 1; ";
    const std::string loop = "i=0; while :; do i=$((i+1)); " + pass + "done";

    constexpr int kKills = 30;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMs(20, 400);
    std::set<std::string> orphans;
    int disagreements = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        {
            BackgroundShell shell(loop, folder.Root() / "loop.out", folder.Root() / "loop.err");
            ASSERT_TRUE(shell.Started());
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
            shell.Kill();
        }
        // One further change; it finds and finishes what the kill left.
        ASSERT_EQ(run("profile select 1").status, 0) << kill;
        const testing::StoreAgreement agreement = testing::CheckStoreAgreement(folder.Data());
        orphans.insert(agreement.orphans.begin(), agreement.orphans.end());
        disagreements += agreement.Agrees() ? 0 : 1;
        EXPECT_TRUE(agreement.Agrees()) << "after kill " << kill << ":\n" << agreement.Describe();
    }
    int orphanProfiles = 0;
    for (const std::string& name : orphans) orphanProfiles += name.ends_with(".Json") ? 1 : 0;
    std::printf("after %d kills: %d profile files and %d macro files not listed, %d checks disagreed\n", kKills,
                orphanProfiles, static_cast<int>(orphans.size()) - orphanProfiles, disagreements);
}

}  // namespace
}  // namespace ivra
