/*
 * Runs the headset's filters and defaults over one PipeWireConnection. Reachable opens the
 * connection, or reopens it after a loss, and reloads every chain whose arguments were kept;
 * Nodes, the setters and the default calls go through it first. Each filter is a Chain, and
 * Replace unloads the old module, waits until its node leaves the registry, loads the new one and
 * waits until the node appears. SetEqualiser and SetVoice change a running chain's parameters in
 * place when it already serves the same node, and rebuild it otherwise. Defaults are read and
 * written as JSON objects in the "default" metadata.
 */
#include "PipeWireFilterHost.h"

#include <json/json.h>

#include "FilterChainArguments.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

// Playback maps to the sink key; any other endpoint maps to the source key.
const char* ConfiguredDefaultKey(AudioEndpoint which) {
    return which == AudioEndpoint::kPlayback ? "default.configured.audio.sink" : "default.configured.audio.source";
}

// A missing key gives an empty string, so a node without "node.name" matches no real filter name.
std::string Property(const PipeWireConnection::Node& node, const char* key) {
    const auto found = node.properties.find(key);
    return found != node.properties.end() ? found->second : std::string();
}

// The name in a default's value: {"name": "alsa_output.usb-..."}.
std::string NameInDefault(const std::string& value) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // A value that does not parse, is not an object, or has no string "name" gives an empty
    // result, which DefaultNode passes on as no default. An unset key's empty value lands here
    // too.
    if (!reader->parse(value.data(), value.data() + value.size(), &root, &errors) || !root.isObject() ||
        !root["name"].isString()) {
        return {};
    }
    return root["name"].asString();
}

// The inverse of NameInDefault: an empty indentation makes the writer put the object on one line
// with no newlines.
std::string DefaultValue(const std::string& name) {
    Json::Value root(Json::objectValue);
    root["name"] = name;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

}  // namespace

// The pitch plugin is looked up once, so whether capture can be filtered is fixed for this host's
// lifetime.
PipeWireFilterHost::PipeWireFilterHost(const SoundServerOptions& options)
    : options_(options), pitchPlugin_(FindLadspaPitchPlugin(options.ladspaFolders)) {}

PipeWireFilterHost::~PipeWireFilterHost() = default;

// Assigning to connection_ destroys any previous connection first. The callback holds only the
// address of nodesChanged_, which outlives every connection made here.
bool PipeWireFilterHost::Connect(std::string& why) {
    connection_ = PipeWireConnection::Open(options_.timeoutMs, filter_chain::kOurPrefix, why,
                                           [signal = &nodesChanged_] { signal->Raise(); });
    return connection_ != nullptr;
}

std::string PipeWireFilterHost::ServerName() const {
    return "PipeWire";
}

bool PipeWireFilterHost::Reachable(std::string& why) {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // A live connection answers at once; a lost one is dropped and a new one is tried straight
    // away, with no wait.
    if (connection_) {
        if (connection_->Alive(why)) return true;
        // The filters went with the connection: the daemon removed them, and
        // the modules end with our side of it.
        DebugLine("PipeWire: " + why);
        // The module pointers are cleared, not unloaded, because they ended with the connection;
        // the kept arguments and targets stay so the chains can be put back.
        equaliser_.module = nullptr;
        voice_.module = nullptr;
        connection_.reset();
        connectError_ = why;
    } else if (lastFailure_ && now - *lastFailure_ < kRetryAfter) {
        why = connectError_;
        return false;
    }
    if (!Connect(why)) {
        connectError_ = why;
        lastFailure_ = now;
        return false;
    }
    // Success clears the throttle, so the next loss reconnects at once.
    lastFailure_.reset();
    // The filters that were in place come back with their settings.
    for (auto [chain, node] :
         {std::pair{&equaliser_, filter_chain::kEqualiserNode}, std::pair{&voice_, filter_chain::kVoiceNode}}) {
        if (chain->arguments.empty()) continue;
        // Copies are taken because Replace assigns chain->target and chain->arguments, and clears
        // the whole chain on failure, while reading these values. A chain that cannot be put back
        // is left empty and is not tried again on a later reconnect; Reachable still returns true.
        const std::string arguments = chain->arguments;
        const std::string target = chain->target;
        std::string error;
        if (!Replace(*chain, node, arguments, target, error)) {
            DebugLine("PipeWire: " + std::string(node) + " could not be put back: " + error);
        }
    }
    return true;
}

std::vector<SoundServerNode> PipeWireFilterHost::Nodes() {
    std::string why;
    // Sync makes the registry's picture current before it is read; an unreachable daemon or a
    // failed sync gives an empty list.
    if (!Reachable(why) || !connection_->Sync()) return {};
    std::vector<SoundServerNode> nodes;
    for (PipeWireConnection::Node& node : connection_->Nodes()) {
        const std::string name = Property(node, "node.name");
        // Our own filter nodes, found by name prefix, are left out of the list.
        if (name.rfind(filter_chain::kOurPrefix, 0) == 0) continue;
        SoundServerNode listed;
        if (node.mediaClass == "Audio/Sink") {
            listed.endpoint = AudioEndpoint::kPlayback;
        } else if (node.mediaClass == "Audio/Source" || node.mediaClass == "Audio/Source/Virtual") {
            listed.endpoint = AudioEndpoint::kCapture;
        } else {
            continue;
        }
        listed.name = name;
        listed.description = Property(node, "node.description");
        // The properties are moved, because Nodes() returned its own copy.
        listed.properties = std::move(node.properties);
        nodes.push_back(std::move(listed));
    }
    return nodes;
}

bool PipeWireFilterHost::CanFilter(AudioEndpoint which, std::string& why) {
    // Only capture needs the LADSPA pitch plugin; playback can always be filtered.
    if (which == AudioEndpoint::kCapture && !pitchPlugin_) {
        why = kNoPitchPlugin;
        return false;
    }
    return true;
}

std::string PipeWireFilterHost::FilterName(AudioEndpoint which) {
    if (which == AudioEndpoint::kCapture && pitchPlugin_) {
        return "PipeWire filter chain (" + pitchPlugin_->displayName + ")";
    }
    return "PipeWire filter chain";
}

bool PipeWireFilterHost::Replace(Chain& chain, const char* node, const std::optional<std::string>& arguments,
                                 const std::string& target, std::string& error) {
    // Matches the exact "node.name", so a node whose name only starts with `node` does not count.
    const auto isListed = [node](const std::vector<PipeWireConnection::Node>& nodes) {
        for (const PipeWireConnection::Node& listed : nodes) {
            if (Property(listed, "node.name") == node) return true;
        }
        return false;
    };
    if (chain.module != nullptr) {
        connection_->UnloadModule(chain.module);
        // The chain is cleared before the wait, so a time-out leaves no record of the unloaded
        // module.
        chain = {};
        if (!connection_->WaitFor([&](const auto& nodes) { return !isListed(nodes); })) {
            error = std::string("PipeWire still lists ") + node;
            return false;
        }
    }
    // With no arguments the call only removes, and success means the old node is gone.
    if (!arguments) return true;
    chain.module = connection_->LoadModule(filter_chain::kModule, *arguments, error);
    if (chain.module == nullptr) {
        // A failed load leaves the chain empty, with its kept arguments dropped as well.
        chain = {};
        return false;
    }
    // The target and arguments are recorded only once the module has loaded, so a reconnect
    // reloads exactly what last loaded.
    chain.target = target;
    chain.arguments = *arguments;
    if (!connection_->WaitFor(isListed)) {
        error = std::string("PipeWire did not list ") + node + " in time";
        // A node that never appears has its fresh module unloaded and the chain cleared, so the
        // host does not count it as in place; no wait follows this unload.
        connection_->UnloadModule(chain.module);
        chain = {};
        return false;
    }
    return true;
}

bool PipeWireFilterHost::SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains,
                                      std::string& filterNode, std::string& error) {
    if (!Reachable(error)) return false;
    // filterNode is set before the work, so the caller learns the node name even when the change
    // then fails.
    filterNode = filter_chain::kEqualiserNode;
    if (!gains) return Replace(equaliser_, filter_chain::kEqualiserNode, std::nullopt, {}, error);
    // A loaded chain takes new gains as it runs: no reload, no gap.
    if (connection_->Loaded(equaliser_.module) && equaliser_.target == sink.name) {
        if (!connection_->SetFilterParams(filter_chain::kEqualiserNode, filter_chain::EqualiserParams(*gains), error)) {
            return false;
        }
        // The stored arguments follow the new gains, so a reconnect loads the chain with them.
        equaliser_.arguments = filter_chain::EqualiserArguments(sink, *gains);
        return true;
    }
    return Replace(equaliser_, filter_chain::kEqualiserNode, filter_chain::EqualiserArguments(sink, *gains), sink.name,
                   error);
}

bool PipeWireFilterHost::SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                                  std::string& filterNode, std::string& error) {
    if (!Reachable(error)) return false;
    filterNode = filter_chain::kVoiceNode;
    if (!pitch) return Replace(voice_, filter_chain::kVoiceNode, std::nullopt, {}, error);
    // This check comes after the removal path, so a voice filter can be removed even without the
    // plugin.
    if (!CanFilter(AudioEndpoint::kCapture, error)) return false;
    // The filter parameters are set on the chain's capture side.
    if (connection_->Loaded(voice_.module) && voice_.target == source.name) {
        // The parameters go to the chain's input node (kVoiceInput), not to the node named in
        // filterNode.
        if (!connection_->SetFilterParams(filter_chain::kVoiceInput, filter_chain::VoiceParams(*pitchPlugin_, *pitch),
                                          error)) {
            return false;
        }
        voice_.arguments = filter_chain::VoiceArguments(source, *pitchPlugin_, *pitch);
        return true;
    }
    return Replace(voice_, filter_chain::kVoiceNode, filter_chain::VoiceArguments(source, *pitchPlugin_, *pitch),
                   source.name, error);
}

std::string PipeWireFilterHost::DefaultNode(AudioEndpoint which) {
    std::string why;
    // Empty when unreachable, when the sync fails, or when the key is unset or unreadable.
    if (!Reachable(why) || !connection_->Sync()) return {};
    return NameInDefault(connection_->DefaultMetadata(ConfiguredDefaultKey(which)));
}

bool PipeWireFilterHost::SetDefaultNode(AudioEndpoint which, const std::string& name, std::string& error) {
    if (!Reachable(error)) return false;
    // An empty name sends an empty value, which deletes the key.
    return connection_->SetDefaultMetadata(ConfiguredDefaultKey(which), "Spa:String:JSON",
                                           name.empty() ? std::string() : DefaultValue(name), error);
}

std::unique_ptr<ISoundFilterHost> ConnectPipeWire(const SoundServerOptions& options, std::string& why) {
    auto host = std::make_unique<PipeWireFilterHost>(options);
    // Connects eagerly; a failure here returns null at once, with no retry.
    if (!host->Connect(why)) return nullptr;
    return host;
}

}  // namespace ivra
