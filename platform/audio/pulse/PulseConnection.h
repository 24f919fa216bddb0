// A connection to a PulseAudio server, run by libpulse's threaded main loop,
// with the requests the filter host needs. Every request waits for the
// server's answer up to the time-out (a timer on the main loop wakes the
// wait), never by polling; a lost connection ends the wait at once.
//
// The server is the one the environment names (PULSE_SERVER, the user's
// client.conf, else the user's runtime folder); no daemon is started.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioPropertyBackend.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace ivra {

class PulseConnection {
public:
    struct Server {
        std::string name;  // "pulseaudio", "PulseAudio (on PipeWire 1.0.5)"
        std::string defaultSink;
        std::string defaultSource;
    };
    struct Node {
        uint32_t index = 0;
        AudioEndpoint endpoint = AudioEndpoint::kPlayback;  // sink or source
        std::string name;
        std::string description;
        std::map<std::string, std::string> properties;
        bool monitor = false;  // a sink's monitor source
    };
    struct Module {
        uint32_t index = 0;
        std::string name;  // "module-ladspa-sink"
        std::string argument;
    };
    struct SinkInput {
        uint32_t index = 0;
        uint32_t sink = 0;
        uint32_t ownerModule = 0;  // PA_INVALID_INDEX for a client's stream
    };

    // Connects within `timeoutMs`; null with `why` when no server answers.
    // `onNodesChanged`, when given, is called on the client library's thread
    // when a sink or source appears or goes.
    static std::unique_ptr<PulseConnection> Open(int timeoutMs, std::string& why,
                                                 std::function<void()> onNodesChanged = {});
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Whether the connection still stands.
    bool Ready();

    std::optional<Server> ServerInfo(std::string& error);
    // Sinks, then sources (monitor sources included, marked).
    std::optional<std::vector<Node>> Nodes(std::string& error);
    std::optional<std::vector<Module>> Modules(std::string& error);
    std::optional<std::vector<SinkInput>> SinkInputs(std::string& error);

    // Loads a module; its index. The server has set the module up (its sink
    // or source listed) when this returns.
    std::optional<uint32_t> LoadModule(const std::string& name, const std::string& argument, std::string& error);
    // Unloads a module and returns once the server has removed it (the
    // server answers the request before it does).
    bool UnloadModule(uint32_t index, std::string& error);
    bool MoveSinkInput(uint32_t index, const std::string& sinkName, std::string& error);
    bool SetDefault(AudioEndpoint which, const std::string& name, std::string& error);

private:
    class Lock;

    explicit PulseConnection(int timeoutMs);
    bool Connect(std::string& error);
    // With the main loop locked: waits until `done` holds, the time-out
    // passes or the connection fails.
    bool WaitUntil(const std::function<bool()>& done, std::string& error);
    // With the main loop locked: waits for `operation` and releases it.
    bool Await(pa_operation* operation, std::string& error);
    std::string LastError() const;

    int timeoutMs_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::set<uint32_t> removedModules_;  // guarded by the main loop's lock
    std::function<void()> onNodesChanged_;
};

}  // namespace ivra
