// Several processes changing one kind's profiles and macros at once: after
// every round the list and the files agree, and nothing reported as done is
// missing. Bounded: a few processes, a few hundred operations.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProfileTestFolder.h"
#include "models/profile/MacroDeleteIntent.h"
#include "models/profile/MacroList.h"
#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"
#include "models/profile/ProfileId.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;

// Four child processes per round, each doing 100 operations, over two rounds: 800 operations in
// all on one data folder.
constexpr int kProcesses = 4;
constexpr int kOperationsPerProcess = 100;
constexpr int kRounds = 2;

// What one worker reports as done: the profiles it made and still has (id
// to name), and by how much it changed the number of macros.
struct WorkerReport {
    // Profiles this worker added or imported and has not deleted since, keyed by id. A rename
    // overwrites the entry, so the map holds the last name this worker gave each one.
    std::map<std::string, std::string> profiles;
    // Net change in the macro count: +1 for each successful add or import, −1 for each successful
    // delete of any macro, whoever made it. Summed over all workers, it must equal the change in
    // the list's size.
    int macroDelta = 0;
};

class StoreConcurrencyTest : public ::testing::Test {
protected:
    // Every store points at the same test folder. The lock wait sets how long a change waits for
    // another holder of the folder lock before it is refused.
    ProfileStore MakeStore(std::chrono::milliseconds wait = FolderLock::kDefaultWait) const {
        ProfileStoreSetup setup{folder.Data(), folder.Defaults(), 1};
        setup.lockWait = wait;
        return ProfileStore(setup);
    }

    // Selection is by index, so the id is first looked up by position. Another process can reorder
    // the list between reading the ids and selecting, so the selected id is compared and the
    // lookup repeated, up to 10 times. Returns false when the id is no longer listed, the select
    // fails, or the selection never lands on it.
    static bool SelectById(ProfileStore& store, const std::string& id) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::vector<std::string> ids = store.ListRoot().Ids();
            int index = -1;
            for (size_t i = 0; i < ids.size(); ++i) {
                if (ids[i] == id) index = static_cast<int>(i);
            }
            if (index < 0 || !store.SelectProfile(index)) return false;
            if (store.CurrentProfileId() == id) return true;  // nobody moved it meanwhile
        }
        return false;
    }

    // One worker's operations, in this process; the report goes to `out`.
    void Work(ProfileStore& store, MacroList& macros, int worker, int operations, std::mt19937& random,
              WorkerReport& report) const {
        // Per-worker import files written beforehand by PrepareImports.
        const auto importFile = folder.Root() / ("import-" + std::to_string(worker) + ".json");
        const auto macroFile = folder.Root() / ("import-" + std::to_string(worker) + ".mac");
        for (int i = 0; i < operations; ++i) {
            // Unique per worker and operation: worker 2, operation 17 gives "w2-17". A rename that
            // was lost therefore shows up as a different name.
            const std::string name = "w" + std::to_string(worker) + "-" + std::to_string(i);
            std::vector<std::string> own;
            // Rebuilt on every operation because deletes shrink the map. Only this worker's own
            // profiles are ever selected, deleted or renamed.
            for (const auto& [id, ownName] : report.profiles) own.push_back(id);
            // An empty pick means the worker has no profile of its own yet, so the delete and
            // rename cases do nothing.
            const std::string pick = own.empty() ? std::string() : own[random() % own.size()];
            // Eight equally likely cases: 0–3 change profiles and 4–7 change macros, with 7
            // falling to default.
            switch (random() % 8) {
                case 0:
                    if (store.AddProfile()) {
                        // The profile just added is taken as the last listed entry, and its id and
                        // name are read back from the store's list.
                        const size_t last = store.ListRoot().Count() - 1;
                        report.profiles[store.ListRoot().IdAt(last)] = store.ListRoot().NameAt(last);
                    }
                    break;
                case 1:
                    if (store.ImportProfile(importFile)) {
                        const size_t last = store.ListRoot().Count() - 1;
                        report.profiles[store.ListRoot().IdAt(last)] = store.ListRoot().NameAt(last);
                    }
                    break;
                case 2:
                    // Only a delete that reports success removes the id from the report. A failed
                    // select or a refused delete leaves the profile expected.
                    if (!pick.empty() && SelectById(store, pick) && store.DeleteProfile()) report.profiles.erase(pick);
                    break;
                case 3:
                    // Only kDone records the new name; any other result keeps the last reported
                    // name.
                    if (!pick.empty() && SelectById(store, pick) && store.RenameProfile(name) == RenameResult::kDone) {
                        report.profiles[pick] = name;
                    }
                    break;
                case 4:
                    if (macros.Add()) ++report.macroDelta;
                    break;
                case 5:
                    if (macros.Import(macroFile)) ++report.macroDelta;
                    break;
                case 6:
                    // Load comes first so that the count includes other processes' adds and
                    // deletes. The index is random over every macro, not only this worker's.
                    if (macros.Load() && macros.Count() > 0 && macros.Delete(random() % macros.Count())) {
                        --report.macroDelta;
                    }
                    break;
                default:
                    // A rename leaves the count unchanged, so its result is not recorded.
                    if (macros.Load() && macros.Count() > 0) macros.Rename(random() % macros.Count(), name);
                    break;
            }
        }
    }

    // Writes import-N.json and import-N.mac into the root for each worker number below `workers`.
    // Every profile import carries the same profileUUID, so the later checks (each id listed once,
    // each file's UUID equal to its listing) pass only if an import does not keep it. ASSERT_TRUE
    // here ends only this function; the caller carries on.
    void PrepareImports(int workers) const {
        for (int worker = 0; worker < workers; ++worker) {
            Json::Value profile = ReadJson(folder.Defaults());
            profile["profilename"] = "imported";
            profile["profileUUID"] = "anything";
            ASSERT_TRUE(WriteJson(folder.Root() / ("import-" + std::to_string(worker) + ".json"), profile));
            ASSERT_TRUE(
                WriteFileAtomically(folder.Root() / ("import-" + std::to_string(worker) + ".mac"),
                                    R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "5"}]})"));
        }
    }

    // The list and the files agree; returns the listed ids.
    std::set<std::string> CheckProfilesAgree() const {
        std::set<std::string> listed;
        const JsonFileRead list = ReadJsonFile(folder.Data() / ProfileStore::kListFileName);
        // EXPECT, not ASSERT: a list that fails to parse is reported, and the loop below then
        // finds no entries.
        EXPECT_EQ(list.state, JsonFileState::kParsed) << list.error;
        for (const Json::Value& entry : list.value["profilelist"]) {
            const std::string id = entry["profileUUID"].asString();
            EXPECT_TRUE(listed.insert(id).second) << "listed twice: " << id;
            // Each listed id needs an <id>.Json file whose name and UUID match its entry.
            const Json::Value profile = ReadJson(folder.Data() / (id + ".Json"));
            EXPECT_EQ(profile["profilename"], entry["profilename"]) << "file of " << id;
            EXPECT_EQ(profile["profileUUID"], id);
        }
        // The reverse direction: every .Json file must be listed, and once no change is running no
        // temporary file or macro delete intent may remain.
        for (const std::string& name : folder.Files()) {
            const std::filesystem::path path(name);
            if (path.extension() == ".Json") {
                EXPECT_TRUE(listed.count(path.stem().string())) << "not listed: " << name;
            }
            EXPECT_FALSE(IsTemporaryFileName(name)) << name;
            EXPECT_NE(name, kMacroDeleteIntentFileName);
        }
        return listed;
    }

    // Every macro listed once; every macro file belongs to a listed macro.
    size_t CheckMacrosAgree() const {
        const JsonFileRead list = ReadJsonFile(folder.Data() / MacroList::kListFileName);
        EXPECT_EQ(list.state, JsonFileState::kParsed) << list.error;
        std::set<std::string> ids;
        // Duplicate Guids are reported, and the returned size counts each distinct Guid once.
        for (const Json::Value& entry : list.value["MacroInfo"]) {
            EXPECT_TRUE(ids.insert(entry["Guid"].asString()).second) << entry["Guid"].asString();
        }
        for (const std::string& name : folder.Files()) {
            const std::filesystem::path path(name);
            // A .mac file whose stem is no listed Guid belongs to no macro.
            if (path.extension() == ".mac") {
                EXPECT_TRUE(ids.count(path.stem().string())) << "not listed: " << name;
            }
        }
        return ids.size();
    }

    ProfileTestFolder folder;
};

TEST_F(StoreConcurrencyTest, ProcessesChangingOneFolderAtOnceLoseNothing) {
    PrepareImports(kProcesses);
    {
        // This store lives only inside the block. Loading on the fresh folder gives the first
        // check a list to read before any child starts.
        ProfileStore store = MakeStore();
        ASSERT_TRUE(store.LoadProfileList());
    }
    // Profiles present before a round. Workers touch only profiles they made in that round, so all
    // of these must survive it.
    std::set<std::string> kept = CheckProfilesAgree();
    size_t macros = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<pid_t> workers;
        for (int worker = 0; worker < kProcesses; ++worker) {
            // Each child is a copy of this process, fixture folder included. It leaves through
            // _exit, which skips atexit handlers and static destructors, so none of them run in
            // the child.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ProfileStore store = MakeStore();
                MacroList macroList(folder.Data());
                WorkerReport report;
                // The seed differs for each worker and round yet repeats between runs: round 1,
                // worker 3 gives 103.
                std::mt19937 random(static_cast<unsigned>(round * 100 + worker));
                // If the list cannot be loaded, an empty report (delta 0, no profiles) is still
                // written.
                if (store.LoadProfileList()) Work(store, macroList, worker, kOperationsPerProcess, random, report);
                // Report format: the macro delta on the first line, then one "id<TAB>name" line
                // for each kept profile.
                std::ofstream out(folder.Root() / ("report-" + std::to_string(worker)));
                out << report.macroDelta << "\n";
                for (const auto& [id, name] : report.profiles) out << id << "\t" << name << "\n";
                out.close();
                ::_exit(out ? 0 : 1);
            }
            workers.push_back(pid);
        }
        // Every child is reaped before any check, so the folder no longer changes while it is
        // inspected.
        for (const pid_t pid : workers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        // Expected after the round: everything kept before, plus every profile any worker reported
        // as made and kept.
        std::set<std::string> expected = kept;
        std::map<std::string, std::string> names;
        long long macroDelta = 0;
        for (int worker = 0; worker < kProcesses; ++worker) {
            std::ifstream in(folder.Root() / ("report-" + std::to_string(worker)));
            int delta = 0;
            in >> delta;
            macroDelta += delta;
            std::string line;
            // Consumes the rest of the delta line, so the loop starts at the first profile line.
            std::getline(in, line);
            while (std::getline(in, line)) {
                const size_t tab = line.find('\t');
                expected.insert(line.substr(0, tab));
                names[line.substr(0, tab)] = line.substr(tab + 1);
            }
        }
        const std::set<std::string> listed = CheckProfilesAgree();
        EXPECT_EQ(listed, expected);
        // Fails a round in which no worker kept any profile, since the name check below would then
        // check nothing.
        EXPECT_GT(names.size(), 0u);
        const Json::Value list = ReadJson(folder.Data() / ProfileStore::kListFileName);
        for (const Json::Value& entry : list["profilelist"]) {
            const auto it = names.find(entry["profileUUID"].asString());
            if (it != names.end()) {
                EXPECT_EQ(entry["profilename"].asString(), it->second);
            }
        }
        const size_t macrosNow = CheckMacrosAgree();
        // Count after = count before + sum of deltas. For example, 3 before and deltas +2, −1, 0,
        // +1 give 5. A lost add, or a delete that did not stick, breaks the sum.
        EXPECT_EQ(static_cast<long long>(macrosNow), static_cast<long long>(macros) + macroDelta);
        macros = macrosNow;
        kept = listed;
    }
}

// An in-process store and macro list with a 100 ms lock wait work on the folder while a shell runs
// 30 ivractl imports into it.
TEST_F(StoreConcurrencyTest, TheProgramsStoreAndAnIvractlProcessAtOnce) {
    PrepareImports(1);
    ProfileStore store = MakeStore(std::chrono::milliseconds(100));  // as the profile panel sets it up
    ASSERT_TRUE(store.LoadProfileList());
    const std::set<std::string> initial = CheckProfilesAgree();
    const auto counted = folder.Root() / "ivractl-done";
    // Each path is single-quoted for sh. The trailing space lets the sub-command be appended
    // directly.
    const std::string ivractl = std::string("'") + IVRACTL_PATH + "' --data-dir '" + folder.Root().string() + "' ";
    // Imports, which no limit refuses (the in-process side adds up to the 50 "add" makes).
    const auto errors = folder.Root() / "ivractl-errors";
    // Counts the successful imports into ivractl-done and appends each run's stderr to
    // ivractl-errors, which is printed if the count is short.
    const std::string script = "ok=0; for i in $(seq 30); do " + ivractl + "profile import '" +
                               (folder.Root() / "import-0.json").string() + "' >/dev/null 2>>'" + errors.string() +
                               "' && ok=$((ok+1)); done; echo $ok > '" + counted.string() + "'";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child becomes the shell; it exits with 127 only if execl fails.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // ivractl's default data folder is this kind's: "keyboard" under the root.
    ASSERT_EQ(folder.Data().filename(), "keyboard");
    MacroList macros(folder.Data());
    macros.SetLockWait(std::chrono::milliseconds(100));
    WorkerReport report;
    std::mt19937 random(7);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) Work(store, macros, 0, 5, random, report);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int ivractlDone = 0;
    std::ifstream(counted) >> ivractlDone;
    EXPECT_EQ(ivractlDone, 30) << readjsonFile(errors);
    const std::set<std::string> listed = CheckProfilesAgree();
    for (const auto& [id, name] : report.profiles) EXPECT_TRUE(listed.count(id)) << id;
    // Work deletes only profiles it made, so the initial profiles and ivractl's imports all
    // remain. The total is therefore exact: initial + own kept + ivractl successes.
    EXPECT_EQ(listed.size(), initial.size() + report.profiles.size() + static_cast<size_t>(ivractlDone));
    CheckMacrosAgree();
}

}  // namespace
}  // namespace ivra
