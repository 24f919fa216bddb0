// How the sound-server backends find the headset's own sink (its output) and
// source (its microphone) among the sinks and sources the server lists.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "audio/AudioPropertyBackend.h"

namespace ivra {

// A sink or source as the server lists it (PipeWire: a node of class
// Audio/Sink or Audio/Source; PulseAudio: a sink or source).
struct SoundServerNode {
    AudioEndpoint endpoint = AudioEndpoint::kPlayback;  // kPlayback = sink, kCapture = source
    std::string name;                                   // node.name / the sink's name
    std::string description;
    std::map<std::string, std::string> properties;  // the node's properties or proplist
};

// Whether `node` is the headset's (for the device at `physicalDevice`).
// On a real machine: the node's "api.alsa.card" or "alsa.card" property is
// the card SoundCardLocator finds for the device (MatchByAlsaCard). Tests
// match a null sink by name.
using HeadsetNodeMatcher = std::function<bool(const std::string& physicalDevice, const SoundServerNode& node)>;

class SoundCardLocator;
// The locator must outlive the matcher.
HeadsetNodeMatcher MatchByAlsaCard(const SoundCardLocator& locator);
// A matcher for one sink name and one source name (tests, and a user's
// override for a headset whose card the locator cannot tie to it).
HeadsetNodeMatcher MatchByName(std::string sinkName, std::string sourceName);

}  // namespace ivra
