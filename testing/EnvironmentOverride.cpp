/*
 * Saves each variable's value, or its absence, before the first change made here, and on
 * destruction sets each one back or removes it, in the reverse order of first change.
 */
#include "EnvironmentOverride.h"

#include <algorithm>
#include <cstdlib>

namespace ivra::sim {

EnvironmentOverride::~EnvironmentOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

void EnvironmentOverride::Remember(const std::string& name) {
    const bool known =
        std::any_of(saved_.begin(), saved_.end(), [&](const auto& entry) { return entry.first == name; });
    // A later change keeps the first saved value, so the destructor restores the value from before
    // any change here, not one in between.
    if (known) return;
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

void EnvironmentOverride::Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentOverride::Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
}

}  // namespace ivra::sim
