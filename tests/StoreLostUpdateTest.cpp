// Processes that change the same macro or profile at once lose nothing: the
// ivractl processes run for real, the window's side is the core used in this
// process as the window uses it, and the test counts what survives.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Eventually.h"
#include "IvractlProcess.h"
#include "IvractlRunner.h"
#include "ProfileTestFolder.h"
#include "base/JsonHelpers.h"
#include "drivers/keyboard/KeyboardProfile.h"
#include "models/profile/MacroList.h"
#include "models/profile/ProfileStore.h"

namespace ivra {
namespace {

using testing::BackgroundShell;
using testing::CommandRun;
using testing::ProfileTestFolder;

class StoreLostUpdateTest : public ::testing::Test {
protected:
    CommandRun Ivractl(const std::string& args) const {
        return testing::RunIvractl("--data-dir '" + folder_.Root().string() + "' " + args, folder_.Root(),
                                   "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    std::string Command() const { return testing::IvractlCommand(folder_.Root()); }
    std::filesystem::path Scratch(const std::string& name) const { return folder_.Root() / name; }

    std::vector<MacroEvent> Events(const std::string& id) const {
        return ReadMacroFile(folder_.Data() / (id + ".mac")).content.events;
    }
    std::vector<MacroEntry> Macros() const {
        MacroList macros(folder_.Data());
        EXPECT_TRUE(macros.Load());
        return macros.Entries();
    }

    // A node that delivers key presses of `keys` and then ends: a
    // recording from it appends a press and a release of each.
    std::filesystem::path KeyNode(const std::vector<int>& keys) const {
        const std::filesystem::path path = Scratch("keys-node");
        std::ofstream out(path, std::ios::binary);
        for (const int key : keys) {
            for (const int value : {1, 0}) {
                input_event raw{};
                raw.type = EV_KEY;
                raw.code = static_cast<uint16_t>(key);
                raw.value = value;
                out.write(reinterpret_cast<const char*>(&raw), sizeof raw);
            }
        }
        return path;
    }

    ProfileTestFolder folder_;  // its "keyboard" folder_ is ivractl's keyboard folder_
};

// Two processes, 50 event adds each, on one macro: 100 events.
TEST_F(StoreLostUpdateTest, EventAddsOfTwoProcessesAreAllKept) {
    ASSERT_EQ(Ivractl("macro add").status, 0);
    const std::string loop = "n=0; for i in $(seq 50); do " + Command() +
                             " macro event add 0 10 4 down 5 >/dev/null && n=$((n+1)); done; echo $n";
    BackgroundShell first(loop, Scratch("first.out"), Scratch("first.err"));
    BackgroundShell second(loop, Scratch("second.out"), Scratch("second.err"));
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);
    EXPECT_EQ(readjsonFile(Scratch("first.out")), "50\n") << readjsonFile(Scratch("first.err"));
    EXPECT_EQ(readjsonFile(Scratch("second.out")), "50\n") << readjsonFile(Scratch("second.err"));
    EXPECT_EQ(Events(Macros().at(0).id).size(), 100u);
}

// A recording appends to the macro it started on, found again by its id
// when it is saved, whatever other processes did to the list and the macro
// meanwhile.
TEST_F(StoreLostUpdateTest, ARecordingAppendsToItsMacroWhateverHappensMeanwhile) {
    struct Case {
        const char* what;
        int recordInto;
        std::vector<std::string> meanwhile;  // ivractl runs while recording
        // Events afterwards of the macros first made as 0, 1 and 2 (-1: gone).
        std::vector<int> events;
        bool keptAsNew;  // the recording is a new macro of its own
    };
    const std::vector<Case> cases = {
        {"events added to it",
         0,
         std::vector<std::string>(5, "macro event add 0 10 5 down 1"),
         {1 + 5 + 4, 1, 1},
         false},
        {"an earlier macro deleted", 1, {"macro delete 0"}, {-1, 1 + 4, 1}, false},
        {"its own macro deleted", 1, {"macro delete 1"}, {1, -1, 1}, true},
    };
    const std::filesystem::path node = KeyNode({KEY_A, KEY_B});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder_.Data());
        std::vector<std::string> ids;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(Ivractl("macro add").status, 0);
            ASSERT_EQ(
                Ivractl("macro event add " + std::to_string(i) + " 9 " + std::to_string(i + 1) + " down 7").status, 0);
            ids.push_back(Macros().back().id);
        }
        // The recording reads its node at once, then waits out its second.
        const std::filesystem::path err = Scratch(std::string(c.what) + ".err");
        // A file stands in for the input node (the preload makes it answer
        // the input-device queries).
        BackgroundShell recording("LD_PRELOAD='" FAKE_INPUT_NODE_LIBRARY "' " + Command() + " macro record " +
                                      std::to_string(c.recordInto) + " --seconds 1 --fixed 3 --device '" +
                                      node.string() + "'",
                                  Scratch("record.out"), err);
        ASSERT_TRUE(testing::Eventually([&] { return readjsonFile(err).find("recording into") != std::string::npos; }));
        for (const std::string& args : c.meanwhile) ASSERT_EQ(Ivractl(args).status, 0) << args;
        ASSERT_EQ(recording.Wait(), 0) << readjsonFile(err);
        const std::string said = readjsonFile(err);

        std::vector<MacroEntry> macros = Macros();
        for (size_t i = 0; i < ids.size(); ++i) {
            bool listed = false;
            for (const MacroEntry& entry : macros) listed = listed || entry.id == ids[i];
            EXPECT_EQ(listed, c.events[i] >= 0) << "macro " << i;
            if (listed) {
                EXPECT_EQ(static_cast<int>(Events(ids[i]).size()), c.events[i]) << "macro " << i;
            }
        }
        // The macro's own first event stays first; the recording comes last.
        if (!c.keptAsNew) {
            const std::vector<MacroEvent> events = Events(ids[static_cast<size_t>(c.recordInto)]);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front().type, 9);
            EXPECT_EQ(events.front().button, c.recordInto + 1);
            EXPECT_EQ(events.back(), (MacroEvent{10, 5, "up", 3}));
        } else {
            ASSERT_EQ(macros.size(), 3u);
            EXPECT_EQ(Events(macros.back().id).size(), 4u);
            EXPECT_NE(said.find("was deleted while recording"), std::string::npos) << said;
        }
    }
}

// The window changes a key and saves; an ivractl process changes the light
// of the same profile at the same time. Both changes survive every round.
TEST_F(StoreLostUpdateTest, TheWindowsSaveKeepsALightChangeIvractlMadeMeanwhile) {
    const std::string simulate = "--simulate keyboard ";
    ASSERT_EQ(Ivractl(simulate + "light show").status, 0);  // makes the first profile
    ProfileStore store({folder_.Data(), IVRA_SOURCE_DIR "/DefaultData/keyboard.Json"});
    ASSERT_TRUE(store.LoadProfileList());
    const std::filesystem::path profileFile = store.CurrentProfileFile();
    KeyboardProfile window;
    window.SetPaths(profileFile, folder_.Data() / "norvo_light.config", IVRA_SOURCE_DIR "/DefaultData/keyboard.Json");
    ASSERT_TRUE(window.Load());

    constexpr int kRounds = 20;
    int lightsKept = 0;
    int keysKept = 0;
    for (int round = 0; round < kRounds; ++round) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02X30%02X", round * 10, 200 - round * 5);
        const Assignment key{0x20, 0, static_cast<uint8_t>(4 + round)};
        ASSERT_TRUE(window.SetKeyAssignment(static_cast<size_t>(round), key));
        // ivractl changes the light after the window read the profile; the
        // window then saves what it holds, which is older than the file.
        BackgroundShell light(Command() + " " + simulate + "light set --colour " + colour, Scratch("light.out"),
                              Scratch("light.err"));
        ASSERT_EQ(light.Wait(), 0) << readjsonFile(Scratch("light.err"));
        ASSERT_TRUE(window.Save());

        const Json::Value section = ReadJson(profileFile)["Device"][0];
        const Json::Value lights = section["LightInfo"];
        const bool lightKept = lights["Red"].asInt() == round * 10 && lights["Green"].asInt() == 0x30 &&
                               lights["Blue"].asInt() == 200 - round * 5;
        const bool keyKept = section["KeyList"][round]["Assignment"].asInt() == (0x20 << 16 | (4 + round));
        lightsKept += lightKept ? 1 : 0;
        keysKept += keyKept ? 1 : 0;
        // The window's model follows what it took in.
        EXPECT_EQ(window.Settings().light.colour.red, lights["Red"].asInt()) << round;
    }
    EXPECT_EQ(lightsKept, kRounds);
    EXPECT_EQ(keysKept, kRounds);
}

// At 49 profiles, two "profile add" at once make 50, never 51.
TEST_F(StoreLostUpdateTest, TwoAddsAtTheLimitMakeOneProfile) {
    ProfileStore store({folder_.Data(), IVRA_SOURCE_DIR "/DefaultData/keyboard.Json"});
    ASSERT_TRUE(store.LoadProfileList());
    while (store.Names().size() < ProfileStore::kMaxProfilesByAdd - 1) ASSERT_TRUE(store.AddProfile());
    std::vector<std::unique_ptr<BackgroundShell>> adds;
    for (int i = 0; i < 2; ++i) {
        adds.push_back(std::make_unique<BackgroundShell>(Command() + " profile add >/dev/null",
                                                         Scratch("add" + std::to_string(i) + ".out"),
                                                         Scratch("add" + std::to_string(i) + ".err")));
    }
    int done = 0;
    for (auto& add : adds) done += add->Wait() == 0 ? 1 : 0;
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(store.ReloadList());
    EXPECT_EQ(store.Names().size(), ProfileStore::kMaxProfilesByAdd);
}

}  // namespace
}  // namespace ivra
