// A PipeWire of the tests' own: a session D-Bus, the pipewire daemon and
// the WirePlumber session manager in a private runtime folder, home and
// configuration, with a null sink "test_headset_sink" and a null source
// "test_headset_source" standing in for the headset's. Nothing touches the
// machine's own sound: the session manager's device monitors are off.
//
// While the object lives, this process's environment points at the private
// daemon (XDG_RUNTIME_DIR and the rest), so libpipewire and the pw-* tools
// reach it; the destructor stops the daemons and restores the environment.
#pragma once

#include <sys/types.h>

#include <json/json.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EnvironmentOverride.h"
#include "TemporaryFolder.h"

namespace ivra::sim {

class PrivatePipeWire {
public:
    static constexpr const char* kSink = "test_headset_sink";
    static constexpr const char* kSource = "test_headset_source";

    // Starts the daemons and waits (bounded) until the session manager has
    // chosen the test sink as the default; Error() says what failed.
    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    bool Ready() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // A folder for the test's own files, removed with the object.
    std::filesystem::path Scratch() const;

    // Stops the daemons now (a test of a vanished server).
    void Stop();
    // Stops them and starts them again with the same home, configuration
    // and state (a restarted server); false with Error() when they fail.
    bool Restart();

    // Runs a command in the private environment; its exit status.
    int Run(const std::string& command) const;
    // What pw-dump shows now; null when it fails.
    Json::Value Dump() const;

    // Reading a dump:
    // The name in a "default" metadata key ({"name": ...}); empty when unset.
    static std::string DefaultName(const Json::Value& dump, const std::string& key);
    // The node called `name`; null when there is none.
    static Json::Value NodeNamed(const Json::Value& dump, const std::string& name);
    // The filter parameters ("params" of the Props) of the node `name`.
    static std::map<std::string, double> FilterParams(const Json::Value& dump, const std::string& name);

private:
    struct Daemon {
        std::string name;
        pid_t pid = -1;
    };

    bool Start();
    bool WriteConfiguration();
    std::optional<Daemon> Spawn(const std::vector<std::string>& arguments, int outputFd);
    void Terminate(Daemon& daemon);

    sim::TemporaryFolder folder_{"ivra-pipewire"};
    EnvironmentOverride environment_;
    std::vector<Daemon> daemons_;  // in start order
    std::string error_;
};

}  // namespace ivra::sim
