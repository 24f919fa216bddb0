/*
 * Keeps the simulator's scripted faults and decides, frame by frame, which of them apply. One
 * table maps each SimFaultKind to its file name in both directions. SimFaultScript guards its
 * fault list and its per-command frame counters with one mutex. OnFrame counts the frame before
 * matching, so occurrence is compared with a count that includes the current frame.
 */
#include "SimFaultScript.h"

namespace ivra::sim {

namespace {

struct KindName {
    SimFaultKind kind;
    const char* name;
};

constexpr KindName kKindNames[] = {
    {SimFaultKind::kNoAnswer, "noAnswer"},
    {SimFaultKind::kStaleEcho, "staleEcho"},
    {SimFaultKind::kStatus, "status"},
    {SimFaultKind::kReceiverAnswer, "receiverAnswer"},
    {SimFaultKind::kUnplugDuringRead, "unplugDuringRead"},
};

}  // namespace

const char* SimFaultKindName(SimFaultKind kind) {
    for (const KindName& k : kKindNames) {
        if (k.kind == kind) return k.name;
    }
    // A kind that is not in the table reads as "?".
    return "?";
}

std::optional<SimFaultKind> SimFaultKindFromName(const std::string& name) {
    for (const KindName& k : kKindNames) {
        if (name == k.name) return k.kind;
    }
    return std::nullopt;
}

void SimFaultScript::Add(const SimFault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
}

void SimFaultScript::Clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<SimFault> SimFaultScript::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

SimFaultDecision SimFaultScript::OnFrame(uint8_t command) {
    std::lock_guard lock(mutex_);
    // Example: a fault for command 7 with occurrence 2 matches only the second frame of command 7,
    // while occurrence 0 matches every one. Clear leaves these counters as they are.
    const uint32_t count = ++seen_[command];
    SimFaultDecision decision;
    for (const SimFault& fault : faults_) {
        if (fault.command != command) continue;
        if (fault.occurrence != 0 && fault.occurrence != count) continue;
        // A stale echo only sets a flag, so it can combine with a replacement. Among the other
        // kinds, the first match in list order wins.
        if (fault.kind == SimFaultKind::kStaleEcho) {
            decision.staleEchoFirst = true;
        } else if (!decision.replacement) {
            decision.replacement = fault;
        }
    }
    return decision;
}

uint32_t SimFaultScript::Seen(uint8_t command) const {
    std::lock_guard lock(mutex_);
    const auto it = seen_.find(command);
    return it == seen_.end() ? 0 : it->second;
}

}  // namespace ivra::sim
