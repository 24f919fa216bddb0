/*
 * Keeps a headset sound card's property values in a map keyed by "capture/NAME" or
 * "playback/NAME", beside a set of failing keys, a map of unavailable keys with reasons,
 * per-endpoint feature numbers and a write log, all under one mutex. Load checks a whole
 * device-file section into local copies and merges them only after every member has passed. Get
 * and Set ask Serves first and then the failing set, so an unavailable reason outranks "no such
 * control", which outranks "did not answer".
 */
#include "SimAudioCard.h"

#include <cmath>

#include "audio/AudioPropertyNames.h"

namespace ivra::sim {

namespace {

namespace prop = audio_property;

// Reasons handed back for a key absent from the value map and for a served key that is marked
// failing.
constexpr const char kNoSuchControl[] = "the card has no such control";
constexpr const char kNoAnswer[] = "the card did not answer";

// Any endpoint other than playback is spelled "capture/", so kPlayback with "EQ_Slider1" gives
// "playback/EQ_Slider1".
std::string KeyText(AudioEndpoint endpoint, const std::string& name) {
    return (endpoint == AudioEndpoint::kPlayback ? "playback/" : "capture/") + name;
}

// The headset chip's properties, each on its endpoint, at their start values.
std::map<std::string, double> ChipProperties() {
    // Fourteen named capture properties and five playback ones start at 0, the two capture volume
    // scalars at 0.5, and equaliser bands 0 to 9 on playback at 0.
    std::map<std::string, double> values;
    for (const char* name :
         {prop::kMaxVolume, prop::kMinVolume, prop::kVolumeStep, prop::kVolume, prop::kMute, prop::kMonitorMaxVolume,
          prop::kMonitorMinVolume, prop::kMonitorVolumeStep, prop::kMonitorVolume, prop::kMonitorMute,
          prop::kVoiceChangerEnable, prop::kVoiceChangerSelection, prop::kMicEchoEnable, prop::kNoiseCancelEnable}) {
        values[KeyText(AudioEndpoint::kCapture, name)] = 0.0;
    }
    values[KeyText(AudioEndpoint::kCapture, prop::kVolumeScalar)] = 0.5;
    values[KeyText(AudioEndpoint::kCapture, prop::kMonitorVolumeScalar)] = 0.5;
    for (const char* name : {prop::kEqualiserEnable, prop::kRoomEffectEnable, prop::kRoomEnvironment, prop::kRoomSize,
                             prop::kVirtualSurround}) {
        values[KeyText(AudioEndpoint::kPlayback, name)] = 0.0;
    }
    for (int band = 0; band < 10; ++band) values[KeyText(AudioEndpoint::kPlayback, prop::EqualiserBand(band))] = 0.0;
    return values;
}

bool IsKnownKey(const std::string& key) {
    // Built once on first use; only the chip table counts here, so a key later added through
    // SetValue is still refused by Load.
    static const std::map<std::string, double> kChip = ChipProperties();
    return kChip.count(key) > 0;
}

// Fills the message, naming the section member and the bad key, and returns false so a caller can
// end with return KeyError(...).
bool KeyError(const std::string& member, const std::string& key, std::string& error) {
    error =
        "audio." + member + ": \"" + key + "\" is not a property of the card (\"capture/NAME\" or \"playback/NAME\")";
    return false;
}

}  // namespace

SimAudioCard::SimAudioCard() : values_(ChipProperties()) {
    // Capture starts with the voice-changer feature number in its first slot; playback starts with
    // no features.
    features_[AudioEndpoint::kCapture] = {kVoiceChangerFeature, 0, 0};
    features_[AudioEndpoint::kPlayback] = {0, 0, 0};
}

bool SimAudioCard::Load(const Json::Value& section, std::string& error) {
    if (!section.isObject()) {
        error = "audio: must be an object";
        return false;
    }
    // Everything parsed goes into these locals; the card's members are touched only after the last
    // check, under the lock.
    std::map<std::string, double> values;
    std::set<std::string> failing;
    std::map<std::string, std::string> unavailable;
    std::map<AudioEndpoint, AudioFeatures> features;

    if (section.isMember("values")) {
        const Json::Value& member = section["values"];
        if (!member.isObject()) {
            error = "audio.values: must be an object of property: number";
            return false;
        }
        for (const std::string& key : member.getMemberNames()) {
            if (!IsKnownKey(key)) return KeyError("values", key, error);
            // Non-numeric values and NaN or infinite ones are refused; an integer such as 3 is
            // kept as 3.0.
            if (!member[key].isNumeric() || !std::isfinite(member[key].asDouble())) {
                error = "audio.values." + key + ": must be a number";
                return false;
            }
            values[key] = member[key].asDouble();
        }
    }
    if (section.isMember("failing")) {
        const Json::Value& member = section["failing"];
        if (!member.isArray()) {
            error = "audio.failing: must be an array of property names";
            return false;
        }
        for (const Json::Value& entry : member) {
            // A non-string entry is named in the error by its styled JSON text.
            if (!entry.isString() || !IsKnownKey(entry.asString())) {
                return KeyError("failing", entry.isString() ? entry.asString() : entry.toStyledString(), error);
            }
            failing.insert(entry.asString());
        }
    }
    if (section.isMember("unavailable")) {
        const Json::Value& member = section["unavailable"];
        if (!member.isObject()) {
            error = "audio.unavailable: must be an object of property: reason";
            return false;
        }
        for (const std::string& key : member.getMemberNames()) {
            if (!IsKnownKey(key)) return KeyError("unavailable", key, error);
            // An empty reason is refused because SetUnavailable treats an empty reason as serving
            // the property again.
            if (!member[key].isString() || member[key].asString().empty()) {
                error = "audio.unavailable." + key + ": must be the reason's text";
                return false;
            }
            unavailable[key] = member[key].asString();
        }
    }
    if (section.isMember("features")) {
        const Json::Value& member = section["features"];
        if (!member.isObject()) {
            error = "audio.features: must be an object";
            return false;
        }
        for (const std::string& endpoint : member.getMemberNames()) {
            if (endpoint != "capture" && endpoint != "playback") {
                error = "audio.features." + endpoint + ": must be \"capture\" or \"playback\"";
                return false;
            }
            const Json::Value& numbers = member[endpoint];
            AudioFeatures parsed{};
            // The array must hold exactly as many numbers as AudioFeatures has slots.
            if (!numbers.isArray() || numbers.size() != parsed.size()) {
                error = "audio.features." + endpoint + ": must be three numbers";
                return false;
            }
            for (Json::ArrayIndex i = 0; i < numbers.size(); ++i) {
                // Each number must fit an unsigned 32-bit value, so -1, 1.5 or 4294967296 fail.
                if (!numbers[i].isUInt()) {
                    error = "audio.features." + endpoint + ": must be three numbers 0..4294967295";
                    return false;
                }
                parsed[i] = numbers[i].asUInt();
            }
            features[endpoint == "capture" ? AudioEndpoint::kCapture : AudioEndpoint::kPlayback] = parsed;
        }
    }

    // Values and unavailable reasons overwrite per key, failing keys are only added (Load never
    // clears one), and each listed endpoint's features replace its old ones.
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : values) values_[key] = value;
    failing_.insert(failing.begin(), failing.end());
    for (const auto& [key, reason] : unavailable) unavailable_[key] = reason;
    for (const auto& [endpoint, numbers] : features) features_[endpoint] = numbers;
    return true;
}

AudioAvailability SimAudioCard::Serves(const AudioPropertyKey& key) const {
    const std::string text = KeyText(key.endpoint, key.name);
    std::lock_guard lock(mutex_);
    // Unavailability is checked before existence, so a name set through SetUnavailable reports its
    // reason even when it is not in the value map.
    if (const auto reason = unavailable_.find(text); reason != unavailable_.end()) return {false, reason->second};
    if (values_.count(text) == 0) return {false, kNoSuchControl};
    return {true, {}};
}

AudioRead SimAudioCard::Get(const AudioPropertyKey& key) const {
    // Serves takes and releases the lock itself, so it runs before this method locks; failing is
    // checked after it, so an unavailable key reports its reason rather than kNoAnswer.
    const AudioAvailability availability = Serves(key);
    if (!availability.available) return {false, 0.0, availability.reason};
    const std::string text = KeyText(key.endpoint, key.name);
    std::lock_guard lock(mutex_);
    if (failing_.count(text) > 0) return {false, 0.0, kNoAnswer};
    return {true, values_.at(text), {}};
}

AudioWrite SimAudioCard::Set(const AudioPropertyKey& key, AudioNumber value) {
    const AudioAvailability availability = Serves(key);
    if (!availability.available) return {false, availability.reason};
    const std::string text = KeyText(key.endpoint, key.name);
    std::lock_guard lock(mutex_);
    if (failing_.count(text) > 0) return {false, kNoAnswer};
    // The map stores the number as a double while the log keeps the AudioNumber as given; refused
    // writes return before this and stay out of the log.
    values_[text] = value.AsDouble();
    writes_.push_back({key, value});
    return {true, {}};
}

std::optional<AudioFeatures> SimAudioCard::Features(AudioEndpoint endpoint) const {
    std::lock_guard lock(mutex_);
    const auto found = features_.find(endpoint);
    if (found == features_.end()) return std::nullopt;
    return found->second;
}

void SimAudioCard::SetValue(AudioEndpoint endpoint, const std::string& name, double value) {
    std::lock_guard lock(mutex_);
    // A name outside the chip table is added to the map, and Serves then serves it.
    values_[KeyText(endpoint, name)] = value;
}

std::optional<double> SimAudioCard::Value(AudioEndpoint endpoint, const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(KeyText(endpoint, name));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void SimAudioCard::SetFailing(AudioEndpoint endpoint, const std::string& name, bool failing) {
    std::lock_guard lock(mutex_);
    // Inserting a key already present or erasing one that is absent changes nothing.
    if (failing) {
        failing_.insert(KeyText(endpoint, name));
    } else {
        failing_.erase(KeyText(endpoint, name));
    }
}

void SimAudioCard::SetUnavailable(AudioEndpoint endpoint, const std::string& name, std::string reason) {
    std::lock_guard lock(mutex_);
    // Any name is accepted here, unlike Load, which takes only chip-table keys.
    if (reason.empty()) {
        unavailable_.erase(KeyText(endpoint, name));
    } else {
        unavailable_[KeyText(endpoint, name)] = std::move(reason);
    }
}

std::vector<SimAudioWrite> SimAudioCard::Writes() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so a test can inspect it while the program keeps writing.
    return writes_;
}

void SimAudioCard::ClearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

}  // namespace ivra::sim
