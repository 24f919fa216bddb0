// The switcher between the program watch and the profiles: the settle time
// against flicker, the profile to go back to, several kinds, the user's own
// choice, failures; on a manual clock, the reports posted as a watch thread
// posts them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ManualClock.h"
#include "base/DebugLines.h"
#include "base/DebugOutput.h"
#include "base/UiLoop.h"
#include "services/ProgramProfileSwitcher.h"

namespace ivra {
namespace {

using Activations = std::vector<std::string>;  // "kind:id"

// Records every call as "kind:id", failing ones included, and moves a kind's selection only when
// the kind is not in failing. SelectedProfileId gives an empty string for a kind never selected.
class FakeActivator final : public IProfileActivator {
public:
    bool ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) override {
        calls.push_back(kindName + ":" + profileId);
        if (failing.count(kindName) != 0) {
            error = "the device did not answer";
            return false;
        }
        selected[kindName] = profileId;
        return true;
    }
    std::string SelectedProfileId(const std::string& kindName) const override {
        auto found = selected.find(kindName);
        return found == selected.end() ? std::string() : found->second;
    }

    std::map<std::string, std::string> selected;
    std::set<std::string> failing;
    Activations calls;
};

ProgramIdentity Program(int pid, std::string comm, std::string windowsExecutable = {}) {
    ProgramIdentity program;
    program.pid = pid;
    program.comm = std::move(comm);
    program.windowsExecutable = std::move(windowsExecutable);
    return program;
}

// kGame's comm differs from its Windows executable. The tests expect the link "game.exe" to match
// it, and the link "OTHER" to match kOther's "other".
const ProgramIdentity kGame = Program(10, "wine64-preloade", "Game.exe");
const ProgramIdentity kOther = Program(11, "other");
const ProgramIdentity kEditor = Program(12, "editor");

// Profiles "kb1".."kb3" ("m1".."m2" for the mouse); the links as given.
ProfileList ListOf(const std::string& prefix, const std::vector<std::vector<std::string>>& links) {
    ProfileList list;
    for (size_t i = 0; i < links.size(); ++i) {
        // The i-th profile is named "profile<i+1>".
        list.Append("profile" + std::to_string(i + 1), prefix + std::to_string(i + 1));
        list.SetLinkedProgramsAt(i, links[i]);
    }
    return list;
}

class ProgramProfileSwitcherTest : public ::testing::Test {
protected:
    // The keyboard starts on kb1, which is unlinked. kb2 is linked to game.exe and kb3 to OTHER.
    ProgramProfileSwitcherTest() {
        activator_.selected["keyboard"] = "kb1";
        switcher_->SetProfileList("keyboard", ListOf("kb", {{}, {"game.exe"}, {"OTHER"}}));
    }

    // A report from the watch's thread, then `ms` of time on the owner's.
    void Focus(std::optional<ProgramIdentity> program, uint64_t ms) {
        switcher_->OnFocusedProgram(std::move(program));
        Let(ms);
    }
    void Running(std::vector<ProgramIdentity> programs, uint64_t ms) {
        switcher_->OnRunningPrograms(std::move(programs));
        Let(ms);
    }
    // The first Pump handles reports already queued at the current time, so any settle wait is
    // measured from then. The second Pump runs whatever the advance made due.
    void Let(uint64_t ms) {
        loop_.Pump();
        clock_.Advance(ms);
        loop_.Pump();
    }

    // Member order matters: clock_ is built before loop_, which takes it, and activator_ and loop_
    // before switcher_, which is built from them.
    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    FakeActivator activator_;
    // Held by pointer so tests can destroy or replace the switcher mid-test.
    std::unique_ptr<ProgramProfileSwitcher> switcher_ =
        std::make_unique<ProgramProfileSwitcher>(activator_, loop_, loop_);
};

// Each pair is a report followed by that many ms. In the flicker cases the 100 ms program never
// settles, so the program around it stays in charge. In the last case, game settles to kb2 from
// kb1, other settles to kb3, and editor goes back to kb1, the profile from before the first linked
// program, not kb2.
TEST_F(ProgramProfileSwitcherTest, FocusActsOnlyOnceSettled) {
    constexpr uint64_t kSettle = ProgramProfileSwitcher::kSettleMs;
    const struct {
        const char* name;
        std::vector<std::pair<std::optional<ProgramIdentity>, uint64_t>> focus;
        Activations expected;
    } cases[] = {
        {"a linked program settles", {{kGame, kSettle}}, {"keyboard:kb2"}},
        {"not yet settled", {{kGame, kSettle - 1}}, {}},
        {"an unlinked program changes nothing", {{kEditor, kSettle}}, {}},
        {"leaving goes back", {{kGame, kSettle}, {kEditor, kSettle}}, {"keyboard:kb2", "keyboard:kb1"}},
        {"no focused window goes back", {{kGame, kSettle}, {std::nullopt, kSettle}}, {"keyboard:kb2", "keyboard:kb1"}},
        {"a 100 ms flicker to a linked program", {{kEditor, kSettle}, {kGame, 100}, {kEditor, kSettle}}, {}},
        {"a 100 ms flicker away and back", {{kGame, kSettle}, {kEditor, 100}, {kGame, kSettle}}, {"keyboard:kb2"}},
        {"reports that keep coming restart the wait", {{kGame, 200}, {kEditor, 200}, {kGame, 200}}, {}},
        {"linked to linked keeps the first one's before",
         {{kGame, kSettle}, {kOther, kSettle}, {kEditor, kSettle}},
         {"keyboard:kb2", "keyboard:kb3", "keyboard:kb1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is rebuilt per case so cases share no state. activator_ is assigned in place,
        // so the new switcher's reference points at the same object.
        activator_ = FakeActivator();
        activator_.selected["keyboard"] = "kb1";
        switcher_ = std::make_unique<ProgramProfileSwitcher>(activator_, loop_, loop_);
        switcher_->SetProfileList("keyboard", ListOf("kb", {{}, {"game.exe"}, {"OTHER"}}));
        for (const auto& [program, ms] : c.focus) Focus(program, ms);
        EXPECT_EQ(activator_.calls, c.expected);
    }
}

TEST_F(ProgramProfileSwitcherTest, ReportsWhatItDidAndWritesOneDebugLinePerSwitch) {
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) {
        // Only lines starting with the switch prefix are kept.
        if (line.starts_with(debug::kProgramProfileSwitch)) lines.emplace_back(line);
    });
    std::vector<ProgramSwitch> switches;
    switcher_->SetSwitchObserver([&](const ProgramSwitch& change) { switches.push_back(change); });
    // Trace: game settles, so kb2 is applied with one line and one switch. The second report of
    // game is the same program, so nothing happens. Editor then goes back to kb1, giving two of
    // each.
    Focus(kGame, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(switcher_->SettledProgram(), kGame);
    EXPECT_EQ(switcher_->LinkedProfileInUse("keyboard"), "kb2");
    Focus(kGame, ProgramProfileSwitcher::kSettleMs);  // another window of it
    Focus(kEditor, ProgramProfileSwitcher::kSettleMs);
    // The sink is cleared before the test ends, so later output cannot write into the destroyed
    // local vector it captures.
    SetDebugSink({});
    EXPECT_EQ(switcher_->SettledProgram(), kEditor);
    EXPECT_EQ(switcher_->LinkedProfileInUse("keyboard"), std::nullopt);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("keyboard -> kb2 for game.exe"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("keyboard -> kb1 back from game.exe"), std::string::npos) << lines[1];
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].programName, "game.exe");
    EXPECT_TRUE(switches[1].back);
    EXPECT_TRUE(switches[1].applied);
    // The spelling the links were stored with is kept ("OTHER").
    EXPECT_EQ(switcher_->LinkedNames(), (std::vector<std::string>{"game.exe", "OTHER"}));
}

// The user's choice stays while the program keeps the focus; going back
// then takes the profile of before, and a choice made with no linked
// program in use is the one to go back to.
TEST_F(ProgramProfileSwitcherTest, TheUsersChoiceStaysUntilTheFocusChanges) {
    // The user picks kb3 with no linked program in use, and game then switches to kb2. Picking kb1
    // while game holds the focus clears the linked profile in use. Game reported again changes
    // nothing, and leaving returns to kb3, the profile from before game, not kb1.
    activator_.selected["keyboard"] = "kb3";
    switcher_->OnUserSelected("keyboard", "kb3");
    Focus(kGame, ProgramProfileSwitcher::kSettleMs);
    activator_.selected["keyboard"] = "kb1";
    switcher_->OnUserSelected("keyboard", "kb1");
    EXPECT_EQ(switcher_->LinkedProfileInUse("keyboard"), std::nullopt);
    Focus(kGame, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, Activations{"keyboard:kb2"}) << "the same program again keeps the user's profile";
    Focus(kEditor, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, (Activations{"keyboard:kb2", "keyboard:kb3"}));
}

TEST_F(ProgramProfileSwitcherTest, EachKindWithALinkSwitchesAndAFailureIsReported) {
    activator_.selected["mouse"] = "m1";
    activator_.selected["pad"] = "p1";
    // The mouse links "Game.EXE", and the pad has no links, so the pad is never activated.
    switcher_->SetProfileList("mouse", ListOf("m", {{}, {"Game.EXE"}}));
    switcher_->SetProfileList("pad", ListOf("p", {{}, {}}));
    activator_.failing.insert("mouse");
    std::vector<ProgramSwitch> switches;
    switcher_->SetSwitchObserver([&](const ProgramSwitch& change) { switches.push_back(change); });

    Focus(kGame, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, (Activations{"keyboard:kb2", "mouse:m2"}));
    // LastError names the failing kind and carries the activator's error text.
    EXPECT_NE(switcher_->LastError().find("mouse"), std::string::npos) << switcher_->LastError();
    EXPECT_NE(switcher_->LastError().find("did not answer"), std::string::npos);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_FALSE(switches[1].applied);
    EXPECT_EQ(switcher_->LinkedProfileInUse("mouse"), std::nullopt);

    activator_.failing.clear();
    Focus(kEditor, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, (Activations{"keyboard:kb2", "mouse:m2", "keyboard:kb1"}))
        << "the mouse never left m1: nothing to go back to";
    EXPECT_EQ(activator_.selected["pad"], "p1");
}

// A device that arrives while a linked program has the focus gets its
// profile; the kinds already there are not applied again.
TEST_F(ProgramProfileSwitcherTest, AKindThatArrivesWhileALinkedProgramIsInUseFollowsIt) {
    // The mouse list arrives after game has settled. The wait that follows applies m2 without
    // applying kb2 again.
    Focus(kGame, ProgramProfileSwitcher::kSettleMs);
    activator_.selected["mouse"] = "m1";
    switcher_->SetProfileList("mouse", ListOf("m", {{}, {"game.exe"}}));
    Let(ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, (Activations{"keyboard:kb2", "mouse:m2"}));
    Focus(kEditor, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.selected["mouse"], "m1");
}

// With a process watch the program in use is the first running linked one
// in each kind's profile order.
TEST_F(ProgramProfileSwitcherTest, RunningProgramsChooseByProfileOrder) {
    // kOther comes first among the running programs, yet kb2 wins because game.exe's profile
    // precedes OTHER's. Once only kOther remains, kb3 stays without a new call, and an empty
    // report goes back to kb1, the profile from before the first switch.
    Running({kOther, kGame, kEditor}, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.selected["keyboard"], "kb2");
    Running({kOther, kEditor}, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.selected["keyboard"], "kb3");
    Running({kOther}, ProgramProfileSwitcher::kSettleMs);
    Running({}, ProgramProfileSwitcher::kSettleMs);
    EXPECT_EQ(activator_.calls, (Activations{"keyboard:kb2", "keyboard:kb3", "keyboard:kb1"}));
}

// A report still queued, and the settle timer, when the switcher goes: the
// task finds nothing and nothing is activated.
TEST_F(ProgramProfileSwitcherTest, ReportsAfterTheSwitcherWentDoNothing) {
    // The report is posted but the switcher is destroyed before the loop handles it.
    switcher_->OnFocusedProgram(kGame);
    switcher_.reset();
    Let(ProgramProfileSwitcher::kSettleMs);

    switcher_ = std::make_unique<ProgramProfileSwitcher>(activator_, loop_, loop_);
    switcher_->SetProfileList("keyboard", ListOf("kb", {{}, {"game.exe"}}));
    // 100 ms starts a settle wait, and the switcher is destroyed before it ends, so the timer
    // fires with no switcher.
    Focus(kGame, 100);
    switcher_.reset();
    Let(ProgramProfileSwitcher::kSettleMs);
    EXPECT_TRUE(activator_.calls.empty());
}

}  // namespace
}  // namespace ivra
