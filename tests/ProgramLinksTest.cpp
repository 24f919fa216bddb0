// Profiles linked to programs: how a list entry's link fields read (files of
// this and older versions, hand-edited ones), which names may be linked, and
// the store's link and unlink under its rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/value.h>

#include "ProfileTestFolder.h"
#include "base/JsonHelpers.h"
#include "models/profile/ProfileList.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

using Names = std::vector<std::string>;

// Builds a list root holding one entry named "Shooter" with entry 0 selected, and parses it
// through FromJson. A parse failure counts as a test failure, but the list is still returned so
// the caller's check runs as well.
ProfileList ListOfOneEntry(const Json::Value& isLink, const Json::Value& names) {
    Json::Value root(Json::objectValue);
    Json::Value entry(Json::objectValue);
    entry["profilename"] = "Shooter";
    entry["profileUUID"] = "{id}";
    // A null Json::Value leaves the key out entirely, which is how the case with no link fields is
    // built.
    if (!isLink.isNull()) entry["profileislink"] = isLink;
    if (!names.isNull()) entry["profilelinkmame"] = names;
    root["profilelist"].append(entry);
    root["profileselect"] = 0;
    ProfileList list;
    std::string error;
    // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(ProfileList::FromJson(root, list, error)) << error;
    return list;
}

// By the table, '|' splits the names. Each piece is trimmed of spaces and tabs, and blanks are
// dropped. A repeat differing only in case is dropped and the first spelling kept. Names with a
// control character or over 255 bytes are dropped. The flag must be the integer 1 and the names a
// string, otherwise nothing is linked. For example, " game.exe || \t|steam " splits into four
// pieces, " game.exe ", "", " \t" and "steam ", and only "game.exe" and "steam" survive.
TEST(ProgramLinksTest, LinkFieldsReadAsStoredOrNotAtAll) {
    const struct {
        const char* name;
        Json::Value isLink;
        Json::Value names;
        Names expected;
    } cases[] = {
        {"two names", 1, "game.exe|steam_app_570", {"game.exe", "steam_app_570"}},
        {"one name", 1, "Game.exe", {"Game.exe"}},
        {"blanks and spaces around names", 1, " game.exe || \t|steam ", {"game.exe", "steam"}},
        {"a repeat in another case", 1, "game.exe|GAME.EXE|x", {"game.exe", "x"}},
        {"a name with a control character", 1, "ok|bad\x01name", {"ok"}},
        {"a name over 255 bytes", 1, std::string(256, 'a') + "|ok", {"ok"}},
        {"a name of 255 bytes", 1, std::string(255, 'a'), {std::string(255, 'a')}},
        {"an older file: a name kept with the link off", 0, "game.exe", {}},
        {"an older file: no link fields", Json::Value(), Json::Value(), {}},
        {"link on without a name", 1, "", {}},
        {"link flag as text", "1", "game.exe", {}},
        {"link flag as a boolean", true, "game.exe", {}},
        {"link flag of another value", 2, "game.exe", {}},
        {"names as a number", 1, 5, {}},
        {"names as an array", 1, Json::Value(Json::arrayValue), {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags any failure inside the loop with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListOfOneEntry(c.isLink, c.names).LinkedProgramsAt(0), c.expected);
    }
    // An index past the end, 7 in a one-entry list, reads as no links rather than failing.
    EXPECT_TRUE(ListOfOneEntry(1, "a").LinkedProgramsAt(7).empty()) << "no such entry";
}

// ProgramNameProblem returns an empty string for a name that may be linked and a reason otherwise.
// Going by the cases, a name is refused when it is blank, holds '|', holds a control character
// (newline, escape) or exceeds 255 bytes. A stray 0xff byte is also refused, while multibyte
// Japanese text passes.
TEST(ProgramLinksTest, ProgramNameRules) {
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"game.exe", true},
        {"Steam App 570", true},
        {"日本語.exe", true},
        {std::string(255, 'x'), true},
        {"", false},
        {"  \t", false},
        {"a|b", false},
        {"line\nbreak", false},
        {"\x1b[31mred", false},
        {"bad\xff", false},
        {std::string(256, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileList::ProgramNameProblem(c.name).empty(), c.valid);
    }
}

// LoadProfileList followed by two AddProfile calls leaves three profiles, so every links table in
// these tests has three entries at the start.
class ProgramLinksStoreTest : public ::testing::Test {
protected:
    ProgramLinksStoreTest() {
        EXPECT_TRUE(store_.LoadProfileList());
        EXPECT_TRUE(store_.AddProfile());
        EXPECT_TRUE(store_.AddProfile());
    }
    // The links as a fresh load of the file reads them, per profile.
    std::vector<Names> LinksInFile() const {
        // A second store on the same folders rereads the file from disk, so the checks cover what
        // was written and not store_'s memory.
        ProfileStore fresh({folder_.Data(), folder_.Defaults()});
        EXPECT_TRUE(fresh.LoadProfileList());
        std::vector<Names> links;
        for (size_t i = 0; i < fresh.ListRoot().Count(); ++i) links.push_back(fresh.ListRoot().LinkedProgramsAt(i));
        return links;
    }
    // Every entry keeps the types older versions read: an integer flag, 1
    // exactly when there are names, and a text.
    void ExpectReadableByOlderVersions() const {
        // Reads the raw JSON, bypassing ProfileList, so the stored types themselves are checked.
        const Json::Value list = ReadJson(folder_.Data() / ProfileStore::kListFileName);
        for (const Json::Value& entry : list["profilelist"]) {
            ASSERT_TRUE(entry["profileislink"].isInt());
            ASSERT_TRUE(entry["profilelinkmame"].isString());
            // The flag is 1 exactly when the text is non-empty, and 0 otherwise.
            EXPECT_EQ(entry["profileislink"].asInt(), entry["profilelinkmame"].asString().empty() ? 0 : 1);
        }
    }

    // folder_ is declared before store_ so it is constructed first, since store_'s initializer
    // reads its paths.
    testing::ProfileTestFolder folder_;
    ProfileStore store_{{folder_.Data(), folder_.Defaults()}};
};

// The steps share one store, each starting from the state the previous step left. Profiles appear
// one-based in reasons: index 3 reads "number 4", index -1 reads "number 0", and a taken name
// cites the holder, "profile1" for index 0. An empty program in an unlink removes all of that
// profile's names, and a second such unlink fails.
TEST_F(ProgramLinksStoreTest, LinkAndUnlinkFollowTheRules) {
    enum class Op { kLink, kUnlink };
    const struct {
        const char* name;
        Op op;
        int index;
        std::string program;
        bool done;
        std::string inReason;
        std::vector<Names> links;  // after the step
    } steps[] = {
        {"link", Op::kLink, 0, "game.exe", true, "", {{"game.exe"}, {}, {}}},
        {"the same link in another case", Op::kLink, 0, "GAME.EXE", true, "", {{"game.exe"}, {}, {}}},
        {"one program, two profiles", Op::kLink, 1, "Game.exe", false, "\"profile1\"", {{"game.exe"}, {}, {}}},
        {"the separator", Op::kLink, 1, "a|b", false, "|", {{"game.exe"}, {}, {}}},
        {"a blank name", Op::kLink, 1, " ", false, "empty", {{"game.exe"}, {}, {}}},
        {"no such profile", Op::kLink, 3, "x", false, "number 4", {{"game.exe"}, {}, {}}},
        {"a second profile", Op::kLink, 1, "steam_app_570", true, "", {{"game.exe"}, {"steam_app_570"}, {}}},
        {"a second name", Op::kLink, 1, "other", true, "", {{"game.exe"}, {"steam_app_570", "other"}, {}}},
        {"unlink one in another case", Op::kUnlink, 1, "STEAM_APP_570", true, "", {{"game.exe"}, {"other"}, {}}},
        {"unlink a name not linked", Op::kUnlink, 1, "game.exe", false, "not linked", {{"game.exe"}, {"other"}, {}}},
        {"unlink on no such profile", Op::kUnlink, -1, "", false, "number 0", {{"game.exe"}, {"other"}, {}}},
        {"unlink all", Op::kUnlink, 0, "", true, "", {{}, {"other"}, {}}},
        {"unlink all again", Op::kUnlink, 0, "", false, "any program", {{}, {"other"}, {}}},
        {"the freed name elsewhere", Op::kLink, 2, "game.exe", true, "", {{}, {"other"}, {"game.exe"}}},
        {"spaces around a name taken elsewhere",
         Op::kLink,
         1,
         " Game.exe\t",
         false,
         "\"profile3\"",
         {{}, {"other"}, {"game.exe"}}},
        {"a name stored without its spaces",
         Op::kLink,
         0,
         "  spaced name ",
         true,
         "",
         {{"spaced name"}, {"other"}, {"game.exe"}}},
        {"unlink with spaces around", Op::kUnlink, 0, " SPACED NAME", true, "", {{}, {"other"}, {"game.exe"}}},
        {"unlink a blank name", Op::kUnlink, 1, " ", false, "empty", {{}, {"other"}, {"game.exe"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The same index and name go to LinkProgram or UnlinkProgram, as the step's op chooses.
        const ProfileStoreResult result = step.op == Op::kLink ? store_.LinkProgram(step.index, step.program)
                                                               : store_.UnlinkProgram(step.index, step.program);
        // The reason is streamed so a failing step shows what the store said.
        EXPECT_EQ(result.done, step.done) << result.reason;
        EXPECT_NE(result.reason.find(step.inReason), std::string::npos) << result.reason;
        // The file is compared after failed steps too, so a refusal must leave the stored links
        // unchanged.
        EXPECT_EQ(LinksInFile(), step.links);
        ExpectReadableByOlderVersions();
    }
}

// The other operations keep the links of the entries they do not remove,
// and a copy never takes its original's links (a program would choose two
// profiles).
TEST_F(ProgramLinksStoreTest, OtherOperationsKeepLinksAndCopiesTakeNone) {
    // Starting from [A, B, C], with game.exe linked on A and editor on C, A is renamed and copied,
    // a profile is added, and index 1 is deleted. The expected four entries are consistent with
    // both the copy and the new profile being appended, then B removed: [A{game.exe}, C{editor},
    // copy{}, new{}].
    ASSERT_TRUE(store_.LinkProgram(0, "game.exe"));
    ASSERT_TRUE(store_.LinkProgram(2, "editor"));
    ASSERT_TRUE(store_.SelectProfile(0));
    // RenameProfile acts on the selected profile, 0 here, and reports a RenameResult rather than a
    // bool.
    EXPECT_EQ(store_.RenameProfile("Shooter"), RenameResult::kDone);
    ASSERT_TRUE(store_.CopyProfile());
    ASSERT_TRUE(store_.AddProfile());
    ASSERT_TRUE(store_.SelectProfile(1));
    ASSERT_TRUE(store_.DeleteProfile());
    EXPECT_EQ(LinksInFile(), (std::vector<Names>{{"game.exe"}, {"editor"}, {}, {}}));
    EXPECT_EQ(store_.ListRoot().NameAt(0), "Shooter");
    ExpectReadableByOlderVersions();
}

// An unreadable list is moved aside and rebuilt from the profile files: the
// links it held are gone, and the rebuilt list is one older versions read
// and links can be made in again.
TEST_F(ProgramLinksStoreTest, ARebuiltListIsReadableAndTakesLinksAgain) {
    ASSERT_TRUE(store_.LinkProgram(0, "game.exe"));
    // Overwrites the list file with text that does not parse as JSON.
    folder_.WriteText(folder_.Data() / ProfileStore::kListFileName, "{ not json");
    ProfileStore again({folder_.Data(), folder_.Defaults()});
    ASSERT_TRUE(again.LoadProfileList());
    ExpectReadableByOlderVersions();
    EXPECT_EQ(LinksInFile(), (std::vector<Names>{{}, {}, {}}));
    // game.exe was linked to profile 0 before the file was overwritten. Linking it to profile 1
    // succeeds because the rebuilt list holds no links.
    EXPECT_TRUE(again.LinkProgram(1, "game.exe"));
    EXPECT_EQ(LinksInFile(), (std::vector<Names>{{}, {"game.exe"}, {}}));
}

}  // namespace
}  // namespace ivra
