// The headset's filters in PipeWire: the equaliser and the voice changer as
// filter chains (PipeWire's filter-chain module) loaded into our own
// process, and the configured default sink and source in the session
// manager's "default" metadata. The filters live as long as this host (and
// our process): a crash takes them away with it.
//
// A lost connection makes the host unreachable with a reason; the next call
// that asks connects again (after a failed try, at most once a second) and
// puts back the filters that were in place, with their settings: a
// restarted daemon gets them again.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "audio/LadspaPitchPlugin.h"
#include "PipeWireConnection.h"
#include "audio/ChangeSignal.h"
#include "audio/SoundFilterHost.h"
#include "audio/SoundServerOptions.h"

namespace ivra {

class PipeWireFilterHost final : public ISoundFilterHost {
public:
    static constexpr const char* kNoPitchPlugin =
        "no LADSPA pitch plugin (rubberband-ladspa or swh-plugins) is installed";

    explicit PipeWireFilterHost(const SoundServerOptions& options);
    ~PipeWireFilterHost() override;
    PipeWireFilterHost(const PipeWireFilterHost&) = delete;
    PipeWireFilterHost& operator=(const PipeWireFilterHost&) = delete;

    // Connects; false with `why` when no daemon answers.
    bool Connect(std::string& why);

    std::string ServerName() const override;
    bool Reachable(std::string& why) override;
    std::vector<SoundServerNode> Nodes() override;
    bool CanFilter(AudioEndpoint which, std::string& why) override;
    std::string FilterName(AudioEndpoint which) override;
    bool SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains, std::string& filterNode,
                      std::string& error) override;
    bool SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                  std::string& filterNode, std::string& error) override;
    std::string DefaultNode(AudioEndpoint which) override;
    bool SetDefaultNode(AudioEndpoint which, const std::string& name, std::string& error) override;
    int ChangeDescriptor() override { return nodesChanged_.Descriptor(); }
    void TakeChanges() override { nodesChanged_.Clear(); }

private:
    // One filter chain: its module while loaded, the headset node it
    // serves, and the arguments that load it with its current settings.
    struct Chain {
        pw_impl_module* module = nullptr;
        std::string target;
        std::string arguments;
    };

    // Loads a chain whose filter node is `node`, or with nullopt `arguments`
    // removes the one there; waits until the registry shows the change.
    bool Replace(Chain& chain, const char* node, const std::optional<std::string>& arguments, const std::string& target,
                 std::string& error);

    SoundServerOptions options_;
    // Raised by the connection's thread when a sink or source came or went;
    // made before any connection that raises it and outlives them.
    ChangeSignal nodesChanged_;
    std::optional<LadspaPitchPlugin> pitchPlugin_;
    std::unique_ptr<PipeWireConnection> connection_;
    // After a failed try the daemon is asked again at most this often.
    static constexpr std::chrono::seconds kRetryAfter{1};
    std::optional<std::chrono::steady_clock::time_point> lastFailure_;
    std::string connectError_;
    Chain equaliser_;
    Chain voice_;
};

// A host connected to the PipeWire daemon; null with `why` when none answers.
std::unique_ptr<ISoundFilterHost> ConnectPipeWire(const SoundServerOptions& options, std::string& why);

}  // namespace ivra
