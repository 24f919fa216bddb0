// The store under load: four ivractl processes run 100 mixed operations
// each on profiles, macros and macro events while the window's side (the
// core store in this process, as the window uses it) adds, renames and
// deletes its own profiles and saves its profile. Afterwards the lists and
// the files agree, and every operation reported done is there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "IvractlRunner.h"
#include "ProfileTestFolder.h"
#include "StoreAgreement.h"
#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"
#include "drivers/keyboard/KeyboardProfile.h"
#include "models/profile/MacroList.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

using testing::ProfileTestFolder;

constexpr int kWorkers = 4;
constexpr int kOperations = 100;
// The default keyboard profile file: it is the store's defaults, the keyboard's defaults and the
// source of the profile that workers import.
constexpr const char* kDefaults = IVRA_SOURCE_DIR "/DefaultData/keyboard.Json";

// What a worker reports as done.
struct Report {
    // Ids read back from the output of each successful --json profile command. A failed parse
    // stores an empty id, which would then be missing from the final profile list.
    std::set<std::string> profilesMade;
    // Net macro count change: +1 for each macro add or import, -1 for each macro delete. Added to
    // the four macros made before the workers start, it gives the expected final count.
    int macroDelta = 0;
    int eventsAddedToFirstMacro = 0;
    int done = 0;
};

class StoreStressTest : public ::testing::Test {
protected:
    // The data dir is wrapped in single quotes so that it stays one argument. IVRA_HOME points
    // ivractl at the source tree's data. Each worker passes its own scratch folder.
    testing::CommandRun Ivractl(const std::string& args, const std::filesystem::path& scratch) const {
        return testing::RunIvractl("--data-dir '" + folder_.Root().string() + "' " + args, scratch,
                                   "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }

    // The id of the last profile of a --json profile list.
    static std::string LastProfileId(const std::string& out) {
        // Gives back an empty string when the output doesn't parse, or when "profiles" is missing,
        // not an array or empty.
        bool parsed = false;
        const Json::Value root = ParseJson(out, &parsed);
        const Json::Value& profiles = root["profiles"];
        return parsed && profiles.isArray() && !profiles.empty() ? profiles[profiles.size() - 1]["id"].asString()
                                                                 : std::string();
    }

    // Seeding with worker + 1 gives each worker its own sequence that repeats from run to run.
    // Each of the 100 operations draws one of 12 cases. Cases 8 and 9 share a body, so an event
    // add to macro 0 comes up 2 times in 12. A command with a nonzero status is skipped entirely,
    // so the report holds only what ivractl said it did.
    Report Work(int worker) const {
        const std::filesystem::path scratch = folder_.Root() / ("worker-" + std::to_string(worker));
        std::filesystem::create_directories(scratch);
        std::mt19937 random(static_cast<unsigned>(worker + 1));
        Report report;
        for (int i = 0; i < kOperations; ++i) {
            // Gives 1 to 3, e.g. random() % 3 == 2 gives "3". Macro 0 is never deleted, renamed or
            // edited here, so its event count depends only on case 8/9 adds.
            const std::string other = std::to_string(1 + random() % 3);  // never macro 0
            const std::string name = "w" + std::to_string(worker) + "-" + std::to_string(i);
            std::string args;
            switch (random() % 12) {
                case 0: args = "--json profile add"; break;
                case 1: args = "--json profile copy"; break;
                // Imports the copy of the defaults renamed "imported" that the test writes before
                // forking.
                case 2: args = "--json profile import '" + (folder_.Root() / "import.json").string() + "'"; break;
                case 3: args = "profile rename " + name; break;
                case 4: args = "profile select " + std::to_string(1 + random() % 3); break;
                case 5: args = "macro add"; break;
                case 6: args = "macro import '" + (folder_.Root() / "import.mac").string() + "'"; break;
                case 7: args = "macro delete " + other; break;
                case 8:
                // Button 4 + worker, so each worker's events on macro 0 differ.
                case 9: args = "macro event add 0 10 " + std::to_string(4 + worker) + " down 5"; break;
                case 10:
                    args = random() % 2 == 0 ? "macro event add " + other + " 1 1 down 9"
                                             : "macro event delete " + other + " 0";
                    break;
                default: args = "macro rename " + other + " " + name; break;
            }
            const testing::CommandRun run = Ivractl(args, scratch);
            if (run.status != 0) continue;
            ++report.done;
            // Only add, copy and import run with --json; the new profile is read as the last entry
            // of the printed list. Rename and select make no profile.
            if (args.starts_with("--json profile")) report.profilesMade.insert(LastProfileId(run.out));
            if (args == "macro add" || args.starts_with("macro import")) ++report.macroDelta;
            if (args.starts_with("macro delete")) --report.macroDelta;
            if (args.starts_with("macro event add 0 ")) ++report.eventsAddedToFirstMacro;
        }
        return report;
    }

    // A forked child can't hand its Report back to the parent, so it writes it to a file. The
    // first line holds macroDelta, eventsAddedToFirstMacro and done; each profile id follows on
    // its own line. ReadReport reads the same whitespace-separated order.
    static void WriteReport(const std::filesystem::path& file, const Report& report) {
        std::ofstream out(file);
        out << report.macroDelta << " " << report.eventsAddedToFirstMacro << " " << report.done << "\n";
        for (const std::string& id : report.profilesMade) out << id << "\n";
    }
    static Report ReadReport(const std::filesystem::path& file) {
        Report report;
        std::ifstream in(file);
        in >> report.macroDelta >> report.eventsAddedToFirstMacro >> report.done;
        std::string id;
        while (in >> id) report.profilesMade.insert(id);
        return report;
    }

    ProfileTestFolder folder_;  // its "keyboard" folder_ is ivractl's keyboard folder_
};

// Selection is by index, and the ivractl processes can change the list between ListRoot and
// SelectProfile. So the selection counts only if the current id then matches. An id that isn't in
// the list gives false.
bool SelectById(ProfileStore& store, const std::string& id) {
    const std::vector<std::string> ids = store.ListRoot().Ids();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) return store.SelectProfile(static_cast<int>(i)) && store.CurrentProfileId() == id;
    }
    return false;
}

TEST_F(StoreStressTest, FourIvractlProcessesAndTheWindowAtOnce) {
    Json::Value imported = ReadJson(kDefaults);
    imported["profilename"] = "imported";
    ASSERT_TRUE(WriteJson(folder_.Root() / "import.json", imported));
    ASSERT_TRUE(WriteFileAtomically(folder_.Root() / "import.mac",
                                    R"({"Events": [{"Type": 10, "Button": 4, "Action": "down", "Delay": "5"}]})"));
    const std::filesystem::path scratch = folder_.Root();
    // Both run before the store is built and the workers fork. The four macro adds leave macros 0
    // to 3 for the workers' "other" indices.
    ASSERT_EQ(Ivractl("profile list", scratch).status, 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Ivractl("macro add", scratch).status, 0);

    // The window's side: its profile panel's store and the keyboard's profile.
    ProfileStoreSetup setup{folder_.Data(), kDefaults, 1};
    // The window's store waits at most 100 ms for a lock held by an ivractl process.
    setup.lockWait = std::chrono::milliseconds(100);
    ProfileStore store(setup);
    ASSERT_TRUE(store.LoadProfileList());
    // The profile ids on disk before any concurrent change. They are the base of the expected
    // final set.
    const std::set<std::string> initial = testing::CheckStoreAgreement(folder_.Data()).profileIds;
    const std::filesystem::path windowProfile = store.CurrentProfileFile();
    KeyboardProfile keyboard;
    // The keyboard saves into the store's current profile file, so its saves race with the
    // workers' changes to the same folder.
    keyboard.SetPaths(windowProfile, folder_.Data() / "norvo_light.config", kDefaults);
    ASSERT_TRUE(keyboard.Load());

    const auto started = std::chrono::steady_clock::now();
    std::vector<pid_t> workers;
    for (int worker = 0; worker < kWorkers; ++worker) {
        // Each child gets a copy of the parent, including folder_. It writes its report and leaves
        // with _exit(0), so it runs none of the copied destructors or test-framework handlers.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            WriteReport(folder_.Root() / ("report-" + std::to_string(worker)), Work(worker));
            ::_exit(0);
        }
        workers.push_back(pid);
    }

    // Deletes always take the smallest of these ids and renames the largest, so a rename can land
    // on the profile that the next delete removes.
    std::set<std::string> windowProfiles;  // the window's own, made and not deleted
    int windowSaves = 0;
    uint8_t lastKey = 0;
    std::mt19937 random(99);
    size_t running = workers.size();
    // One random window action per pass, then a non-blocking poll of every worker. The loop ends
    // when all workers have been reaped.
    while (running > 0) {
        switch (random() % 4) {
            case 0:
                // The new profile is taken to be the last entry of the root list.
                if (store.AddProfile()) windowProfiles.insert(store.ListRoot().IdAt(store.ListRoot().Count() - 1));
                break;
            case 1:
                if (!windowProfiles.empty()) {
                    const std::string id = *windowProfiles.begin();
                    if (SelectById(store, id) && store.DeleteProfile()) windowProfiles.erase(id);
                }
                break;
            case 2:
                if (!windowProfiles.empty() && SelectById(store, *windowProfiles.rbegin())) {
                    store.RenameProfile("window " + std::to_string(random() % 1000));
                }
                break;
            default:
                // A key from 4 to 33. The last one chosen must be the one on disk at the end.
                lastKey = static_cast<uint8_t>(4 + random() % 30);
                ASSERT_TRUE(keyboard.SetKeyAssignment(0, Assignment{0x20, 0, lastKey}));
                if (keyboard.Save()) ++windowSaves;
                break;
        }
        running = 0;
        for (pid_t& pid : workers) {
            int status = 0;
            // A reaped worker's pid is set to 0, so it is not waited for again and no longer
            // counts as running.
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
            }
            running += pid > 0 ? 1 : 0;
        }
    }
    // A final save that must succeed, so the file holds lastKey even if the last save in the loop
    // failed.
    ASSERT_TRUE(keyboard.Save());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    Report all;
    for (int worker = 0; worker < kWorkers; ++worker) {
        const Report report = ReadReport(folder_.Root() / ("report-" + std::to_string(worker)));
        all.profilesMade.insert(report.profilesMade.begin(), report.profilesMade.end());
        all.macroDelta += report.macroDelta;
        all.eventsAddedToFirstMacro += report.eventsAddedToFirstMacro;
        all.done += report.done;
    }
    std::printf("%d ivractl operations done, %d window saves, %.1f s\n", all.done, windowSaves, seconds);
    // More than 200 of the 400 ivractl calls must have succeeded.
    EXPECT_GT(all.done, kWorkers * kOperations / 2);

    ASSERT_EQ(Ivractl("profile select 1", scratch).status, 0);  // a further change finishes nothing left
    const testing::StoreAgreement agreement = testing::CheckStoreAgreement(folder_.Data());
    EXPECT_TRUE(agreement.Agrees()) << agreement.Describe();
    std::set<std::string> expected = initial;
    expected.insert(all.profilesMade.begin(), all.profilesMade.end());
    expected.insert(windowProfiles.begin(), windowProfiles.end());
    EXPECT_EQ(agreement.profileIds, expected);
    // e.g. 12 adds or imports and 5 deletes over all workers give 4 + 7 = 11 macros.
    EXPECT_EQ(static_cast<int>(agreement.macroIds.size()), 4 + all.macroDelta);
    MacroList macros(folder_.Data());
    ASSERT_TRUE(macros.Load());
    // Only the workers' case 8/9 adds touch macro 0, so its event count equals their sum.
    EXPECT_EQ(static_cast<int>(macros.LoadEvents(0).content.events.size()), all.eventsAddedToFirstMacro);
    // The assignment is packed as 0x20 << 16 | key, e.g. lastKey 5 gives 0x200005.
    EXPECT_EQ(ReadJson(windowProfile)["Device"][0]["KeyList"][0]["Assignment"].asInt(), 0x20 << 16 | lastKey);
}

}  // namespace
}  // namespace ivra
