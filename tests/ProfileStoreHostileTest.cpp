// Profile lists and profile files written by someone else: broken, of the
// wrong types, with ids that try to leave the data folder. Nothing may crash,
// nothing the user made may be lost, and no file outside the folder is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProfileTestFolder.h"
#include "base/JsonHelpers.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;
using Names = std::vector<std::string>;

// Fixture for lists and profile files broken or crafted from outside. Each test writes the files
// straight into the data folder before loading a store.
class ProfileStoreHostileTest : public ::testing::Test {
protected:
    // Every store is built on the same data folder and defaults file, so a later store sees what
    // an earlier one wrote.
    ProfileStore MakeStore() const { return ProfileStore({folder.Data(), folder.Defaults()}); }
    std::filesystem::path ListFile() const { return folder.Data() / "ProfileList.ini"; }
    // Writes <id>.Json with the given name and id. A Marker equal to the name in the first Device
    // lets a test tell whose content a file holds.
    void WriteProfile(const std::string& id, const std::string& name) const {
        Json::Value value(Json::objectValue);
        value["profilename"] = name;
        value["profileUUID"] = id;
        value["Device"][0]["Marker"] = name;
        WriteJson(folder.Data() / (id + ".Json"), value);
    }
    // Counts the copies the store kept of an unreadable list. rfind with position 0 matches only
    // at the start, so it works as a prefix test.
    size_t KeptAside() const {
        size_t count = 0;
        for (const std::string& name : folder.Files()) {
            count += name.rfind("ProfileList.ini.unreadable-", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    ProfileTestFolder folder;
};

// Each broken list must be kept aside and rebuilt from the profile files. The rebuilt list is
// ordered by id: 001 "First", 002 "Second", then 003, whose blank name is replaced by its id. The
// file renamed away from its id and the torn file are left out.
TEST_F(ProfileStoreHostileTest, UnreadableListIsKeptAndRebuiltFromTheProfileFiles) {
    WriteProfile("2021_01_01_00_00_00_002", "Second");
    WriteProfile("2021_01_01_00_00_00_001", "First");
    WriteProfile("2021_01_01_00_00_00_003", "   ");
    WriteProfile("2021_01_01_00_00_00_004", "Wrong id");
    // After the rename the id inside the file no longer matches the file name, so the rebuild
    // skips it.
    std::filesystem::rename(folder.Data() / "2021_01_01_00_00_00_004.Json", folder.Data() / "renamed.Json");
    folder.WriteText(folder.Data() / "2021_01_01_00_00_00_005.Json", "{torn");

    // Five kinds of unreadable list, each of which must lead to the same rebuild.
    const std::string lists[] = {
        "{\"profilelist\": [ {\"profilename\": \"Fir",    // torn
        "[1, 2, 3]",                                      // not an object
        R"({"profilelist": {"profilename": "x"}})",       // list of the wrong type
        std::string(5000, '[') + std::string(5000, ']'),  // nested too deep
        std::string("\0\0\0", 3),
    };
    for (const std::string& text : lists) {
        folder.WriteText(ListFile(), text);
        // Each round must add exactly one kept copy, so a count taken before the load is compared
        // after it.
        const size_t keptBefore = KeptAside();
        ProfileStore store = MakeStore();
        ASSERT_TRUE(store.LoadProfileList()) << text.substr(0, 40);
        EXPECT_EQ(store.Names(), (Names{"First", "Second", "2021_01_01_00_00_00_003"})) << text.substr(0, 40);
        EXPECT_EQ(store.CurrentProfileId(), "2021_01_01_00_00_00_001");
        EXPECT_EQ(KeptAside(), keptBefore + 1);
        const std::vector<std::string> notices = store.TakeNotices();
        // Exactly two notices are expected, one for the kept copy and one for the rebuild.
        EXPECT_EQ(notices.size(), 2u);  // kept aside, rebuilt
        // The rebuilt selection must point at the file whose Marker is "First", the profile with
        // id 001.
        EXPECT_EQ(ReadJson(store.CurrentProfileFile())["Device"][0]["Marker"], "First");
    }
    // The torn profile is left byte for byte as it was; it is neither rewritten nor removed.
    EXPECT_EQ(readjsonFile(folder.Data() / "2021_01_01_00_00_00_005.Json"), "{torn");
}

// After a good load and add, the list is broken from outside. Every changing operation must then
// refuse, and neither the list text nor the set of files may change.
TEST_F(ProfileStoreHostileTest, NeverWritesThroughAListThatBrokeAfterLoading) {
    ProfileStore store = MakeStore();
    ASSERT_TRUE(store.LoadProfileList());
    ASSERT_TRUE(store.AddProfile());
    folder.WriteText(ListFile(), "{\"profilelist\": [");
    // A snapshot of the file names taken before any operation, so that an extra or a missing file
    // shows up in the check at the end.
    const auto files = folder.Files();
    const auto exported = folder.Root() / "e.json";
    EXPECT_FALSE(store.SelectProfile(1));
    EXPECT_FALSE(store.AddProfile());
    EXPECT_FALSE(store.CopyProfile());
    EXPECT_FALSE(store.DeleteProfile());
    EXPECT_FALSE(store.ResetProfile());
    EXPECT_FALSE(store.ExportProfile(exported));
    // Importing the store's own current file must also be refused while the list is broken.
    EXPECT_FALSE(store.ImportProfile(store.CurrentProfileFile()));
    EXPECT_EQ(store.RenameProfile("x"), RenameResult::kFailed);
    EXPECT_EQ(readjsonFile(ListFile()), "{\"profilelist\": [");
    EXPECT_EQ(folder.Files(), files);
}

// The list parses as JSON but holds numbers, arrays, objects, an empty string, an absolute path
// and a "../" id. Names that are not strings read as empty strings, every entry stays in the list,
// and only "good" yields a usable id.
TEST_F(ProfileStoreHostileTest, WrongTypesAndTraversalIdsInAParsedList) {
    // Files outside the data folder that hostile ids point at.
    const auto victim = folder.Root() / "victim.Json";
    // This file sits outside the data folder, where "../victim" plus ".Json" would point.
    folder.WriteText(victim, "{\"keep\": true}");
    WriteProfile("good", "Good");
    folder.WriteText(ListFile(), R"({
        "profilelist": [
            {"profilename": 5, "profileUUID": 7},
            {"profilename": 3, "profileUUID": "../victim"},
            {"profilename": "Good", "profileUUID": "good"},
            {"profilename": "Empty", "profileUUID": ""},
            {"profilename": ["x"], "profileUUID": {"a": 1}},
            {"profilename": "Abs", "profileUUID": "/tmp/x"}
        ],
        "profileselect": "2",
        "unknownKey": [1, 2]
    })");
    ProfileStore store = MakeStore();
    ASSERT_TRUE(store.LoadProfileList());
    EXPECT_EQ(store.Names(), (Names{"", "", "Good", "Empty", "", "Abs"}));
    EXPECT_EQ(store.CurrentIndex(), 0);  // "2" is not an integer
    // With the selected id a number, the store reports no current file at all.
    EXPECT_TRUE(store.CurrentProfileFile().empty());

    const auto exported = folder.Root() / "out.json";
    // Indexes 0, 1, 3, 4 and 5 are the hostile entries; 2 is "good". Each can be selected and
    // renamed, because those change only the list, but reset, copy and export refuse since no file
    // can be named.
    for (int i : {0, 1, 3, 4, 5}) {
        ASSERT_TRUE(store.SelectProfile(i));
        EXPECT_EQ(store.CurrentProfileId(), "") << i;
        EXPECT_FALSE(store.ResetProfile()) << i;
        EXPECT_FALSE(store.CopyProfile()) << i;
        EXPECT_FALSE(store.ExportProfile(exported)) << i;
        EXPECT_EQ(store.RenameProfile("Renamed" + std::to_string(i)), RenameResult::kDone);
    }
    ASSERT_TRUE(store.SelectProfile(1));
    // Deleting the "../victim" entry must leave the file outside the folder alone.
    ASSERT_TRUE(store.DeleteProfile());
    EXPECT_EQ(readjsonFile(victim), "{\"keep\": true}");
    EXPECT_FALSE(std::filesystem::exists(exported));
    // A key the store does not know survives the rewrites that the renames and the delete made.
    EXPECT_EQ(ReadJson(ListFile())["unknownKey"][1], 2);  // kept as it was
    ASSERT_TRUE(store.SelectProfile(1));
    // After the delete, "good" has moved from index 2 to index 1.
    EXPECT_EQ(store.CurrentProfileId(), "good");

    // Selections that cannot index a one-entry list: a negative number, one out of range, a
    // fraction, null, an object, and 2147483648, which is one more than the largest 32-bit int.
    // Each must give index 0.
    for (const char* select : {"-1", "99", "1.5", "null", "{}", "2147483648"}) {
        folder.WriteText(ListFile(), std::string(R"({"profilelist": [{"profilename": "Good", "profileUUID": "good"}],
                                                     "profileselect": )") +
                                         select + "}");
        // The raw text is captured so that the check after loading can prove that the load wrote
        // nothing.
        const std::string before = readjsonFile(ListFile());
        ProfileStore again = MakeStore();
        ASSERT_TRUE(again.LoadProfileList()) << select;
        EXPECT_EQ(again.CurrentIndex(), 0) << select;
        // Loading reads: the odd selection is left for the next change to fix.
        EXPECT_EQ(readjsonFile(ListFile()), before) << select;
    }
}

// Two entries share the id "same". Deleting the selected second entry must keep same.Json, because
// the first entry still uses it.
TEST_F(ProfileStoreHostileTest, SharedIdFromOlderVersionsKeepsItsFileUntilTheLastEntryGoes) {
    WriteProfile("same", "A");
    folder.WriteText(ListFile(), R"({"profilelist": [{"profilename": "A", "profileUUID": "same"},
                                                     {"profilename": "B", "profileUUID": "same"}],
                                     "profileselect": 1})");
    ProfileStore store = MakeStore();
    ASSERT_TRUE(store.LoadProfileList());
    ASSERT_TRUE(store.DeleteProfile());
    EXPECT_EQ(store.Names(), Names{"A"});
    EXPECT_TRUE(std::filesystem::exists(folder.Data() / "same.Json"));
    // New profiles never reuse an id in use.
    ASSERT_TRUE(store.CopyProfile());
    // The copy's id is read from the list file and must differ from the shared id.
    EXPECT_NE(ReadJson(ListFile())["profilelist"][1]["profileUUID"], "same");
}

}  // namespace
}  // namespace ivra
