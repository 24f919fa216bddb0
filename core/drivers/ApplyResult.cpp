/*
 * Summarises per-part results in the order they were added: Ok tolerates parts that were away,
 * AllWritten does not, Find gives a part's entry, and Describe lists the parts that were not
 * written.
 */
#include "drivers/ApplyResult.h"

namespace ivra {

bool ApplyResult::Ok() const {
    for (const PartResult& part : parts) {
        // Example: parts kWritten and kAway give Ok true but AllWritten false; one kRefused makes
        // both false.
        if (!part.Ok() && part.outcome != PartOutcome::kAway) return false;
    }
    return true;
}

bool ApplyResult::AllWritten() const {
    for (const PartResult& part : parts) {
        if (!part.Ok()) return false;
    }
    return true;
}

const PartResult* ApplyResult::Find(DevicePart part) const {
    for (const PartResult& result : parts) {
        // The first entry wins if a part was added twice; the pointer is into `parts` and is
        // invalidated by a later Add.
        if (result.part == part) return &result;
    }
    return nullptr;
}

std::string ApplyResult::Describe() const {
    std::string text;
    for (const PartResult& part : parts) {
        if (part.Ok()) continue;
        if (!text.empty()) text += '\n';
        text += PartName(part.part);
        text += ": ";
        // With no reason given, an away part gets the not-connected text, and a refused or failed
        // part gets "not written".
        text += part.reason.empty()
                    ? (part.outcome == PartOutcome::kAway ? "the device is not connected" : "not written")
                    : part.reason;
    }
    return text;
}

const char* PartName(DevicePart part) {
    switch (part) {
        case DevicePart::kProfile: return "profile";
        case DevicePart::kSettings: return "settings";
        case DevicePart::kMacros: return "macros";
        case DevicePart::kKeys: return "keys";
        case DevicePart::kLight: return "light";
        case DevicePart::kRecoil: return "recoil";
    }
    // Reached only for values outside the enumerators.
    return "part";
}

}  // namespace ivra
