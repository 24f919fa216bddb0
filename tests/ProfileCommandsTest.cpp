// ivractl profile, end to end over a temporary data root.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "IvractlRunner.h"
#include "ProfileTestFolder.h"
#include "base/JsonHelpers.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;

using testing::CommandRun;

// Fixture that gives each test its own ProfileTestFolder, so every ivractl run in a test works on
// a fresh data root that no other test shares.
class ProfileCommandsTest : public ::testing::Test {
protected:
    CommandRun Ivractl(const std::string& args) const {
        // Each command gets --data-dir set to "data" under the folder root, in single quotes so
        // that the shell keeps the path as one word. The folder root is also passed to RunIvractl.
        return testing::RunIvractl("--data-dir '" + (folder.Root() / "data").string() + "' " + args, folder.Root());
    }

    ProfileTestFolder folder;
};

// The steps run in order on one data root, and each checks the exit status and stdout. Status 1
// marks a refused operation, and status 2 marks bad usage (a non-number index, an unknown verb, an
// extra argument). The export before any add fails because listing created no profile. Renaming to
// 'my work' is refused because the name differs from "My Work" only in case. After the delete, the
// next profile becomes number 1 and is selected.
TEST_F(ProfileCommandsTest, VerbsPrintTheResultingList) {
    const auto exported = (folder.Root() / "exported.json").string();
    const std::vector<testing::IvractlStep> steps = {
        // Listing a kind that was never used makes no folder and no profile.
        {"profile list", 0, ""},
        {"profile export '" + exported + "'", 1, ""},
        {"profile add", 0, "  1  profile1\n* 2  profile2\n"},
        {"profile rename 'My Work'", 0, "  1  profile1\n* 2  My Work\n"},
        {"profile copy", 0, "  1  profile1\n* 2  My Work\n  3  My Work copy\n"},
        {"profile select 1", 0, "* 1  profile1\n  2  My Work\n  3  My Work copy\n"},
        {"profile rename 'my work'", 1, ""},
        {"profile rename '  '", 1, ""},
        {"profile select 4", 1, ""},
        {"profile export '" + exported + "'", 0, "* 1  profile1\n  2  My Work\n  3  My Work copy\n"},
        {"profile import '" + exported + "'", 0, "* 1  profile1\n  2  My Work\n  3  My Work copy\n  4  profile1(1)\n"},
        {"profile import /dev/null", 1, ""},
        {"profile delete", 0, "* 1  My Work\n  2  My Work copy\n  3  profile1(1)\n"},
        {"profile reset", 0, "* 1  My Work\n  2  My Work copy\n  3  profile1(1)\n"},
        {"--kind mouse profile list", 0, ""},
        {"--kind mouse profile reset", 0, "* 1  profile1\n"},
        {"profile select x", 2, ""},
        {"profile frobnicate", 2, ""},
        {"profile add extra", 2, ""},
    };
    // Each step's arguments go through Ivractl, so every step shares the same data root.
    testing::RunIvractlSteps(steps, [this](const std::string& args) { return Ivractl(args); });
    // The mouse folder exists only because the mouse reset made profile1 there. The mouse list
    // step before it printed nothing.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Root() / "data" / "mouse"));

    // The JSON form must agree with the text list: the default kind is keyboard, three profiles
    // remain, and only the first is selected.
    const CommandRun json = Ivractl("--json profile list");
    ASSERT_EQ(json.status, 0);
    const Json::Value root = ParseJson(json.out);
    EXPECT_EQ(root["kind"], "keyboard");
    ASSERT_EQ(root["profiles"].size(), 3u);
    EXPECT_EQ(root["profiles"][0]["name"], "My Work");
    EXPECT_EQ(root["profiles"][0]["selected"], true);
    EXPECT_EQ(root["profiles"][1]["selected"], false);
}

// The list is truncated in the middle of its array after an add. The list command still succeeds,
// stderr says where the broken file was kept, and the two profiles come back with the first one
// selected.
TEST_F(ProfileCommandsTest, BrokenListIsReportedAndKept) {
    ASSERT_EQ(Ivractl("profile add").status, 0);
    const auto list = folder.Root() / "data" / "keyboard" / "ProfileList.ini";
    folder.WriteText(list, "{\"profilelist\": [");
    const CommandRun run = Ivractl("profile list");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("kept as"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "* 1  profile1\n  2  profile2\n");
}

// Program names match without regard to case: "game.EXE" clashes with Game.exe on profile 2, and
// "GAME.EXE" unlinks Game.exe. A name can be linked to only one profile. The printf step puts an
// escape byte into the name, which must be refused.
TEST_F(ProfileCommandsTest, LinkAndUnlinkShowInTheList) {
    const std::vector<testing::IvractlStep> steps = {
        {"profile add", 0, "  1  profile1\n* 2  profile2\n"},
        {"profile link 2 Game.exe", 0, "  1  profile1\n* 2  profile2  [Game.exe]\n"},
        {"profile link 2 steam_app_570", 0, "  1  profile1\n* 2  profile2  [Game.exe, steam_app_570]\n"},
        {"profile link 1 game.EXE", 1, "", "already linked to the profile \"profile2\""},
        {"profile link 1 'a|b'", 1, "", "cannot hold"},
        {"profile link 3 x", 1, "", "no profile number 3"},
        {"profile link 1 \"$(printf 'evil\\033[31m')\"", 1, "", "control characters"},
        {"profile unlink 2 GAME.EXE", 0, "  1  profile1\n* 2  profile2  [steam_app_570]\n"},
        {"profile unlink 1", 1, "", "not linked to any program"},
        {"profile link 1 editor", 0, "  1  profile1  [editor]\n* 2  profile2  [steam_app_570]\n"},
        {"profile unlink 2", 0, "  1  profile1  [editor]\n* 2  profile2\n"},
        {"profile link 1", 2, ""},
        {"profile link x game", 2, ""},
        {"profile unlink", 2, ""},
        {"profile unlink 1 a b", 2, ""},
        {"profile follow --for-ms x", 2, ""},
        {"profile follow --now", 2, ""},
    };
    // Each failing step also checks that its stderr holds the given text.
    testing::RunIvractlSteps(steps, [this](const std::string& args) { return Ivractl(args); });

    const CommandRun json = Ivractl("--json profile list");
    ASSERT_EQ(json.status, 0);
    const Json::Value root = ParseJson(json.out);
    ASSERT_EQ(root["profiles"].size(), 2u);
    EXPECT_EQ(root["profiles"][0]["programs"].size(), 1u);
    EXPECT_EQ(root["profiles"][0]["programs"][0], "editor");
    // A profile with no links still reports an empty "programs" array rather than leaving the key
    // out.
    EXPECT_TRUE(root["profiles"][1]["programs"].isArray());
    EXPECT_EQ(root["profiles"][1]["programs"].size(), 0u);
}

// profile follow without a display: a link made while it runs is taken
// up, the scan sees the linked program of our own run and end, the
// simulated keyboard's profile follows, each switch is printed, and SIGTERM
// ends it.
TEST_F(ProfileCommandsTest, FollowPrintsEachSwitchUntilStopped) {
    // Only this data root is handed to the follow process below.
    const std::string dataRoot = (folder.Root() / "data").string();
    // The pid in the name keeps the scan from matching a copy started by another test run at the
    // same time.
    const std::string game = "ivra-game-" + std::to_string(::getpid()) + "-cli";
    const std::filesystem::path gamePath = folder.Root() / game;
    // A copy of /bin/sleep under that name gives a real process with a known name that lasts as
    // long as it is told.
    std::filesystem::copy_file("/bin/sleep", gamePath);
    // The copy needs owner execute permission before ChildProgram can start it.
    std::filesystem::permissions(gamePath, std::filesystem::perms::owner_all);
    // Two profiles with profile 1 selected give follow a profile to switch away from and then back
    // to.
    ASSERT_EQ(Ivractl("profile add").status, 0);
    ASSERT_EQ(Ivractl("profile select 1").status, 0);

    // Removing DISPLAY and WAYLAND_DISPLAY through env makes follow run without a display. --scan
    // makes it look at running programs.
    testing::ChildProgram follow({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", IVRACTL_PATH, "--simulate",
                                  "keyboard", "--data-dir", dataRoot, "profile", "follow", "--scan"});
    // The first line must come before the link exists; it states the scan interval.
    EXPECT_EQ(follow.ReadLine(), "a look at the running programs every 2 s while a profile is linked");
    {
        // Linked while follow runs: it reads the list again and looks.
        testing::ChildProgram running({gamePath.string(), "60"});
        // The link is made only after follow has started, so the next line proves that follow
        // reread the list.
        ASSERT_EQ(Ivractl("profile link 2 " + game).status, 0);
        EXPECT_EQ(follow.ReadLine(), "keyboard: profile 2 \"profile2\" for " + game);
    }
    // Once the block ends the sleeping copy, follow goes back to profile 1 and names the program
    // that left.
    EXPECT_EQ(follow.ReadLine(), "keyboard: profile 1 \"profile1\" again (" + game + " left)");
    // Stopping with SIGTERM is expected to give exit status 0.
    EXPECT_EQ(follow.Stop(SIGTERM), 0);
    // The link outlives follow, and the selection is back on profile 1.
    EXPECT_EQ(Ivractl("profile list").out, "* 1  profile1\n  2  profile2  [" + game + "]\n");
}

}  // namespace
}  // namespace ivra
