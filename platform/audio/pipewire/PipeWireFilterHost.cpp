#include "PipeWireFilterHost.h"

#include <json/json.h>

#include "FilterChainArguments.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

const char* ConfiguredDefaultKey(AudioEndpoint which) {
    return which == AudioEndpoint::kPlayback ? "default.configured.audio.sink" : "default.configured.audio.source";
}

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
    if (!reader->parse(value.data(), value.data() + value.size(), &root, &errors) || !root.isObject() ||
        !root["name"].isString()) {
        return {};
    }
    return root["name"].asString();
}

std::string DefaultValue(const std::string& name) {
    Json::Value root(Json::objectValue);
    root["name"] = name;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root);
}

}  // namespace

PipeWireFilterHost::PipeWireFilterHost(const SoundServerOptions& options)
    : options_(options), pitchPlugin_(FindLadspaPitchPlugin(options.ladspaFolders)) {}

PipeWireFilterHost::~PipeWireFilterHost() = default;

bool PipeWireFilterHost::Connect(std::string& why) {
    equaliser_ = {};
    voice_ = {};
    lastAttempt_ = std::chrono::steady_clock::now();
    connection_ = PipeWireConnection::Open(options_.timeoutMs, filter_chain::kOurPrefix, why);
    return connection_ != nullptr;
}

std::string PipeWireFilterHost::ServerName() const {
    return "PipeWire";
}

bool PipeWireFilterHost::Reachable(std::string& why) {
    if (connection_) {
        if (connection_->Alive(why)) return true;
        // The filters went with the connection: the daemon removed them.
        DebugLine("PipeWire: " + why);
        equaliser_ = {};
        voice_ = {};
        connection_.reset();
        connectError_ = why;
    }
    if (std::chrono::steady_clock::now() - lastAttempt_ < kRetryAfter) {
        why = connectError_;
        return false;
    }
    if (Connect(why)) return true;
    connectError_ = why;
    return false;
}

std::vector<SoundServerNode> PipeWireFilterHost::Nodes() {
    std::string why;
    if (!Reachable(why) || !connection_->Sync()) return {};
    std::vector<SoundServerNode> nodes;
    for (PipeWireConnection::Node& node : connection_->Nodes()) {
        const std::string name = Property(node, "node.name");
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
        listed.properties = std::move(node.properties);
        nodes.push_back(std::move(listed));
    }
    return nodes;
}

bool PipeWireFilterHost::CanFilter(AudioEndpoint which, std::string& why) {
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
    const auto isListed = [node](const std::vector<PipeWireConnection::Node>& nodes) {
        for (const PipeWireConnection::Node& listed : nodes) {
            if (Property(listed, "node.name") == node) return true;
        }
        return false;
    };
    if (chain.module != nullptr) {
        connection_->UnloadModule(chain.module);
        chain = {};
        if (!connection_->WaitFor([&](const auto& nodes) { return !isListed(nodes); })) {
            error = std::string("PipeWire still lists ") + node;
            return false;
        }
    }
    if (!arguments) return true;
    chain.module = connection_->LoadModule(filter_chain::kModule, *arguments, error);
    if (chain.module == nullptr) return false;
    chain.target = target;
    if (!connection_->WaitFor(isListed)) {
        error = std::string("PipeWire did not list ") + node + " in time";
        connection_->UnloadModule(chain.module);
        chain = {};
        return false;
    }
    return true;
}

bool PipeWireFilterHost::SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains,
                                      std::string& filterNode, std::string& error) {
    if (!Reachable(error)) return false;
    filterNode = filter_chain::kEqualiserNode;
    if (!gains) return Replace(equaliser_, filter_chain::kEqualiserNode, std::nullopt, {}, error);
    // A loaded chain takes new gains as it runs: no reload, no gap.
    if (equaliser_.module != nullptr && equaliser_.target == sink.name) {
        return connection_->SetFilterParams(filter_chain::kEqualiserNode, filter_chain::EqualiserParams(*gains), error);
    }
    return Replace(equaliser_, filter_chain::kEqualiserNode, filter_chain::EqualiserArguments(sink, *gains), sink.name,
                   error);
}

bool PipeWireFilterHost::SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                                  std::string& filterNode, std::string& error) {
    if (!Reachable(error)) return false;
    filterNode = filter_chain::kVoiceNode;
    if (!pitch) return Replace(voice_, filter_chain::kVoiceNode, std::nullopt, {}, error);
    if (!CanFilter(AudioEndpoint::kCapture, error)) return false;
    // The filter parameters are set on the chain's capture side.
    if (voice_.module != nullptr && voice_.target == source.name) {
        return connection_->SetFilterParams(filter_chain::kVoiceInput, filter_chain::VoiceParams(*pitchPlugin_, *pitch),
                                            error);
    }
    return Replace(voice_, filter_chain::kVoiceNode, filter_chain::VoiceArguments(source, *pitchPlugin_, *pitch),
                   source.name, error);
}

std::string PipeWireFilterHost::DefaultNode(AudioEndpoint which) {
    std::string why;
    if (!Reachable(why) || !connection_->Sync()) return {};
    return NameInDefault(connection_->DefaultMetadata(ConfiguredDefaultKey(which)));
}

bool PipeWireFilterHost::SetDefaultNode(AudioEndpoint which, const std::string& name, std::string& error) {
    if (!Reachable(error)) return false;
    return connection_->SetDefaultMetadata(ConfiguredDefaultKey(which), "Spa:String:JSON",
                                           name.empty() ? std::string() : DefaultValue(name), error);
}

std::unique_ptr<ISoundFilterHost> ConnectPipeWire(const SoundServerOptions& options, std::string& why) {
    auto host = std::make_unique<PipeWireFilterHost>(options);
    if (!host->Connect(why)) return nullptr;
    return host;
}

}  // namespace ivra
