// One sound server's side of the headset's filters (PipeWire, PulseAudio):
// it lists the server's sinks and sources, reads and sets the default ones,
// and puts an equaliser in front of the headset's sink or a voice filter
// behind its source. SoundFilterBackend holds the settings and decides;
// a host only talks to its server.
//
// Called on the owner thread; a host that needs a thread of its own for its
// server keeps it inside and waits for each answer, bounded by its
// time-out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "SoundServerNode.h"
#include "audio/SoundFilterSettings.h"

namespace ivra {

using BandGains = std::array<double, sound_filter::kBands>;  // dB at sound_filter::kBandHz

class ISoundFilterHost {
public:
    virtual ~ISoundFilterHost() = default;

    // "PipeWire", "PulseAudio".
    virtual std::string ServerName() const = 0;
    // Whether the server answers now; why not ("no PipeWire daemon is
    // running", "the connection to PulseAudio failed: ...").
    virtual bool Reachable(std::string& why) = 0;
    // The server's sinks and sources now, our own filters left out.
    virtual std::vector<SoundServerNode> Nodes() = 0;

    // Whether the filter for `which` (kPlayback: the equaliser, kCapture:
    // the voice changer) can be built here at all, and why not ("no LADSPA
    // pitch plugin (rubberband-ladspa or swh-plugins) is installed").
    virtual bool CanFilter(AudioEndpoint which, std::string& why) = 0;
    // What the filter is, for "served by": "PipeWire filter chain",
    // "PulseAudio LADSPA sink (mbeq)", ...
    virtual std::string FilterName(AudioEndpoint which) = 0;

    // Puts the equaliser in front of `sink` with these gains, or changes the
    // gains of the one there (without a gap in the sound where the server
    // allows it), or removes it (nullopt). Returns once the server lists the
    // filter's sink (or no longer lists it); `filterNode` is its name.
    virtual bool SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains,
                              std::string& filterNode, std::string& error) = 0;
    // The same for the voice filter behind `source`: a new source that is
    // the headset's microphone shifted in pitch.
    virtual bool SetVoice(const SoundServerNode& source, const std::optional<sound_filter::VoicePitch>& pitch,
                          std::string& filterNode, std::string& error) = 0;

    // The configured default sink (kPlayback) or source (kCapture) by name;
    // empty when none is configured or the server cannot tell.
    virtual std::string DefaultNode(AudioEndpoint which) = 0;
    // Configures the default; an empty name clears the configured choice so
    // the server picks one itself.
    virtual bool SetDefaultNode(AudioEndpoint which, const std::string& name, std::string& error) = 0;

    // Removes filters of ours that outlived the run that made them (a server
    // that keeps modules after their client died); a host whose filters end
    // with the process has nothing to do.
    virtual void RemoveStaleFilters() {}

    // A descriptor that turns readable when the server's sinks or sources
    // came or went (a headset plugged or unplugged); -1 when the host cannot
    // tell. TakeChanges makes it quiet again.
    virtual int ChangeDescriptor() { return -1; }
    virtual void TakeChanges() {}
};

}  // namespace ivra
