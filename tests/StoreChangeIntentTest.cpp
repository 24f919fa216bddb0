// A change of a list and its file cut short between its two writes is
// finished by the next change of the folder, from its record: what the
// list says decides, and the user is told once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProfileTestFolder.h"
#include "base/JsonHelpers.h"
#include "models/profile/FolderLock.h"
#include "models/profile/StoreChangeIntent.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;

// Two profile ids: the first goes into the profile list, and the second exists only as files.
constexpr const char* kListed = "2026_01_01_00_00_00_001";
constexpr const char* kUnlisted = "2026_01_01_00_00_00_002";

// The id is both the file's stem and its profileUUID field.
void WriteProfileFile(const ProfileTestFolder& folder, const std::string& id, const std::string& name) {
    Json::Value profile(Json::objectValue);
    profile["profilename"] = name;
    profile["profileUUID"] = id;
    ASSERT_TRUE(WriteJson(folder.Data() / (id + ".Json"), profile));
}

TEST(StoreChangeIntentTest, TheNextChangeFinishesWhatTheListSays) {
    struct Case {
        const char* what;
        StoreChange change;
        std::string file;
        bool listMissing;
        bool fileStays;
        std::string notice;  // a text the one notice holds; "" for none
    };
    // Each case records a change cut short for one file; the list then decides the outcome: a
    // listed file stays, an unlisted one is removed, and a renamed file takes the list's name
    // back.
    const std::vector<Case> cases = {
        {"a new profile never listed", StoreChange::kCreate, std::string(kUnlisted) + ".Json", false, false,
         "was never listed and was removed"},
        {"a new profile listed", StoreChange::kCreate, std::string(kListed) + ".Json", false, true, ""},
        {"a deleted profile gone from the list", StoreChange::kDelete, std::string(kUnlisted) + ".Json", false, false,
         "deletion was completed"},
        {"a deletion that never reached the list", StoreChange::kDelete, std::string(kListed) + ".Json", false, true,
         ""},
        {"a renamed profile", StoreChange::kRename, std::string(kListed) + ".Json", false, true,
         "is named \"listed\" again"},
        {"an imported macro never listed", StoreChange::kCreate, std::string(kUnlisted) + ".mac", false, false,
         "was never listed and was removed"},
        {"a profile list that is gone: the record waits", StoreChange::kCreate, std::string(kUnlisted) + ".Json", true,
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileTestFolder folder;
        // In the rename case the file holds a name the list disagrees with, so the repair has to
        // rewrite it to the listed name.
        WriteProfileFile(folder, kListed, c.change == StoreChange::kRename ? "renamed" : "listed");
        WriteProfileFile(folder, kUnlisted, "unlisted");
        // An unlisted macro file; no macro list is written, so nothing lists it.
        ASSERT_TRUE(WriteJson(folder.Data() / (std::string(kUnlisted) + ".mac"), Json::Value(Json::objectValue)));
        // Without the list the record cannot be decided, so it must stay for a later change.
        if (!c.listMissing) {
            Json::Value list(Json::objectValue);
            list["profilelist"][0]["profilename"] = "listed";
            list["profilelist"][0]["profileUUID"] = kListed;
            ASSERT_TRUE(WriteJson(folder.Data() / "ProfileList.ini", list));
        }
        // Leaves the record a change writes before its two writes, as if the process were killed
        // between them.
        ASSERT_TRUE(WriteStoreChangeIntent(folder.Data(), c.change, c.file));

        std::vector<std::string> notices;
        {
            // Taking the lock for a change is what finishes the pending record, and its notices
            // are read while the lock is held.
            FolderLock lock(folder.Data(), FolderLock::Purpose::kChange);
            ASSERT_TRUE(lock);
            notices = lock.TakeNotices();
        }
        EXPECT_EQ(std::filesystem::exists(folder.Data() / c.file), c.fileStays);
        ASSERT_EQ(notices.size(), c.notice.empty() ? 0u : 1u);
        if (!c.notice.empty()) {
            EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
        }
        // Macro and profile changes keep separate records, chosen here by the file's extension.
        const std::filesystem::path record =
            folder.Data() / (c.file.ends_with(".mac") ? kMacroChangeIntentFileName : kProfileChangeIntentFileName);
        // The record is removed once acted on and kept only when the list was missing.
        EXPECT_EQ(std::filesystem::exists(record), c.listMissing);
        // In every case the listed profile ends with the name from the list.
        EXPECT_EQ(ReadJson(folder.Data() / (std::string(kListed) + ".Json"))["profilename"], "listed");
        // Said once: the next change finds nothing more to do.
        FolderLock again(folder.Data(), FolderLock::Purpose::kChange);
        EXPECT_TRUE(again.TakeNotices().empty());
    }
}

}  // namespace
}  // namespace ivra
