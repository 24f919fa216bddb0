/*
 * Lists and matches the names a program is known by, visiting the five name fields in the same
 * order each time, from the Windows executable to comm, and skipping empty ones.
 */
#include "models/programs/ProgramIdentity.h"

#include <algorithm>

#include "base/TextHelpers.h"

namespace ivra {

std::vector<std::string> ProgramIdentity::Names() const {
    std::vector<std::string> names;
    for (const std::string* name : {&windowsExecutable, &executable, &windowClass, &windowInstance, &comm}) {
        if (name->empty()) continue;
        // Duplicates are dropped without regard to case, and the first spelling wins: "Game.exe"
        // followed by "game.exe" gives only "Game.exe".
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const std::string& known) { return EqualsIgnoringCase(known, *name); });
        if (!seen) names.push_back(*name);
    }
    return names;
}

bool ProgramIdentity::Matches(std::string_view linkedName) const {
    if (linkedName.empty()) return false;
    for (const std::string* name : {&windowsExecutable, &executable, &windowClass, &windowInstance, &comm}) {
        if (!name->empty() && EqualsIgnoringCase(*name, linkedName)) return true;
    }
    return false;
}

}  // namespace ivra
