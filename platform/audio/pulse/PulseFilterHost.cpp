#include "PulseFilterHost.h"

#include <algorithm>
#include <array>

#include "PulseConnection.h"
#include "PulseLadspaPlugins.h"
#include "PulseModuleArgument.h"
#include "audio/ChangeSignal.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

constexpr const char* kOurPrefix = "ivra_";
constexpr const char* kEqualiserSink = "ivra_equaliser";
// The equaliser with its new gains while the one named kEqualiserSink is
// reloaded.
constexpr const char* kEqualiserSwapSink = "ivra_equaliser_swap";
constexpr const char* kVoiceSource = "ivra_voice";
constexpr const char* kVoiceMixSink = "ivra_voice_mix";
constexpr const char* kVoicePitchPrefix = "ivra_voice_pitch";
constexpr std::array<const char*, 2> kVoicePitchSinks = {"ivra_voice_pitch_a", "ivra_voice_pitch_b"};

constexpr const char* kLadspaSink = "module-ladspa-sink";
constexpr const char* kNullSink = "module-null-sink";
constexpr const char* kLoopback = "module-loopback";
constexpr const char* kRemapSource = "module-remap-source";

using Module = PulseConnection::Module;

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Argument(const Module& module, const std::string& key) {
    const auto values = ParseModuleArgument(module.argument);
    const auto found = values.find(key);
    return found != values.end() ? found->second : std::string();
}

// A value in single quotes, for paths that may hold spaces.
std::string Quoted(const std::string& value) {
    std::string text = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') text += '\\';
        text += c;
    }
    return text + "'";
}

std::string Description(const char* key, const std::string& text) {
    return std::string(" ") + key + "='device.description=\"" + text + "\"'";
}

// The sink or source a module of ours makes, with its endpoint; empty for
// a module that makes none (the loopback) or is not ours.
std::string NodeOf(const Module& module, AudioEndpoint& which) {
    if (std::string sink = Argument(module, "sink_name"); StartsWith(sink, kOurPrefix) && module.name != kLoopback) {
        which = AudioEndpoint::kPlayback;
        return sink;
    }
    if (std::string source = Argument(module, "source_name"); StartsWith(source, kOurPrefix)) {
        which = AudioEndpoint::kCapture;
        return source;
    }
    return {};
}

bool IsOurs(const Module& module) {
    AudioEndpoint which{};
    if (!NodeOf(module, which).empty()) return true;
    return module.name == kLoopback && StartsWith(Argument(module, "sink"), kOurPrefix);
}

bool IsVoicePart(const Module& m) {
    return (m.name == kNullSink && Argument(m, "sink_name") == kVoiceMixSink) ||
           (m.name == kLadspaSink && StartsWith(Argument(m, "sink_name"), kVoicePitchPrefix)) ||
           (m.name == kLoopback && StartsWith(Argument(m, "sink"), kVoicePitchPrefix)) ||
           (m.name == kRemapSource && Argument(m, "source_name") == kVoiceSource);
}

// Unload order: what feeds a sink before the sink, so no module is taken
// down under another's feet.
int UnloadRank(const Module& module) {
    if (module.name == kRemapSource) return 0;
    if (module.name == kLoopback) return 1;
    if (module.name == kNullSink) return 3;
    return 2;
}

// The client library's thread raises the signal; the owner's loop watches it.
std::function<void()> RaiseOnNodeChanges(const std::shared_ptr<ChangeSignal>& signal) {
    return [signal] { signal->Raise(); };
}

class PulseFilterHost final : public ISoundFilterHost {
public:
    PulseFilterHost(const SoundServerOptions& options, std::shared_ptr<ChangeSignal> nodesChanged,
                    std::unique_ptr<PulseConnection> connection)
        : options_(options), nodesChanged_(std::move(nodesChanged)), connection_(std::move(connection)),
          equaliser_(pulse_ladspa::FindEqualiser(options.ladspaFolders)),
          pitch_(FindLadspaPitchPlugin(options.ladspaFolders)) {}

    std::string ServerName() const override { return "PulseAudio"; }

    bool Reachable(std::string& why) override {
        if (connection_ && connection_->Ready()) return true;
        // The server went away (a restart): connect again.
        connection_.reset();
        connection_ = PulseConnection::Open(options_.timeoutMs, why, RaiseOnNodeChanges(nodesChanged_));
        return connection_ != nullptr;
    }

    int ChangeDescriptor() override { return nodesChanged_->Descriptor(); }
    void TakeChanges() override { nodesChanged_->Clear(); }

    std::vector<SoundServerNode> Nodes() override {
        std::string error;
        std::vector<SoundServerNode> nodes;
        if (!Reachable(error)) return nodes;
        const auto listed = connection_->Nodes(error);
        if (!listed) {
            DebugLine("PulseAudio: " + error);
            return nodes;
        }
        for (const auto& node : *listed) {
            if (node.monitor || StartsWith(node.name, kOurPrefix)) continue;
            nodes.push_back({node.endpoint, node.name, node.description, node.properties});
        }
        return nodes;
    }

    bool CanFilter(AudioEndpoint which, std::string& why) override {
        if (which == AudioEndpoint::kPlayback && !equaliser_) {
            why = "the multiband equaliser plugin (swh-plugins' mbeq) is not installed";
            return false;
        }
        if (which == AudioEndpoint::kCapture && !pitch_) {
            why = "no LADSPA pitch plugin (rubberband-ladspa or swh-plugins) is installed";
            return false;
        }
        return true;
    }

    std::string FilterName(AudioEndpoint which) override {
        if (which == AudioEndpoint::kPlayback) return "PulseAudio LADSPA sink (mbeq)";
        return "PulseAudio LADSPA filter (" + (pitch_ ? pitch_->displayName : std::string("no pitch plugin")) + ")";
    }

    bool SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains, std::string& filterNode,
                      std::string& error) override;
    bool SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                  std::string& filterNode, std::string& error) override;

    std::string DefaultNode(AudioEndpoint which) override {
        std::string error;
        if (!Reachable(error)) return {};
        const auto server = connection_->ServerInfo(error);
        if (!server) return {};
        const std::string& current = which == AudioEndpoint::kPlayback ? server->defaultSink : server->defaultSource;
        Vanished& vanished = vanished_[Slot(which)];
        if (!vanished.name.empty()) {
            if (current == vanished.fellBackTo) return vanished.name;
            vanished = {};  // someone chose a default since
        }
        return current;
    }

    bool SetDefaultNode(AudioEndpoint which, const std::string& name, std::string& error) override {
        vanished_[Slot(which)] = {};
        // An empty name leaves the server's choice alone: PulseAudio has no
        // request that clears the configured default, and when the one
        // configured is gone it plays to the best sink (source) it has.
        if (name.empty()) return true;
        if (!Reachable(error)) return false;
        return connection_->SetDefault(which, name, error);
    }

    void RemoveStaleFilters() override {
        std::string error;
        const auto modules = Reachable(error) ? connection_->Modules(error) : std::nullopt;
        if (!modules) {
            DebugLine("PulseAudio: stale filters not removed: " + error);
            return;
        }
        std::vector<Module> ours;
        std::copy_if(modules->begin(), modules->end(), std::back_inserter(ours), IsOurs);
        if (!UnloadAll(ours, error)) DebugLine("PulseAudio: stale filters not removed: " + error);
    }

private:
    // The server reports, as its default, the sink (source) it falls back
    // to when the configured one is gone, not the configured name. When we
    // unload the default, the configured name is still ours; it is reported
    // as such while the server stays on the fallback, so the backend sees
    // its filter as the default and gives back the one it replaced.
    struct Vanished {
        std::string name;
        std::string fellBackTo;
    };
    static size_t Slot(AudioEndpoint which) { return which == AudioEndpoint::kPlayback ? 0 : 1; }

    std::vector<Module> ModulesWhere(const std::function<bool(const Module&)>& wanted, std::string& error);
    // Unloads a module; notes when it took the default with it.
    bool Unload(const Module& module, std::string& error);
    bool UnloadAll(std::vector<Module> modules, std::string& error);
    std::optional<Module> Load(const char* name, const std::string& argument, std::string& error);
    // Moves the streams of the sink `from` (and, for a sink that may be the
    // default, the default when it is `from`) to the sink `to`, then
    // unloads `from`.
    bool HandOver(const Module& from, const std::string& to, bool moveDefault, std::string& error);

    std::string EqualiserArgument(const std::string& name, const std::string& master, const std::string& controls) {
        return "sink_name=" + name + " sink_master=" + master + " plugin=" + Quoted(equaliser_->file.string()) +
               " label=" + equaliser_->label + " control=" + controls +
               Description("sink_properties", "Headset equaliser");
    }
    std::string PitchArgument(const std::string& name, const std::string& controls) {
        return "sink_name=" + name + " sink_master=" + kVoiceMixSink +
               " channels=1 plugin=" + Quoted(pitch_->file.string()) + " label=" + pitch_->label +
               " control=" + controls + Description("sink_properties", "Headset voice pitch");
    }

    SoundServerOptions options_;
    std::shared_ptr<ChangeSignal> nodesChanged_;
    std::unique_ptr<PulseConnection> connection_;
    std::optional<pulse_ladspa::Plugin> equaliser_;
    std::optional<LadspaPitchPlugin> pitch_;
    std::array<Vanished, 2> vanished_;
};

std::vector<Module> PulseFilterHost::ModulesWhere(const std::function<bool(const Module&)>& wanted,
                                                  std::string& error) {
    std::vector<Module> found;
    if (!Reachable(error)) return found;
    const auto modules = connection_->Modules(error);
    if (!modules) return found;
    error.clear();
    std::copy_if(modules->begin(), modules->end(), std::back_inserter(found), wanted);
    return found;
}

bool PulseFilterHost::Unload(const Module& module, std::string& error) {
    AudioEndpoint which{};
    const std::string node = NodeOf(module, which);
    const std::string wasDefault = node.empty() ? std::string() : DefaultNode(which);
    if (!connection_->UnloadModule(module.index, error)) return false;
    const bool hadIt = !node.empty() && wasDefault == node;
    if (!hadIt && vanished_[0].name.empty() && vanished_[1].name.empty()) return true;
    // The server's fallback may have moved with this module: a default of
    // ours that vanished earlier stays reported as ours.
    std::string why;
    const auto server = connection_->ServerInfo(why);
    if (!server) return true;
    for (AudioEndpoint endpoint : {AudioEndpoint::kPlayback, AudioEndpoint::kCapture}) {
        const std::string& now = endpoint == AudioEndpoint::kPlayback ? server->defaultSink : server->defaultSource;
        Vanished& vanished = vanished_[Slot(endpoint)];
        if (hadIt && endpoint == which) {
            vanished = {node, now};
        } else if (!vanished.name.empty()) {
            vanished.fellBackTo = now;
        }
    }
    return true;
}

bool PulseFilterHost::UnloadAll(std::vector<Module> modules, std::string& error) {
    std::stable_sort(modules.begin(), modules.end(),
                     [](const Module& a, const Module& b) { return UnloadRank(a) < UnloadRank(b); });
    bool ok = true;
    for (const Module& module : modules) {
        std::string why;
        if (!Unload(module, why) && ok) {
            error = why;
            ok = false;
        }
    }
    return ok;
}

std::optional<Module> PulseFilterHost::Load(const char* name, const std::string& argument, std::string& error) {
    const auto index = connection_->LoadModule(name, argument, error);
    if (!index) return std::nullopt;
    return Module{*index, name, argument};
}

bool PulseFilterHost::HandOver(const Module& from, const std::string& to, bool moveDefault, std::string& error) {
    const std::string fromName = Argument(from, "sink_name");
    // Streams that follow the default move with it by themselves.
    if (moveDefault && DefaultNode(AudioEndpoint::kPlayback) == fromName &&
        !connection_->SetDefault(AudioEndpoint::kPlayback, to, error)) {
        return false;
    }
    const auto nodes = connection_->Nodes(error);
    const auto inputs = connection_->SinkInputs(error);
    if (!nodes || !inputs) return false;
    const auto sink = std::find_if(nodes->begin(), nodes->end(), [&](const PulseConnection::Node& node) {
        return node.endpoint == AudioEndpoint::kPlayback && node.name == fromName;
    });
    if (sink != nodes->end()) {
        for (const auto& input : *inputs) {
            if (input.sink != sink->index) continue;
            // A stream that ends meanwhile cannot be moved; nothing is lost.
            std::string why;
            if (!connection_->MoveSinkInput(input.index, to, why)) DebugLine("PulseAudio: " + why);
        }
    }
    return Unload(from, error);
}

bool PulseFilterHost::SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains,
                                   std::string& filterNode, std::string& error) {
    filterNode = kEqualiserSink;
    std::vector<Module> ours = ModulesWhere(
        [](const Module& m) {
            const std::string name = Argument(m, "sink_name");
            return m.name == kLadspaSink && (name == kEqualiserSink || name == kEqualiserSwapSink);
        },
        error);
    if (!error.empty()) return false;
    if (!gains) return UnloadAll(ours, error);
    if (!equaliser_) {
        CanFilter(AudioEndpoint::kPlayback, error);
        return false;
    }

    // A swap sink left by an interrupted change goes first.
    const auto current = std::find_if(ours.begin(), ours.end(),
                                      [](const Module& m) { return Argument(m, "sink_name") == kEqualiserSink; });
    std::optional<Module> main;
    if (current != ours.end()) main = *current;
    std::vector<Module> leftovers;
    for (const Module& m : ours) {
        if (!main || m.index != main->index) leftovers.push_back(m);
    }
    if (!UnloadAll(leftovers, error)) return false;

    const std::string controls = pulse_ladspa::EqualiserControls(*gains);
    if (main && Argument(*main, "sink_master") == sink.name) {
        if (Argument(*main, "control") == controls) return true;
        // The plugin takes its controls when loaded: the new gains are
        // loaded beside the old ones, the sound handed over, and the same
        // again back to the usual name, so the name (and the default that
        // names it) stays and the sound never stops.
        const auto swap = Load(kLadspaSink, EqualiserArgument(kEqualiserSwapSink, sink.name, controls), error);
        if (!swap || !HandOver(*main, kEqualiserSwapSink, true, error)) return false;
        const auto next = Load(kLadspaSink, EqualiserArgument(kEqualiserSink, sink.name, controls), error);
        return next && HandOver(*swap, kEqualiserSink, true, error);
    }
    // None yet, or one in front of another sink (a different headset).
    if (main && !Unload(*main, error)) return false;
    return Load(kLadspaSink, EqualiserArgument(kEqualiserSink, sink.name, controls), error).has_value();
}

bool PulseFilterHost::SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                               std::string& filterNode, std::string& error) {
    filterNode = kVoiceSource;
    const std::vector<Module> parts = ModulesWhere(IsVoicePart, error);
    if (!error.empty()) return false;
    if (!pitch) return UnloadAll(parts, error);
    if (!pitch_) {
        CanFilter(AudioEndpoint::kCapture, error);
        return false;
    }

    const auto count = [&parts](const char* name) {
        return std::count_if(parts.begin(), parts.end(), [name](const Module& m) { return m.name == name; });
    };
    const auto find = [&parts](const char* name) {
        return *std::find_if(parts.begin(), parts.end(), [name](const Module& m) { return m.name == name; });
    };
    const std::string controls = pulse_ladspa::PitchControls(*pitch_, *pitch);
    const bool whole = parts.size() == 4 && count(kNullSink) == 1 && count(kLadspaSink) == 1 && count(kLoopback) == 1 &&
                       count(kRemapSource) == 1;
    if (whole && Argument(find(kLoopback), "source") == source.name) {
        const Module old = find(kLadspaSink);
        if (Argument(old, "control") == controls) return true;
        // A new pitch takes a new plugin: load it beside the old one under
        // the other name and move the loopback's stream over.
        const std::string oldName = Argument(old, "sink_name");
        const std::string next = oldName == kVoicePitchSinks[0] ? kVoicePitchSinks[1] : kVoicePitchSinks[0];
        return Load(kLadspaSink, PitchArgument(next, controls), error) && HandOver(old, next, false, error);
    }

    // Build the chain afresh (after whatever part of one was there).
    if (!UnloadAll(parts, error)) return false;
    const std::string pitchSink = kVoicePitchSinks[0];
    const bool built =
        Load(kNullSink,
             std::string("sink_name=") + kVoiceMixSink + " channels=1" +
                 Description("sink_properties", "Headset voice changer output"),
             error) &&
        Load(kLadspaSink, PitchArgument(pitchSink, controls), error) &&
        Load(kLoopback, "source=" + source.name + " sink=" + pitchSink + " source_dont_move=true latency_msec=30",
             error) &&
        Load(kRemapSource,
             std::string("source_name=") + kVoiceSource + " master=" + kVoiceMixSink + ".monitor channels=1" +
                 Description("source_properties", "Headset microphone (voice changer)"),
             error);
    if (built) return true;
    // Leave no half chain behind.
    std::string ignored;
    UnloadAll(ModulesWhere(IsVoicePart, ignored), ignored);
    return false;
}

}  // namespace

std::unique_ptr<ISoundFilterHost> ConnectPulseAudio(const SoundServerOptions& options, std::string& why) {
    auto nodesChanged = std::make_shared<ChangeSignal>();
    std::unique_ptr<PulseConnection> connection =
        PulseConnection::Open(options.timeoutMs, why, RaiseOnNodeChanges(nodesChanged));
    if (!connection) return nullptr;
    return std::make_unique<PulseFilterHost>(options, std::move(nodesChanged), std::move(connection));
}

}  // namespace ivra
