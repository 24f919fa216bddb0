// The sound card of a simulated headset: the headset audio chip's named
// properties on its playback and capture endpoints, with values a device
// file can preset, properties it can make fail (reads and writes answer
// failure) or leave unserved (unavailable with a reason), the endpoints'
// feature numbers, and a log of the writes the program made. Thread-safe:
// tests read it while the program writes.
//
// Device file section "audio" (every member optional):
//   {"values":      {"capture/VolumeScalarControl": 0.5, "playback/EQ_Slider1": 3, ...},
//    "failing":     ["capture/AAMuteControl", ...],
//    "unavailable": {"capture/Enable_MAGICVOICE": "no voice effects on this card", ...},
//    "features":    {"capture": [131072, 0, 0], "playback": [0, 0, 0]}}
// Keys are "playback/NAME" or "capture/NAME"; a channel does not part
// values (the microphone's -1 and the monitor's 0 and 1 read one value).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "audio/AudioPropertyBackend.h"

namespace ivra::sim {

struct SimAudioWrite {
    AudioPropertyKey key;
    AudioNumber value;
};

class SimAudioCard {
public:
    // Every property of the headset's table served, at 0 (levels at 0.5),
    // the voice changer present.
    SimAudioCard();

    // The device file's "audio" section; false with the reason in `error`
    // (naming the member) when it is at fault, nothing changed then.
    bool Load(const Json::Value& section, std::string& error);

    AudioAvailability Serves(const AudioPropertyKey& key) const;
    AudioRead Get(const AudioPropertyKey& key) const;
    AudioWrite Set(const AudioPropertyKey& key, AudioNumber value);
    std::optional<AudioFeatures> Features(AudioEndpoint endpoint) const;

    // For tests and scripts.
    void SetValue(AudioEndpoint endpoint, const std::string& name, double value);
    std::optional<double> Value(AudioEndpoint endpoint, const std::string& name) const;
    void SetFailing(AudioEndpoint endpoint, const std::string& name, bool failing);
    // An empty reason serves the property again.
    void SetUnavailable(AudioEndpoint endpoint, const std::string& name, std::string reason);
    // The writes the card took, in order (refused ones are not kept).
    std::vector<SimAudioWrite> Writes() const;
    void ClearWrites();

private:
    mutable std::mutex mutex_;
    std::map<std::string, double> values_;
    std::set<std::string> failing_;
    std::map<std::string, std::string> unavailable_;
    std::map<AudioEndpoint, AudioFeatures> features_;
    std::vector<SimAudioWrite> writes_;
};

}  // namespace ivra::sim
