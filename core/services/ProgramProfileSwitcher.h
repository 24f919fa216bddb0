// Selects the profile linked to the program in use, and the one selected
// before when that program is left. Linked profiles are those whose list
// entry names programs (ProfileList::LinkedProgramsAt).
//
// With the active-window watch: when a window of a linked program has had the
// focus for kSettleMs, each kind with a profile linked to that program gets
// that profile; when the focus then stays on an unlinked program for
// kSettleMs, each such kind gets back the profile it had before. Focus that
// flickers away and back within kSettleMs changes nothing, and nothing is
// applied twice. With a process watch the "focused" program is the first
// running linked program (in each kind's profile order).
//
// A profile the user chooses while a linked program has the focus stays until
// the focus changes; the profile to go back to stays the one chosen before
// the linked program took the focus.
//
// Thread use: the sink's calls may come from any thread and are posted to the
// owner thread; everything else runs on the owner thread, as do the
// activator's calls and the settle timer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/OwnerThread.h"
#include "base/TimerService.h"
#include "models/programs/ProgramWatch.h"
#include "models/profile/ProfileList.h"

namespace ivra {

// What the switcher does to a kind's profiles: the window applies through its
// profile panel, ivractl and the tests through ProfileStore and DeviceService.
class IProfileActivator {
public:
    virtual ~IProfileActivator() = default;
    // Selects the kind's profile with `profileId`, writes the selection and
    // applies the profile to the kind's device when one is present. False
    // (with the reason in `error`) when it could not.
    virtual bool ActivateProfile(const std::string& kindName, const std::string& profileId, std::string& error) = 0;
    // The id of the kind's selected profile now ("" when none).
    virtual std::string SelectedProfileId(const std::string& kindName) const = 0;
};

// One change the switcher made to a kind's profile: to the profile linked to
// `programName` (the linked name that matched), or back to the one before.
struct ProgramSwitch {
    std::string kindName;
    std::string profileId;
    std::string programName;  // the linked name that matched ("" when going back)
    std::string leftProgram;  // going back: the linked name of the program left
    bool back = false;
    bool applied = false;  // false: the activation failed (LastError says why)
};

class ProgramProfileSwitcher final : public IProgramWatchSink {
public:
    static constexpr uint32_t kSettleMs = 300;

    ProgramProfileSwitcher(IProfileActivator& activator, IOwnerThread& owner, ITimerService& timers);
    ~ProgramProfileSwitcher() override;
    ProgramProfileSwitcher(const ProgramProfileSwitcher&) = delete;
    ProgramProfileSwitcher& operator=(const ProgramProfileSwitcher&) = delete;

    // The kind's profile list as last read: its links are taken from it.
    // Call again whenever the list changes. A kind whose profile in use was
    // unlinked keeps it until the focus changes. A kind seen for the first
    // time (its device arrived) while a linked program is in use gets that
    // program's profile after the settle time.
    void SetProfileList(const std::string& kindName, const ProfileList& list);
    // Every linked name of every kind, for IProgramWatch::SetLinkedNames.
    std::vector<std::string> LinkedNames() const;

    // The user chose a profile of the kind themselves (the panel, ivractl,
    // D-Bus): it stays until the focus changes, and when no linked program
    // is in use it becomes the one to go back to.
    void OnUserSelected(const std::string& kindName, const std::string& profileId);

    // What the switcher last did, for the panel and the debug lines: the
    // program that settled (nullopt: none), and per kind the linked profile
    // in use (absent: none).
    std::optional<ProgramIdentity> SettledProgram() const;
    std::optional<std::string> LinkedProfileInUse(const std::string& kindName) const;

    // The last failure of an activation ("" when none).
    std::string LastError() const;

    // Called (on the owner thread) after each activation the switcher made,
    // done or failed: ivractl prints it, the panel may show it.
    void SetSwitchObserver(std::function<void(const ProgramSwitch&)> observer);

    // IProgramWatchSink (any thread).
    void OnFocusedProgram(std::optional<ProgramIdentity> program) override;
    void OnRunningPrograms(std::vector<ProgramIdentity> programs) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ivra
