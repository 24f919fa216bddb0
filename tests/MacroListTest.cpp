// The macro list of a device kind: naming and identity rules, the limits,
// events saved and loaded, import and export with hostile files, and the
// key fix-up across every profile when a macro is deleted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "ProfileTestFolder.h"
#include "models/profile/MacroKeyFixUp.h"
#include "models/profile/MacroList.h"
#include "base/JsonHelpers.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;

// Each test gets a fresh folder. macros is declared after folder, so folder.Data() is ready when
// the list is constructed.
class MacroListTest : public ::testing::Test {
protected:
    std::filesystem::path Config() const { return folder.Data() / "macro.config"; }

    // A "macro.config" with these names; ids "id_0", "id_1", ...
    void WriteList(const std::vector<std::string>& names) const {
        // Only the list is written, not any .mac file, so these entries start with no saved
        // events.
        Json::Value root(Json::objectValue);
        root["MacroInfo"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < names.size(); ++i) {
            Json::Value entry(Json::objectValue);
            entry["MacroName"] = names[i];
            entry["Guid"] = "id_" + std::to_string(i);
            root["MacroInfo"].append(entry);
        }
        // An ASSERT inside a void helper returns only from the helper. The calling test then
        // continues past a failed write.
        ASSERT_TRUE(WriteJson(Config(), root));
    }

    std::string Bytes(const std::filesystem::path& path) const { return readjsonFile(path); }

    ProfileTestFolder folder;
    MacroList macros{folder.Data()};
};

// Add takes the smallest n from 1 up for which "macro_n" is not already a name, ignoring case.
// "macro_01" and "macro_1 " differ from "macro_1" as strings, so macro_1 is still free.
TEST_F(MacroListTest, NewMacrosTakeTheFirstFreeNumberComparedWithoutCase) {
    struct Case {
        std::vector<std::string> names;
        std::string added;
    };
    const Case cases[] = {
        {{}, "macro_1"},
        {{"macro_1", "MACRO_3"}, "macro_2"},
        {{"Macro_1", "macro_2"}, "macro_3"},
        {{"macro_01", "macro_1 "}, "macro_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        // The same MacroList is loaded again for each case, so Load must replace whatever the
        // previous case left.
        WriteList(c.names);
        ASSERT_TRUE(macros.Load());
        const MacroListResult added = macros.Add();
        ASSERT_TRUE(added) << added.reason;
        EXPECT_EQ(added.name, c.added);
        // The new entry is appended, so its index equals the old count.
        EXPECT_EQ(added.index, static_cast<int>(c.names.size()));
        // A second list read from disk shows that Add saved the list file itself.
        MacroList reread(folder.Data());
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.Names().back(), c.added);
        EXPECT_FALSE(std::filesystem::exists(reread.MacroFile(reread.Count() - 1)));  // no file until saved
    }
}

// Every Add succeeded, so ids.size() - 1 is the entry's position. Each file name is the entry's id
// plus ".mac" in the data folder.
TEST_F(MacroListTest, IdsAreUniqueAndNameSafeFiles) {
    ASSERT_TRUE(macros.Load());
    std::set<std::string> ids;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(macros.Add());
    for (const MacroEntry& entry : macros.Entries()) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_EQ(macros.MacroFile(ids.size() - 1), folder.Data() / (entry.id + ".mac"));
    }
}

// Fifty entries is the limit. Add and Import both report kFull, and the list bytes, the existing
// macro file and the folder listing are all unchanged.
TEST_F(MacroListTest, FiftyMacrosRefuseAddAndImportWithoutTouchingAnyFile) {
    WriteList(std::vector<std::string>(50, "m"));
    const std::string listBefore = Bytes(Config());
    ASSERT_TRUE(WriteFileAtomically(folder.Data() / "id_0.mac", R"({"Events": []})"));
    const auto importable = folder.Root() / "import.mac";
    ASSERT_TRUE(WriteFileAtomically(importable, R"({"Events": [{"Type": 10, "Button": 4}]})"));
    const auto filesBefore = folder.Files();

    ASSERT_TRUE(macros.Load());
    EXPECT_EQ(macros.Add().status, MacroListStatus::kFull);
    EXPECT_EQ(macros.Import(importable).status, MacroListStatus::kFull);
    EXPECT_EQ(Bytes(Config()), listBefore);
    EXPECT_EQ(Bytes(folder.Data() / "id_0.mac"), R"({"Events": []})");
    EXPECT_EQ(folder.Files(), filesBefore);
}

// A new name is compared with every name, its own included, ignoring case. So "MACRO_1" is refused
// for entry 0. Index 2 is out of range for two entries. Only the last case saves, as the reread
// list shows.
TEST_F(MacroListTest, RenameMustDifferFromEveryNameIncludingItsOwn) {
    WriteList({"macro_1", "macro_2"});
    ASSERT_TRUE(macros.Load());
    struct Case {
        std::size_t index;
        std::string name;
        MacroListStatus status;
    };
    const Case cases[] = {
        {0, "MACRO_1", MacroListStatus::kNameTaken},
        {0, "Macro_2", MacroListStatus::kNameTaken},
        {0, "", MacroListStatus::kNameBlank},
        {0, " \t", MacroListStatus::kNameBlank},
        {2, "elsewhere", MacroListStatus::kNoSuchMacro},
        {1, "Sprint \xC3\xBC", MacroListStatus::kDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(macros.Rename(c.index, c.name).status, c.status);
    }
    MacroList reread(folder.Data());
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.Names(), (std::vector<std::string>{"macro_1", "Sprint \xC3\xBC"}));
}

// Delay 65535 is the largest value tested. The file stores it as the string "65535" next to
// Version 64.
TEST_F(MacroListTest, SavedEventsLoadBackAndTheFileHasTheMacroFormat) {
    WriteList({"macro_1"});
    ASSERT_TRUE(macros.Load());
    const std::vector<MacroEvent> events = {
        {macro_event_type::kKey, 4, kActionDown, 300},
        {macro_event_type::kKey, 4, kActionUp, 65535},
        {macro_event_type::kMouseButton, 1, "Down", 0},
    };
    ASSERT_TRUE(macros.SaveEvents(0, events));
    const MacroFileRead read = macros.LoadEvents(0);
    ASSERT_EQ(read.state, JsonFileState::kParsed);
    EXPECT_EQ(read.content.events, events);
    // Name and id in the loaded content come from the list entry, here "macro_1" and "id_0".
    EXPECT_EQ(read.content.name, "macro_1");
    EXPECT_EQ(read.content.id, "id_0");
    const Json::Value file = ReadJson(folder.Data() / "id_0.mac");
    EXPECT_EQ(file["Version"], Json::Value(64));
    EXPECT_EQ(file["Events"][1]["Delay"], Json::Value("65535"));

    // One event over kMaxMacroEvents is refused, and the previously saved events are left intact.
    EXPECT_EQ(macros.SaveEvents(0, std::vector<MacroEvent>(kMaxMacroEvents + 1)).status,
              MacroListStatus::kTooManyEvents);
    EXPECT_EQ(macros.LoadEvents(0).content.events, events);
}

// The file's own MacroName and Guid are not used. The import is named by the Add rule and gets the
// copied bytes unchanged.
TEST_F(MacroListTest, ImportCopiesACheckedFileAndExportCopiesItBack) {
    WriteList({"macro_1"});
    ASSERT_TRUE(macros.Load());
    const std::string text = R"({"MacroName": "theirs", "Guid": "x", "Events": [{"Type": 10, "Button": 4,
        "Action": "down", "Delay": "300"}], "Version": 64})";
    const auto source = folder.Root() / "theirs.mac";
    ASSERT_TRUE(WriteFileAtomically(source, text));

    const MacroListResult imported = macros.Import(source);
    ASSERT_TRUE(imported) << imported.reason;
    EXPECT_EQ(imported.name, "macro_2");
    EXPECT_EQ(Bytes(macros.MacroFile(1)), text);  // byte for byte
    EXPECT_EQ(macros.LoadEvents(1).content.events.size(), 1u);

    const auto exported = folder.Root() / "exported.mac";
    ASSERT_TRUE(macros.Export(1, exported));
    EXPECT_EQ(Bytes(exported), text);
    // Entry 0 has no file yet. The refusal leaves the earlier exported file untouched.
    EXPECT_EQ(macros.Export(0, exported).status, MacroListStatus::kNoFile);  // nothing saved yet
    EXPECT_EQ(Bytes(exported), text);
    EXPECT_EQ(macros.Export(2, exported).status, MacroListStatus::kNoSuchMacro);
}

// Each text breaks a different rule: empty, malformed, a non-object root, no Events, Events not an
// array, non-object events, 200 levels of nesting, too many events, and a file over the size
// limit.
TEST_F(MacroListTest, HostileImportFilesAreRefusedBeforeAnythingChanges) {
    WriteList({"macro_1"});
    const std::string listBefore = Bytes(Config());
    const auto file = folder.Root() / "hostile.mac";
    const std::string tooManyEvents = [] {
        std::string text = R"({"Events": [)";
        // i runs from 0 to kMaxMacroEvents inclusive, which gives one more empty event than
        // allowed.
        for (std::size_t i = 0; i <= kMaxMacroEvents; ++i) text += (i ? ",{}" : "{}");
        return text + "]}";
    }();
    const std::string cases[] = {
        "",
        "{broken",
        "[]",
        "{}",
        R"({"Events": {}})",
        R"({"Events": "x"})",
        R"({"Events": [1]})",
        R"({"Events": [{}, null]})",
        std::string(200, '[') + std::string(200, ']'),
        tooManyEvents,
        R"({"Events": [])" + std::string(kMaxMacroFileBytes, ' ') + "]}",
    };
    ASSERT_TRUE(macros.Load());
    const auto filesBefore = folder.Files();
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        ASSERT_TRUE(WriteFileAtomically(file, text));
        EXPECT_EQ(macros.Import(file).status, MacroListStatus::kBadFile);
    }
    EXPECT_EQ(macros.Import(folder.Root() / "missing.mac").status, MacroListStatus::kBadFile);
    EXPECT_EQ(macros.Import(folder.Root()).status, MacroListStatus::kBadFile);  // a folder
    EXPECT_EQ(macros.Import("/dev/null").status, MacroListStatus::kBadFile);
    const auto fifo = folder.Root() / "fifo";
    // Opening a FIFO for reading with no writer blocks. This case can only finish if Import
    // refuses the FIFO without a blocking read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(macros.Import(fifo).status, MacroListStatus::kBadFile);
    EXPECT_EQ(Bytes(Config()), listBefore);
    EXPECT_EQ(folder.Files(), filesBefore);
}

// Ids that contain a slash, equal "..", or are empty give no file path. The non-object element
// still counts as an entry, so Count is 6.
TEST_F(MacroListTest, IdsThatCouldLeaveTheFolderAreNeverUsedAsPaths) {
    Json::Value root(Json::objectValue);
    for (const char* id : {"../outside", "a/b", "..", "", "good"}) {
        Json::Value entry(Json::objectValue);
        entry["MacroName"] = std::string("name ") + id;
        entry["Guid"] = id;
        root["MacroInfo"].append(entry);
    }
    root["MacroInfo"].append(Json::Value(7));  // not an object: keeps its position
    ASSERT_TRUE(WriteJson(Config(), root));
    const auto outside = folder.Root() / "outside.mac";
    ASSERT_TRUE(WriteFileAtomically(outside, R"({"Events": [{"Type": 10}]})"));

    ASSERT_TRUE(macros.Load());
    ASSERT_EQ(macros.Count(), 6u);
    EXPECT_EQ(macros.Names()[4], "name good");
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(macros.MacroFile(i).empty());
        EXPECT_EQ(macros.LoadEvents(i).state, JsonFileState::kUnreadable);
        EXPECT_EQ(macros.SaveEvents(i, {MacroEvent{}}).status, MacroListStatus::kNoFile);
        EXPECT_EQ(macros.Export(i, folder.Root() / "out.mac").status, MacroListStatus::kNoFile);
    }
    // Deleting entry 0 leaves outside.mac in the root untouched. The good entry moves from
    // position 4 to 3.
    ASSERT_TRUE(macros.Delete(0));
    EXPECT_EQ(Bytes(outside), R"({"Events": [{"Type": 10}]})");
    EXPECT_EQ(macros.Names()[3], "name good");
}

// The three texts give a broken file, an array root and a non-array MacroInfo. Each leaves the
// list empty, refuses Add and Delete, and keeps the file bytes exactly as written.
TEST_F(MacroListTest, AnUnreadableListIsNeverWrittenThrough) {
    for (const std::string text : {"{broken", "[]", R"({"MacroInfo": 5})"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteFileAtomically(Config(), text));
        EXPECT_EQ(macros.Load().status, MacroListStatus::kListUnreadable);
        EXPECT_EQ(macros.Count(), 0u);
        EXPECT_EQ(macros.Add().status, MacroListStatus::kListUnreadable);
        EXPECT_EQ(macros.Delete(0).status, MacroListStatus::kListUnreadable);
        EXPECT_EQ(Bytes(Config()), text);
    }
}

// Keys running macros 1, 2 and 3 (and one a later macro through type 0x71)
// when macro 2 is deleted.
Json::Value KeyListBefore() {
    // The top byte is the assignment type: 0x70 for a macro and 0x71 for a repeated macro. Byte 1
    // is the macro's list index. Deleting index 2 resets keys on index 2 to their default and
    // lowers higher indices by one, keeping the low byte. For example, 0x710405 becomes 0x710305.
    Json::Value keys(Json::arrayValue);
    const std::pair<int, int> assignments[] = {
        {0x700100, 0x100100},  // macro 1: unchanged
        {0x700203, 0x100200},  // macro 2: its default
        {0x700300, 0x100400},  // macro 3: now macro 2
        {0x710405, 0x101000},  // macro 4, repeated: now macro 3
        {0x100400, 0x100400},  // not a macro, byte 1 above the index: unchanged
    };
    for (const auto& [current, defaults] : assignments) {
        Json::Value key(Json::objectValue);
        key["Assignment"] = current;
        key["DefaultAssignment"] = defaults;
        keys.append(key);
    }
    Json::Value odd(Json::objectValue);
    odd["Assignment"] = "0x700200";  // not an integer: left alone
    keys.append(odd);
    return keys;
}

// These are in KeyListBefore order. The string entry is checked separately.
const std::vector<int> kKeysAfter = {0x700100, 0x100200, 0x700200, 0x710305, 0x100400};

// Five macros each get a file so that deletion has files to remove. Both profiles carry unrelated
// fields that must survive the key rewrite.
TEST_F(MacroListTest, DeletingAMacroFixesTheKeysOfEveryProfileOfTheKind) {
    WriteList({"m0", "m1", "m2", "m3", "m4"});
    for (std::size_t i = 0; i < 5; ++i)
        ASSERT_TRUE(WriteFileAtomically(folder.Data() / ("id_" + std::to_string(i) + ".mac"), "{}"));
    for (const char* id : {"2021_01_01_00_00_00_001", "2021_01_01_00_00_00_002"}) {
        Json::Value profile(Json::objectValue);
        profile["profilename"] = id;
        profile["Device"][0]["KeyList"] = KeyListBefore();
        profile["Device"][0]["LightInfo"]["Mode"] = 3;
        ASSERT_TRUE(WriteJson(folder.Data() / (std::string(id) + ".Json"), profile));
    }
    const auto broken = folder.Data() / "2021_01_01_00_00_00_003.Json";
    // This file is truncated JSON. Its 7340544 equals 0x700200, which would be rewritten if the
    // file were parsed, so an unchanged file shows it was skipped.
    ASSERT_TRUE(WriteFileAtomically(broken, R"({"Device": [{"KeyList": [{"Assignment": 7340544}]})"));

    ASSERT_TRUE(macros.Load());
    const MacroListResult deleted = macros.Delete(2);
    ASSERT_TRUE(deleted) << deleted.reason;
    EXPECT_EQ(deleted.index, 2);
    EXPECT_EQ(deleted.name, "m2");
    EXPECT_EQ(macros.Names(), (std::vector<std::string>{"m0", "m1", "m3", "m4"}));
    EXPECT_FALSE(std::filesystem::exists(folder.Data() / "id_2.mac"));
    // Files are named by id, so deleting an entry removes only its own file and renames none of
    // the others.
    EXPECT_TRUE(std::filesystem::exists(folder.Data() / "id_3.mac"));

    for (const char* id : {"2021_01_01_00_00_00_001", "2021_01_01_00_00_00_002"}) {
        SCOPED_TRACE(id);
        const Json::Value profile = ReadJson(folder.Data() / (std::string(id) + ".Json"));
        const Json::Value& keys = profile["Device"][0]["KeyList"];
        ASSERT_EQ(keys.size(), kKeysAfter.size() + 1);
        for (Json::ArrayIndex i = 0; i < kKeysAfter.size(); ++i)
            EXPECT_EQ(keys[i]["Assignment"].asInt(), kKeysAfter[i]) << i;
        EXPECT_EQ(keys[5]["Assignment"], Json::Value("0x700200"));
        EXPECT_EQ(keys[1]["DefaultAssignment"].asInt(), 0x100200);
        EXPECT_EQ(profile["Device"][0]["LightInfo"]["Mode"].asInt(), 3);
        EXPECT_EQ(profile["profilename"].asString(), id);
    }
    EXPECT_EQ(Bytes(broken), R"({"Device": [{"KeyList": [{"Assignment": 7340544}]})");
    // Three notices are expected, and the third names the profile that could not be read.
    const std::vector<std::string> notices = macros.TakeNotices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_NE(notices[2].find("2021_01_01_00_00_00_003.Json"), std::string::npos);
}

TEST_F(MacroListTest, TheDevicesKeyRecordsGetTheSameFixUp) {
    std::vector<KeyRecord> keys;
    const Json::Value before = KeyListBefore();
    for (Json::ArrayIndex i = 0; i < kKeysAfter.size(); ++i) {
        // FromEncoded gives each record its key index i. The fix-up must keep that index while
        // changing the assignment.
        keys.push_back({AssignmentSlot::FromEncoded(static_cast<uint8_t>(i), before[i]["Assignment"].asInt()),
                        AssignmentSlot::FromEncoded(static_cast<uint8_t>(i), before[i]["DefaultAssignment"].asInt())});
    }
    EXPECT_TRUE(FixUpKeysAfterMacroDeletion(keys, 2));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].current.Encoded(), kKeysAfter[i]) << i;
        EXPECT_EQ(keys[i].current.keyIndex, i);
    }
    // No key refers to index 40 or above, so nothing changes and the call returns false.
    EXPECT_FALSE(FixUpKeysAfterMacroDeletion(keys, 40));
}

// Both entries use id "same". The file survives the first delete while the other entry still
// refers to it, and goes with the second.
TEST_F(MacroListTest, TwoEntriesSharingAFileKeepItWhenOneIsDeleted) {
    Json::Value root(Json::objectValue);
    for (const char* name : {"a", "b"}) {
        Json::Value entry(Json::objectValue);
        entry["MacroName"] = name;
        entry["Guid"] = "same";
        root["MacroInfo"].append(entry);
    }
    ASSERT_TRUE(WriteJson(Config(), root));
    ASSERT_TRUE(WriteFileAtomically(folder.Data() / "same.mac", "{}"));
    ASSERT_TRUE(macros.Load());
    ASSERT_TRUE(macros.Delete(0));
    EXPECT_TRUE(std::filesystem::exists(folder.Data() / "same.mac"));
    ASSERT_TRUE(macros.Delete(0));
    EXPECT_FALSE(std::filesystem::exists(folder.Data() / "same.mac"));
}

}  // namespace
}  // namespace ivra
