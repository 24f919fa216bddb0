#include "services/ProgramProfileSwitcher.h"

#include <algorithm>
#include <utility>

#include "base/DebugLines.h"
#include "base/DebugOutput.h"
#include "base/TextHelpers.h"

namespace ivra {
namespace {

constexpr int kSettleTimer = 1;

struct LinkedProfile {
    std::string id;
    std::vector<std::string> programs;
};

// The profile a kind gets for what was observed, and the program and linked
// name that chose it.
struct Target {
    std::string profileId;
    std::string linkedName;
    ProgramIdentity program;
};

}  // namespace

struct ProgramProfileSwitcher::Impl {
    // What the watch last reported: the focused program (window watch) or
    // the running linked programs (process watches).
    struct Observation {
        bool running = false;
        std::optional<ProgramIdentity> focused;
        std::vector<ProgramIdentity> programs;
    };

    struct KindState {
        std::vector<LinkedProfile> profiles;  // in list order
        // The program this kind followed when the focus last settled:
        // another report of the same program changes nothing.
        bool settled = false;
        std::optional<ProgramIdentity> followed;
        // Set while the switcher has moved the kind to a linked profile: the
        // profile to go back to, and the linked name that moved it.
        std::optional<std::string> before;
        std::string linkedName;
        std::optional<std::string> inUse;  // the linked profile selected (cleared by a user's choice)
    };

    Impl(IProfileActivator& a, IOwnerThread& o, ITimerService& t) : activator(a), owner(o), timers(t) {}

    std::optional<Target> TargetIn(const KindState& kind) const {
        for (const LinkedProfile& profile : kind.profiles) {
            for (const std::string& name : profile.programs) {
                if (!observed.running) {
                    if (observed.focused && observed.focused->Matches(name)) {
                        return Target{profile.id, name, *observed.focused};
                    }
                    continue;
                }
                for (const ProgramIdentity& program : observed.programs) {
                    if (program.Matches(name)) return Target{profile.id, name, program};
                }
            }
        }
        return std::nullopt;
    }

    void Observe(Observation observation) {
        observed = std::move(observation);
        // Every report starts the settle time again: only a program that
        // keeps the focus for kSettleMs is acted on.
        timers.SetTimer(this, kSettleTimer, ProgramProfileSwitcher::kSettleMs, [this] { Settle(); });
    }

    void Settle() {
        std::optional<ProgramIdentity> settledNow;
        if (!observed.running) settledNow = observed.focused;
        for (auto& [kindName, kind] : kinds) {
            const std::optional<Target> target = TargetIn(kind);
            if (observed.running && target && !settledNow) settledNow = target->program;
            const std::optional<ProgramIdentity> follow =
                observed.running ? (target ? std::optional<ProgramIdentity>(target->program) : std::nullopt)
                                 : observed.focused;
            if (kind.settled && kind.followed == follow) continue;
            kind.settled = true;
            kind.followed = follow;
            if (target) {
                const std::string selected = activator.SelectedProfileId(kindName);
                // Moving from one linked program to another keeps the profile
                // chosen before the first.
                if (!kind.before) kind.before = selected;
                kind.linkedName = target->linkedName;
                if (selected == target->profileId) {
                    kind.inUse = target->profileId;
                    continue;
                }
                ProgramSwitch change{kindName, target->profileId, target->linkedName, {}, false, false};
                if (Activate(change)) kind.inUse = target->profileId;
            } else if (kind.before) {
                const std::string back = *kind.before;
                const std::string left = kind.linkedName;
                kind.before.reset();
                kind.inUse.reset();
                kind.linkedName.clear();
                if (back.empty() || activator.SelectedProfileId(kindName) == back) continue;
                Activate(ProgramSwitch{kindName, back, {}, left, true, false});
            }
        }
        settled = std::move(settledNow);
    }

    bool Activate(ProgramSwitch change) {
        std::string error;
        change.applied = activator.ActivateProfile(change.kindName, change.profileId, error);
        std::string line = std::string(debug::kProgramProfileSwitch) + change.kindName + " -> " + change.profileId +
                           (change.back ? " back from " + change.leftProgram : " for " + change.programName);
        if (!change.applied) {
            lastError = "the " + change.kindName + " profile could not be switched: " + error;
            line += " failed: " + error;
        }
        DebugLine(PrintableText(line));
        if (observer) observer(change);
        return change.applied;
    }

    IProfileActivator& activator;
    IOwnerThread& owner;
    ITimerService& timers;
    // Tasks posted from the watch threads run only while this lives.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::map<std::string, KindState> kinds;
    Observation observed;
    std::optional<ProgramIdentity> settled;
    std::string lastError;
    std::function<void(const ProgramSwitch&)> observer;
};

ProgramProfileSwitcher::ProgramProfileSwitcher(IProfileActivator& activator, IOwnerThread& owner, ITimerService& timers)
    : impl_(std::make_unique<Impl>(activator, owner, timers)) {}

ProgramProfileSwitcher::~ProgramProfileSwitcher() {
    impl_->timers.KillTimers(impl_.get());
    impl_->alive.reset();
}

void ProgramProfileSwitcher::SetProfileList(const std::string& kindName, const ProfileList& list) {
    std::vector<LinkedProfile> profiles;
    for (size_t i = 0; i < list.Count(); ++i) {
        std::vector<std::string> programs = list.LinkedProgramsAt(i);
        if (!programs.empty()) profiles.push_back({list.IdAt(i), std::move(programs)});
    }
    const bool arrived = impl_->kinds.find(kindName) == impl_->kinds.end();
    impl_->kinds[kindName].profiles = std::move(profiles);
    // A kind whose device arrives while a linked program is in use gets its
    // profile without waiting for the focus to change.
    const Impl::Observation& observed = impl_->observed;
    if (arrived && (observed.focused || !observed.programs.empty())) {
        impl_->timers.SetTimer(impl_.get(), kSettleTimer, kSettleMs, [impl = impl_.get()] { impl->Settle(); });
    }
}

std::vector<std::string> ProgramProfileSwitcher::LinkedNames() const {
    std::vector<std::string> names;
    for (const auto& [kindName, kind] : impl_->kinds) {
        for (const LinkedProfile& profile : kind.profiles) {
            for (const std::string& name : profile.programs) {
                const bool known = std::any_of(names.begin(), names.end(),
                                               [&](const std::string& seen) { return EqualsIgnoringCase(seen, name); });
                if (!known) names.push_back(name);
            }
        }
    }
    return names;
}

void ProgramProfileSwitcher::OnUserSelected(const std::string& kindName, const std::string& profileId) {
    auto found = impl_->kinds.find(kindName);
    if (found == impl_->kinds.end()) return;
    Impl::KindState& kind = found->second;
    // The user's profile stays while the program keeps the focus; the one
    // to go back to stays as it was. Without a linked program in use the
    // activator's selection is already the one to go back to.
    if (kind.inUse && *kind.inUse != profileId) kind.inUse.reset();
}

std::optional<ProgramIdentity> ProgramProfileSwitcher::SettledProgram() const {
    return impl_->settled;
}

std::optional<std::string> ProgramProfileSwitcher::LinkedProfileInUse(const std::string& kindName) const {
    auto found = impl_->kinds.find(kindName);
    if (found == impl_->kinds.end()) return std::nullopt;
    return found->second.inUse;
}

std::string ProgramProfileSwitcher::LastError() const {
    return impl_->lastError;
}

void ProgramProfileSwitcher::SetSwitchObserver(std::function<void(const ProgramSwitch&)> observer) {
    impl_->observer = std::move(observer);
}

void ProgramProfileSwitcher::OnFocusedProgram(std::optional<ProgramIdentity> program) {
    Impl::Observation observation;
    observation.focused = std::move(program);
    Impl* impl = impl_.get();
    impl->owner.Post([impl, alive = std::weak_ptr<bool>(impl->alive), observation = std::move(observation)]() mutable {
        if (alive.expired()) return;
        impl->Observe(std::move(observation));
    });
}

void ProgramProfileSwitcher::OnRunningPrograms(std::vector<ProgramIdentity> programs) {
    Impl::Observation observation;
    observation.running = true;
    observation.programs = std::move(programs);
    Impl* impl = impl_.get();
    impl->owner.Post([impl, alive = std::weak_ptr<bool>(impl->alive), observation = std::move(observation)]() mutable {
        if (alive.expired()) return;
        impl->Observe(std::move(observation));
    });
}

}  // namespace ivra
