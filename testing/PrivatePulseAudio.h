// A PulseAudio daemon of a test's own: started in a private runtime folder
// (and private home, config and state folders, so nothing touches the
// machine's settings) with a null sink "test_headset_sink" and a null
// source "test_headset_source" standing in for a headset's, and stopped
// when the object goes. It runs as root too (as in CI), without sound
// hardware, D-Bus or a display.
//
// While the object lives, this process's PulseAudio clients (libpulse,
// pactl) talk to it: PULSE_SERVER and the client's cookie and config
// point at it, and are put back afterwards.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "EnvironmentOverride.h"
#include "TemporaryFolder.h"

namespace ivra::sim {

class PrivatePulseAudio {
public:
    static constexpr const char* kSink = "test_headset_sink";
    static constexpr const char* kSource = "test_headset_source";

    // Starts the daemon and waits (bounded) until it answers.
    PrivatePulseAudio();
    ~PrivatePulseAudio();
    PrivatePulseAudio(const PrivatePulseAudio&) = delete;
    PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;

    bool Started() const { return error_.empty(); }
    // Why it did not start, with the daemon's last words.
    const std::string& Error() const { return error_; }
    std::string ServerAddress() const;
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    // Runs pactl against the daemon (for at most 10 s): its output, or
    // nullopt when it failed.
    std::optional<std::string> Pactl(const std::vector<std::string>& arguments) const;

private:
    bool Start();
    bool AwaitSocket();
    void Stop();
    std::string DaemonLog() const;

    TemporaryFolder folder_{"ivra-pulse"};
    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::string error_;
    EnvironmentOverride environment_;
};

}  // namespace ivra::sim
