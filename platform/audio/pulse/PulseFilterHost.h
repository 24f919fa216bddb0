// The headset's filters in a PulseAudio server, built from the server's own
// modules (docs/audio-pulseaudio.md):
// - the equaliser: module-ladspa-sink "ivra_equaliser" with swh-plugins'
//   multiband EQ in front of the headset's sink;
// - the voice changer: the headset's source looped (module-loopback) into a
//   LADSPA pitch shifter (module-ladspa-sink) that plays into a mono null
//   sink, whose monitor is offered as the source "ivra_voice"
//   (module-remap-source).
// PulseAudio keeps modules after the client that loaded them is gone, so
// RemoveStaleFilters unloads ours that a crashed run left behind; they are
// known by their sink and source names, which start with "ivra_".
//
// pipewire-pulse answers the same protocol; the program prefers PipeWire's
// own host when a PipeWire daemon runs, so this one serves a real
// PulseAudio daemon.
#pragma once

#include <memory>
#include <string>

#include "audio/SoundFilterHost.h"
#include "audio/SoundServerOptions.h"

namespace ivra {

// Null with `why` when no PulseAudio server answers.
std::unique_ptr<ISoundFilterHost> ConnectPulseAudio(const SoundServerOptions& options, std::string& why);

}  // namespace ivra
