// Environment variables set (or removed) for a test's private daemons and
// clients, and put back as they were when the object goes. Not for use
// while other threads read the environment.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ivra::sim {

class EnvironmentOverride {
public:
    EnvironmentOverride() = default;
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    // The value each variable had before its first change here.
    void Remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace ivra::sim
