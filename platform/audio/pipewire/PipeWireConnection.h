// One connection to the PipeWire daemon from our own process: a thread loop
// that runs libpipewire's callbacks, a context with a core connected to the
// daemon, and what the registry tells about it, kept up to date:
// - the audio sinks and sources (Audio/Sink, Audio/Source,
//   Audio/Source/Virtual) with their full properties;
// - the filter parameters ("params" of the Props) of the nodes whose name
//   starts with a given prefix (our filters), followed as they change;
// - the properties of the "default" metadata (subject 0).
//
// Modules loaded through it run in our process and end with it.
//
// Every call is made from one thread (the owner's); each one that waits for
// the daemon waits at most the time-out given at Open, on a condition the
// loop's callbacks signal.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundServerNode.h"

struct pw_impl_module;

namespace ivra {

class PipeWireConnection {
public:
    // A node as the registry shows it: a sink or source, or one of ours.
    struct Node {
        uint32_t id = 0;
        std::string mediaClass;
        std::map<std::string, std::string> properties;
        // Our filters' parameters by name ("band3:Gain"), as the daemon
        // last reported them.
        std::map<std::string, double> filterParams;
    };

    // Connects; null with `why` when no daemon answers in time.
    // `followedPrefix` names the nodes whose filter parameters are followed.
    // `onNodesChanged`, when given, is called on the loop's thread when a
    // sink or source (not one of ours) appears or goes.
    static std::unique_ptr<PipeWireConnection> Open(int timeoutMs, std::string followedPrefix, std::string& why,
                                                    std::function<void()> onNodesChanged = {});
    ~PipeWireConnection();
    PipeWireConnection(const PipeWireConnection&) = delete;
    PipeWireConnection& operator=(const PipeWireConnection&) = delete;

    // Whether the connection still stands; why not.
    bool Alive(std::string& why) const;
    // Waits until the daemon has answered everything asked before, so the
    // registry's picture is current. False when it did not answer in time.
    bool Sync();

    std::vector<Node> Nodes();
    // The value of a "default" metadata key; empty when unset.
    std::string DefaultMetadata(const std::string& key);
    // Sets a "default" metadata key (an empty value deletes it) and waits
    // until the daemon reports the new value.
    bool SetDefaultMetadata(const std::string& key, const std::string& type, const std::string& value,
                            std::string& error);

    // Loads a module into our context; null with `error` when it fails.
    pw_impl_module* LoadModule(const std::string& name, const std::string& arguments, std::string& error);
    // Unloads a module of ours; one that has ended already is left alone.
    void UnloadModule(pw_impl_module* module);
    // Whether a module we loaded still exists.
    bool Loaded(pw_impl_module* module);

    // Sets filter parameters on the node named `nodeName` (its Props
    // "params") and waits until the daemon reports them.
    bool SetFilterParams(const std::string& nodeName, const std::vector<std::pair<std::string, double>>& params,
                         std::string& error);

    // Waits until `condition` (called with the registry's picture locked)
    // holds, bounded by the time-out. False when it did not in time or the
    // connection was lost.
    bool WaitFor(const std::function<bool(const std::vector<Node>&)>& condition);

private:
    struct State;
    explicit PipeWireConnection(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace ivra
