/*
 * Drives the headset's microphone, monitor, equaliser and voice changer through an audio-property
 * backend keyed by the physical device, and keeps the user's choices in the profile's device
 * section. Every read and write first goes through Availability, which turns a missing backend or
 * an empty device name into an unavailable result with its reason, so the backend is only reached
 * for served keys. ReadValues pulls the sound system's values into the profile's stages, running
 * the pending start-up check first and optionally pushing back the values the program's own
 * filters hold. The public change methods validate their input, check that the control is served,
 * set the backend, then record the choice through Save. bands_ and bandsKnown_ cache the equaliser
 * levels last read or set, so the view can show them instead of the profile's curve.
 */
#include "drivers/headset/HeadsetAudio.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "audio/AudioPropertyNames.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

namespace prop = audio_property;

// A key on the capture endpoint; with no channel given, the key carries std::nullopt as its
// channel.
AudioPropertyKey Capture(const char* name, std::optional<int> channel = std::nullopt) {
    return {AudioEndpoint::kCapture, name, channel};
}

// Playback keys here never carry a channel.
AudioPropertyKey Playback(const std::string& name) {
    return {AudioEndpoint::kPlayback, name, std::nullopt};
}

// The microphone's level properties take channel -1; the monitor's level is
// set and read on channel 0 and its volume read back on channel 1 after a
// change.
const AudioPropertyKey kMicScalar = Capture(prop::kVolumeScalar, -1);
const AudioPropertyKey kMicVolume = Capture(prop::kVolume, -1);
const AudioPropertyKey kMicMute = Capture(prop::kMute);
const AudioPropertyKey kMonitorScalar = Capture(prop::kMonitorVolumeScalar, 0);
const AudioPropertyKey kMonitorVolume = Capture(prop::kMonitorVolume, 0);
// Used only by SetMonitorLevel, and only for the volume it logs after the scalar has been set.
const AudioPropertyKey kMonitorVolumeAfterChange = Capture(prop::kMonitorVolume, 1);
const AudioPropertyKey kMonitorMute = Capture(prop::kMonitorMute);
const AudioPropertyKey kVoiceEnable = Capture(prop::kVoiceChangerEnable);
const AudioPropertyKey kVoiceSelection = Capture(prop::kVoiceChangerSelection);
const AudioPropertyKey kMicEcho = Capture(prop::kMicEchoEnable);
const AudioPropertyKey kEqualiserEnable = Playback(prop::kEqualiserEnable);

// Band indexes are 0-based, 0..kEqualiserBands-1, as every caller in this file passes them.
AudioPropertyKey BandKey(int band) {
    return Playback(prop::EqualiserBand(band));
}

// The switch comes first, then every band in order. ControlState over this list makes the whole
// equaliser unavailable as soon as any one key is unserved.
std::vector<AudioPropertyKey> EqualiserKeys() {
    std::vector<AudioPropertyKey> keys{kEqualiserEnable};
    for (int band = 0; band < kEqualiserBands; ++band) keys.push_back(BandKey(band));
    return keys;
}

// Any endpoint other than playback is named "capture".
const char* EndpointName(AudioEndpoint endpoint) {
    return endpoint == AudioEndpoint::kPlayback ? "playback" : "capture";
}

// A level from a 0..1 scalar. Rounded, not truncated: the float the program
// writes for level 29 (0.29f) reads back as 0.28999..., which truncation
// would show as 28.
std::optional<int> LevelOf(const AudioRead& read) {
    // A failed read, or a NaN or infinite value, gives no level, so callers keep the profile's
    // value.
    if (!read.ok || !std::isfinite(read.value)) return std::nullopt;
    // The scalar is clamped before scaling: a read of 1.2 gives 100 and -0.1 gives 0.
    return static_cast<int>(std::lround(std::clamp(read.value * 100.0, 0.0, 100.0)));
}

// The four-iterator std::equal returns false when the lengths differ. The chars go through
// unsigned char so std::tolower never sees a negative value.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// An input rejected before anything is set or saved.
AudioChange Refused(std::string reason) {
    return {AudioOutcome::kRefused, std::move(reason)};
}

// Builds "name: reason" entries joined by "; ". Two failures give "a: x; b: y".
void Append(std::string& failures, const AudioPropertyKey& key, const std::string& reason) {
    if (!failures.empty()) failures += "; ";
    failures += key.name + ": " + reason;
}

// A set the sound system did not take, for a change that is kept in the
// profile all the same (presets, curves, the voice changer).
AudioChange KeptDespite(const std::string& failures) {
    // With no failures, this is the same empty AudioChange that the success paths return as {}.
    if (failures.empty()) return {};
    return {AudioOutcome::kSetFailed,
            "the sound system did not take " + failures + " (the choice is kept in the profile)"};
}

}  // namespace

// profile_ is a reference member, so the profile access must outlive this object. backend may be
// null.
HeadsetAudio::HeadsetAudio(IAudioPropertyBackend* backend, IHeadsetProfileAccess& profile)
    : backend_(backend), profile_(profile) {}

// An empty name marks the headset as away, and Availability then gives kNotConnectedReason for
// every key.
void HeadsetAudio::SetPhysicalDevice(std::string physicalDevice) {
    physicalDevice_ = std::move(physicalDevice);
}

// CheckStartUpProperties walks this list in order. It mixes playback and capture keys, and the
// equaliser keys come from EqualiserKeys.
std::vector<AudioPropertyKey> HeadsetAudio::StartUpProperties() {
    std::vector<AudioPropertyKey> keys{
        Playback(prop::kVirtualSurround),
        Capture(prop::kNoiseCancelEnable),
        kMicVolume,
    };
    for (const AudioPropertyKey& key : EqualiserKeys()) keys.push_back(key);
    for (const char* name : {prop::kRoomEffectEnable, prop::kRoomEnvironment, prop::kRoomSize}) {
        keys.push_back(Playback(name));
    }
    for (const AudioPropertyKey& key :
         {kMicMute, kMicScalar, kMonitorVolume, kMonitorMute, kMonitorScalar, kVoiceEnable, kVoiceSelection}) {
        keys.push_back(key);
    }
    return keys;
}

// The backend is checked before the device, so with both missing the reason is kNoBackendReason.
AudioAvailability HeadsetAudio::Availability(const AudioPropertyKey& key) {
    if (backend_ == nullptr) return {false, kNoBackendReason};
    if (physicalDevice_.empty()) return {false, kNotConnectedReason};
    return backend_->Serves(physicalDevice_, key);
}

// An unserved key gives ok=false with value 0.0 and the availability reason; callers must test ok
// before using the value.
AudioRead HeadsetAudio::Read(const AudioPropertyKey& key) {
    const AudioAvailability availability = Availability(key);
    if (!availability.available) return {false, 0.0, availability.reason};
    return backend_->Get(physicalDevice_, key);
}

// An unserved key is never passed to the backend; the write fails with the availability reason.
AudioWrite HeadsetAudio::Write(const AudioPropertyKey& key, AudioNumber value) {
    const AudioAvailability availability = Availability(key);
    if (!availability.available) return {false, availability.reason};
    return backend_->Set(physicalDevice_, key, value);
}

// Stops at the first unserved key and returns its reason. Otherwise it joins the served-by names
// with ", ", skipping a name already found in the joined text: keys served by "A", "A", "B" give
// "A, B". An empty list is available with an empty served-by.
AudioControlState HeadsetAudio::ControlState(const std::vector<AudioPropertyKey>& keys) {
    std::string servedBy;
    for (const AudioPropertyKey& key : keys) {
        const AudioAvailability availability = Availability(key);
        if (!availability.available) return {false, availability.reason, {}};
        if (servedBy.find(availability.servedBy) == std::string::npos) {
            servedBy += (servedBy.empty() ? "" : ", ") + availability.servedBy;
        }
    }
    return {true, {}, servedBy};
}

// Unknown when there is no backend or device, or when the backend gives no feature numbers.
// Otherwise it tests the kVoiceChangerFeature bit of the first feature value.
std::optional<bool> HeadsetAudio::VoiceChangerPresent() {
    if (backend_ == nullptr || physicalDevice_.empty()) return std::nullopt;
    const std::optional<AudioFeatures> features = backend_->Features(physicalDevice_, AudioEndpoint::kCapture);
    if (!features) return std::nullopt;
    return ((*features)[0] & kVoiceChangerFeature) != 0;
}

// Only a definite false hides a served voice changer; unknown presence leaves the served state as
// it is.
AudioControlState HeadsetAudio::VoiceChangerState() {
    const AudioControlState state = ControlState({kVoiceEnable, kVoiceSelection});
    if (state.available && VoiceChangerPresent() == false)
        return {false, "the headset's sound chip has no voice changer", {}};
    return state;
}

// Parsed afresh from the profile on every call, so each method sees the section as last saved.
HeadsetAudioSettings HeadsetAudio::Settings() {
    return ReadHeadsetAudio(profile_.DeviceSection());
}

// A custom preset with a saved curve selected gives that curve's levels, and one with none
// selected gives the unsaved curve. Any other preset gives its built-in levels. customSelected
// must index settings.custom when it is 0 or more.
EqualiserLevels HeadsetAudio::ProfileBands(const HeadsetAudioSettings& settings) {
    const HeadsetAudioStages& stages = settings.stages;
    if (stages.preset == kCustomEqualiser) {
        if (stages.customSelected >= 0) return settings.custom[static_cast<size_t>(stages.customSelected)].levels;
        return settings.unsavedCurve;
    }
    return EqualiserPresetLevels(stages.preset);
}

// Unserved keys are dropped from the batch and named in `failure`; the served rest go to the
// backend in a single SetAll. backend_ cannot be null there, since Availability only reports
// available with a backend. Returns true only when `failure` stayed empty.
bool HeadsetAudio::ApplyBands(const EqualiserLevels& levels, std::string& failure) {
    // The switch and the ten bands go as one batch: a filter in the sound
    // server then changes once, not eleven times.
    std::vector<AudioSetting> settings{{kEqualiserEnable, AudioNumber::Int(1)}};
    for (int band = 0; band < kEqualiserBands; ++band) {
        settings.emplace_back(BandKey(band), AudioNumber::Int(levels[static_cast<size_t>(band)]));
    }
    std::vector<AudioSetting> served;
    for (AudioSetting& setting : settings) {
        const AudioAvailability availability = Availability(setting.first);
        if (availability.available) {
            served.push_back(std::move(setting));
        } else {
            Append(failure, setting.first, availability.reason);
        }
    }
    if (!served.empty()) {
        if (const AudioWrite w = backend_->SetAll(physicalDevice_, served); !w.ok) {
            // A batch failure's reason is appended after any unserved-key reasons.
            failure += (failure.empty() ? "" : "; ") + w.reason;
        }
    }
    // Recorded even when the set failed, so the sliders show the curve that was asked for.
    bands_ = levels;
    bandsKnown_ = true;
    return failure.empty();
}

// On a successful profile write, `result` passes through unchanged. A change that was otherwise
// done becomes kNotSaved. An already failing one gets a suffix: kSetFailed "x" becomes "x; the
// profile could not be written either".
AudioChange HeadsetAudio::Save(const std::function<void(Json::Value&)>& change, AudioChange result) {
    if (profile_.ModifyDeviceSection(change)) return result;
    if (result.outcome == AudioOutcome::kDone) return {AudioOutcome::kNotSaved, "the profile could not be written"};
    result.reason += "; the profile could not be written either";
    return result;
}

void HeadsetAudio::StartUp() {
    // The flag is set before the read so that ReadValues runs the check. With the headset away,
    // ReadValues returns early and the flag stays set until a read with the headset there.
    startUpPending_ = true;
    ReadCurrentValues();
}

void HeadsetAudio::CheckStartUpProperties() {
    // Cleared first, so the pass runs once even when resets fail.
    startUpPending_ = false;
    // Check each property; one that is served but cannot be read is reset.
    // An unserved property is left alone: it is unavailable, not zero.
    for (const AudioPropertyKey& key : StartUpProperties()) {
        const AudioAvailability availability = Availability(key);
        // A value the program's own filter holds is set from the profile at
        // connection, not reset here.
        if (!availability.available || !availability.kept) continue;
        // Only a served, kept property whose read fails is set to 0. A failed reset is logged and
        // the loop goes on.
        if (backend_->Get(physicalDevice_, key).ok) continue;
        if (const AudioWrite w = backend_->Set(physicalDevice_, key, AudioNumber::Int(0)); !w.ok) {
            DebugLine("headset sound: " + key.name + " could not be reset: " + w.reason);
        }
    }
}

void HeadsetAudio::ReadCurrentValues() {
    // Differs from Reread only in also pushing the held values from the profile.
    ReadValues(/*setHeld=*/true);
}

void HeadsetAudio::Reread() {
    ReadValues(/*setHeld=*/false);
}

void HeadsetAudio::ReadValues(bool setHeld) {
    // Returns before the start-up check, so a pending check waits for a backend and a device.
    if (backend_ == nullptr || physicalDevice_.empty()) return;
    if (startUpPending_) CheckStartUpProperties();
    const HeadsetAudioSettings settings = Settings();
    // A working copy; it is compared with settings.stages at the end to decide whether anything is
    // written.
    HeadsetAudioStages stages = settings.stages;

    // Reads each key through Read, so an unserved or failed read prints "-". Values are printed
    // with two decimals.
    const auto logVolumes = [this](const char* what, std::initializer_list<AudioPropertyKey> keys) {
        std::string line = std::string("headset sound: ") + what;
        for (const AudioPropertyKey& key : keys) {
            const AudioRead read = Read(key);
            char value[32] = "-";
            if (read.ok) std::snprintf(value, sizeof value, "%.2f", read.value);
            line += " " + key.name + "=" + value;
        }
        DebugLine(line);
    };
    logVolumes("microphone",
               {Capture(prop::kMaxVolume), Capture(prop::kMinVolume), Capture(prop::kVolumeStep), kMicVolume});
    // A mute of 0 means on: a read of 0.0 stores micOn=1, and any other value stores 0.
    if (const AudioRead mute = Read(kMicMute); mute.ok) stages.micOn = mute.value == 0.0 ? 1 : 0;
    if (const std::optional<int> level = LevelOf(Read(kMicScalar))) stages.micLevel = *level;

    // The monitor's values mean something only where the chip has a monitor:
    // its range reads, or (a mixer control without a dB range) its level is
    // served.
    const AudioPropertyKey monitorRange = Capture(prop::kMonitorMaxVolume);
    // When the range key is served, its read decides; when it is not, the presence of the scalar
    // decides.
    const bool monitorPresent =
        Availability(monitorRange).available ? Read(monitorRange).ok : Availability(kMonitorScalar).available;
    if (monitorPresent) {
        logVolumes("monitor", {Capture(prop::kMonitorMinVolume), Capture(prop::kMonitorVolumeStep), kMonitorVolume});
        if (const AudioRead mute = Read(kMonitorMute); mute.ok) stages.monitorOn = mute.value == 0.0 ? 1 : 0;
        if (const std::optional<int> level = LevelOf(Read(kMonitorScalar))) stages.monitorLevel = *level;
    }

    // The sliders show the bands the sound system has, and the voice
    // changer its choice. Where the program's own filters hold them (they
    // end with the program), the profile's choice is set instead.
    if (const AudioAvailability band = Availability(BandKey(0)); !band.available || band.kept) ReadBands();
    if (const AudioAvailability voice = Availability(kVoiceEnable); !voice.available || voice.kept) {
        // voiceOn is only taken from the sound system when the chip is known to have a voice
        // changer.
        if (const AudioRead enabled = Read(kVoiceEnable); enabled.ok && VoiceChangerPresent().value_or(false)) {
            stages.voiceOn = enabled.value != 0.0 ? 1 : 0;
        }
        if (const AudioRead selection = Read(kVoiceSelection); selection.ok) {
            const double choice = selection.value;
            // Only a whole number in 0..kVoiceChoices-1 is taken, and it is stored 1-based: a read
            // of 2.0 stores voice 3, while 1.5 or -1 is ignored.
            if (choice >= 0.0 && choice <= kVoiceChoices - 1 && choice == std::floor(choice)) {
                stages.voice = static_cast<int>(choice) + 1;
            }
        }
    }
    // Done after reading and before the profile write, so held values come from the profile as it
    // stood on entry.
    if (setHeld) ApplyHeldValues();

    // Nothing changed, so no profile write.
    if (stages == settings.stages) return;
    // A failed write is only logged; the values read are then not kept.
    if (!profile_.ModifyDeviceSection([&](Json::Value& section) { WriteHeadsetAudioStages(stages, section); })) {
        DebugLine("headset sound: the values read could not be saved in the profile");
    }
}

// All or nothing: any failed or non-finite read returns with bands_ and bandsKnown_ untouched.
// Each value is clamped to kMinBandLevel..kMaxBandLevel, and std::lround rounds halves away from
// zero.
void HeadsetAudio::ReadBands() {
    EqualiserLevels bands{};
    for (int band = 0; band < kEqualiserBands; ++band) {
        const AudioRead read = Read(BandKey(band));
        if (!read.ok || !std::isfinite(read.value)) return;
        bands[static_cast<size_t>(band)] =
            static_cast<int>(std::lround(std::clamp(read.value, double{kMinBandLevel}, double{kMaxBandLevel})));
    }
    bands_ = bands;
    bandsKnown_ = true;
}

// The mirror of ReadValues' test: here only served keys that are not kept are set from the
// profile.
void HeadsetAudio::ApplyHeldValues() {
    if (backend_ == nullptr || physicalDevice_.empty()) return;
    const HeadsetAudioSettings settings = Settings();
    // Band 0 stands for the whole equaliser when deciding who holds it.
    if (const AudioAvailability band = Availability(BandKey(0)); band.available && !band.kept) {
        std::string failure;
        // The failures of the whole batch are only logged.
        if (!ApplyBands(ProfileBands(settings), failure)) DebugLine("headset sound: " + failure);
    }
    if (const AudioAvailability voice = Availability(kVoiceEnable); voice.available && !voice.kept) {
        ApplyVoice(settings.stages);
    }
}

// The voice is stored 1-based and sent 0-based: voice 2 sends selection 1. A voice below 1 sends
// only the enable switch.
void HeadsetAudio::ApplyVoice(const HeadsetAudioStages& stages) {
    std::vector<AudioSetting> settings{{kVoiceEnable, AudioNumber::Int(stages.voiceOn != 0 ? 1 : 0)}};
    if (stages.voice >= 1) settings.emplace_back(kVoiceSelection, AudioNumber::Int(stages.voice - 1));
    if (const AudioWrite w = backend_->SetAll(physicalDevice_, settings); !w.ok) {
        DebugLine("headset sound: the voice changer could not be set: " + w.reason);
    }
}

// Assembled on each call from the profile and the cached bands, with every control's state
// computed afresh.
AudioView HeadsetAudio::Audio() {
    const HeadsetAudioSettings settings = Settings();
    const HeadsetAudioStages& stages = settings.stages;
    AudioView view;
    // A preset outside 1..kCustomEqualiser is shown as preset 1.
    view.preset = stages.preset >= 1 && stages.preset <= kCustomEqualiser ? stages.preset : 1;
    // The cached bands win over the profile's curve once read or set.
    view.bands = bandsKnown_ ? bands_ : ProfileBands(settings);
    for (const CustomEqualiser& entry : settings.custom) view.customNames.push_back(entry.name);
    view.customSelected = stages.customSelected;
    view.micOn = stages.micOn != 0;
    view.micLevel = stages.micLevel;
    view.monitorOn = stages.monitorOn != 0;
    view.monitorLevel = stages.monitorLevel;
    view.voiceOn = stages.voiceOn != 0;
    view.voice = stages.voice;
    view.equaliser = ControlState(EqualiserKeys());
    view.mic = ControlState({kMicScalar, kMicMute});
    view.monitor = ControlState({kMonitorScalar, kMonitorMute});
    view.voiceChanger = VoiceChangerState();
    // Unknown presence is shown as absent.
    view.voiceChangerPresent = VoiceChangerPresent().value_or(false);
    return view;
}

// A diagnostic listing of every known property. Served keys go straight to backend_->Get, since
// Availability has already been checked once for each key.
std::vector<AudioPropertyReading> HeadsetAudio::Properties() {
    std::vector<AudioPropertyKey> keys{
        Capture(prop::kMaxVolume),
        Capture(prop::kMinVolume),
        Capture(prop::kVolumeStep),
        kMicVolume,
        kMicScalar,
        kMicMute,
        Capture(prop::kMonitorMaxVolume),
        Capture(prop::kMonitorMinVolume),
        Capture(prop::kMonitorVolumeStep),
        kMonitorVolume,
        kMonitorScalar,
        kMonitorMute,
        kVoiceEnable,
        kVoiceSelection,
        kMicEcho,
        Capture(prop::kNoiseCancelEnable),
    };
    for (const AudioPropertyKey& key : EqualiserKeys()) keys.push_back(key);
    for (const char* name :
         {prop::kRoomEffectEnable, prop::kRoomEnvironment, prop::kRoomSize, prop::kVirtualSurround}) {
        keys.push_back(Playback(name));
    }
    std::vector<AudioPropertyReading> readings;
    for (const AudioPropertyKey& key : keys) {
        AudioPropertyReading reading;
        reading.name = key.name;
        reading.endpoint = EndpointName(key.endpoint);
        const AudioAvailability availability = Availability(key);
        reading.available = availability.available;
        reading.servedBy = availability.servedBy;
        if (!availability.available) {
            reading.reason = availability.reason;
        } else {
            const AudioRead read = backend_->Get(physicalDevice_, key);
            reading.read = read.ok;
            reading.value = read.value;
            // The reason is cleared on a successful read.
            reading.reason = read.ok ? std::string() : read.reason;
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

// Validates the preset, then requires the whole equaliser to be served. The custom preset applies
// the selected curve. With none selected, nothing is set and the current bands, if known, are
// saved as the unsaved curve.
AudioChange HeadsetAudio::SelectPreset(int preset) {
    if (preset < 1 || preset > kCustomEqualiser) {
        return Refused("the equaliser preset must be 1..12, or 13 for the custom curve");
    }
    if (const AudioControlState state = ControlState(EqualiserKeys()); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    HeadsetAudioSettings settings = Settings();
    std::string failures;
    if (preset == kCustomEqualiser) {
        // The custom curve: the selected one, or the bands as they are.
        if (settings.stages.customSelected >= 0) {
            ApplyBands(settings.custom[static_cast<size_t>(settings.stages.customSelected)].levels, failures);
        }
        settings.stages.preset = kCustomEqualiser;
        // Evaluated before the lambda runs, from the selection that existed before the save.
        const bool keepCurve = settings.stages.customSelected < 0 && bandsKnown_;
        return Save(
            [&](Json::Value& section) {
                WriteHeadsetAudioStages(settings.stages, section);
                if (keepCurve) WriteUnsavedCurve(bands_, section);
            },
            KeptDespite(failures));
    }
    // A built-in preset is applied, and its levels are also written under that preset number in
    // the section.
    const EqualiserLevels& levels = EqualiserPresetLevels(preset);
    ApplyBands(levels, failures);
    settings.stages.preset = preset;
    return Save(
        [&](Json::Value& section) {
            WriteHeadsetAudioStages(settings.stages, section);
            WritePresetLevels(preset, levels, section);
        },
        KeptDespite(failures));
}

// The band is 0-based. A failed write returns kSetFailed with nothing cached or saved, unlike the
// preset changes.
AudioChange HeadsetAudio::SetBand(int band, int level) {
    if (band < 0 || band >= kEqualiserBands) return Refused("the equaliser band must be 1..10");
    if (level < kMinBandLevel || level > kMaxBandLevel) {
        return Refused("a band level must be " + std::to_string(kMinBandLevel) + ".." + std::to_string(kMaxBandLevel));
    }
    if (const AudioControlState state = ControlState(EqualiserKeys()); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    HeadsetAudioSettings settings = Settings();
    const AudioPropertyKey key = BandKey(band);
    if (const AudioWrite w = Write(key, AudioNumber::Int(level)); !w.ok) {
        return {AudioOutcome::kSetFailed, "the sound system did not take " + key.name + ": " + w.reason};
    }
    // Fills the cache from the profile's curve first, so the other bands are not left at zero.
    if (!bandsKnown_) bands_ = ProfileBands(settings);
    bands_[static_cast<size_t>(band)] = level;
    bandsKnown_ = true;
    // A band dragged off a preset makes the curve a custom one that no saved
    // curve names; on a saved custom curve it only changes the sound. The
    // unsaved curve is kept for the next start (a filter the program runs
    // does not outlive it).
    if (settings.stages.preset == kCustomEqualiser && settings.stages.customSelected >= 0) return {};
    settings.stages.preset = kCustomEqualiser;
    settings.stages.customSelected = -1;
    return Save(
        [&](Json::Value& section) {
            WriteHeadsetAudioStages(settings.stages, section);
            WriteUnsavedCurve(bands_, section);
        },
        {});
}

// The index is 0-based and is checked against the profile before availability. The message counts
// from 1: index 4 reports "number 5".
AudioChange HeadsetAudio::SelectCustom(int index) {
    HeadsetAudioSettings settings = Settings();
    if (index < 0 || index >= static_cast<int>(settings.custom.size())) {
        return Refused("there is no custom curve number " + std::to_string(index + 1));
    }
    if (const AudioControlState state = ControlState(EqualiserKeys()); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    std::string failures;
    // The selection is saved even when the sound system did not take the curve.
    ApplyBands(settings.custom[static_cast<size_t>(index)].levels, failures);
    settings.stages.preset = kCustomEqualiser;
    settings.stages.customSelected = index;
    return Save([&](Json::Value& section) { WriteHeadsetAudioStages(settings.stages, section); },
                KeptDespite(failures));
}

// The current curve is the cached bands, or else the profile's curve. An empty name overwrites the
// selected curve. A new name appends a curve when there is room and no curve has the same name
// ignoring case. The selection and the sound are left unchanged.
AudioChange HeadsetAudio::SaveCustom(const std::string& name) {
    if (const AudioControlState state = ControlState(EqualiserKeys()); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    HeadsetAudioSettings settings = Settings();
    const EqualiserLevels current = bandsKnown_ ? bands_ : ProfileBands(settings);
    if (name.empty()) {
        // No name: the bands go into the selected curve.
        const int selected = settings.stages.customSelected;
        if (selected < 0) return Refused("no custom curve is selected to store the bands in");
        settings.custom[static_cast<size_t>(selected)].levels = current;
    } else {
        if (settings.custom.size() >= static_cast<size_t>(kMaxCustomEqualisers)) {
            return {AudioOutcome::kListFull,
                    "there are already " + std::to_string(kMaxCustomEqualisers) + " custom curves"};
        }
        for (const CustomEqualiser& entry : settings.custom) {
            if (SameNameIgnoringCase(entry.name, name)) {
                return {AudioOutcome::kNameTaken, "a custom curve named \"" + entry.name + "\" exists"};
            }
        }
        settings.custom.push_back({name, current});
    }
    return Save(
        [&](Json::Value& section) {
            WriteHeadsetAudioStages(settings.stages, section);
            WriteCustomEqualisers(settings.custom, section);
        },
        {});
}

// Removes the selected curve and clears the selection. While other curves remain, the preset stays
// as it was, so a custom preset then falls back to the unsaved curve in ProfileBands.
AudioChange HeadsetAudio::DeleteCustom() {
    HeadsetAudioSettings settings = Settings();
    const int selected = settings.stages.customSelected;
    if (selected < 0) return Refused("no custom curve is selected");
    if (const AudioControlState state = ControlState(EqualiserKeys()); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    // selected must be below custom.size(), as ProfileBands also assumes.
    settings.custom.erase(settings.custom.begin() + selected);
    settings.stages.customSelected = -1;
    std::string failures;
    const bool backToPreset = settings.custom.empty();
    if (backToPreset) {
        // Nothing left to be custom: preset 1 on the sound system too, not
        // only on the sliders, so the device does not keep a deleted curve.
        ApplyBands(EqualiserPresetLevels(1), failures);
        settings.stages.preset = 1;
    }
    return Save(
        [&](Json::Value& section) {
            WriteHeadsetAudioStages(settings.stages, section);
            WriteCustomEqualisers(settings.custom, section);
            if (backToPreset) WritePresetLevels(1, EqualiserPresetLevels(1), section);
        },
        KeptDespite(failures));
}

// Shared by the microphone and the monitor. The level 0..100 is sent as a float level/100, so 29
// is sent as 0.29f. The volume key is read only to log the result. The member pointer `field`
// chooses which stage gets the level.
AudioChange HeadsetAudio::SetLevel(int level, const AudioPropertyKey& scalar, const AudioPropertyKey& mute,
                                   const AudioPropertyKey& volume, int HeadsetAudioStages::*field, const char* what) {
    if (level < 0 || level > 100) return Refused(std::string("the ") + what + " level must be 0..100");
    if (const AudioControlState state = ControlState({scalar, mute}); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    if (const AudioWrite w = Write(scalar, AudioNumber::Float(static_cast<float>(level) / 100.0F)); !w.ok) {
        return {AudioOutcome::kSetFailed, "the sound system did not take " + scalar.name + ": " + w.reason};
    }
    if (const AudioRead read = Read(volume); read.ok) {
        char line[96];
        std::snprintf(line, sizeof line, "headset sound: %s volume %.2f", what, read.value);
        DebugLine(line);
    }
    // The stages are re-read after the set, so only this one field changes against the saved
    // profile.
    HeadsetAudioStages stages = Settings().stages;
    stages.*field = level;
    return Save([&](Json::Value& section) { WriteHeadsetAudioStages(stages, section); }, {});
}

// Both the scalar and the mute must be served, though only the mute is written: on writes mute 0,
// and off writes mute 1.
AudioChange HeadsetAudio::SetSwitch(bool on, const AudioPropertyKey& scalar, const AudioPropertyKey& mute,
                                    int HeadsetAudioStages::*field) {
    if (const AudioControlState state = ControlState({scalar, mute}); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    if (const AudioWrite w = Write(mute, AudioNumber::Int(on ? 0 : 1)); !w.ok) {
        return {AudioOutcome::kSetFailed, "the sound system did not take " + mute.name + ": " + w.reason};
    }
    HeadsetAudioStages stages = Settings().stages;
    stages.*field = on ? 1 : 0;
    return Save([&](Json::Value& section) { WriteHeadsetAudioStages(stages, section); }, {});
}

AudioChange HeadsetAudio::SetMicLevel(int level) {
    return SetLevel(level, kMicScalar, kMicMute, kMicVolume, &HeadsetAudioStages::micLevel, "microphone");
}

AudioChange HeadsetAudio::SetMicOn(bool on) {
    return SetSwitch(on, kMicScalar, kMicMute, &HeadsetAudioStages::micOn);
}

// The monitor logs its volume from channel 1, where it reads back after a change.
AudioChange HeadsetAudio::SetMonitorLevel(int level) {
    return SetLevel(level, kMonitorScalar, kMonitorMute, kMonitorVolumeAfterChange, &HeadsetAudioStages::monitorLevel,
                    "monitor");
}

AudioChange HeadsetAudio::SetMonitorOn(bool on) {
    return SetSwitch(on, kMonitorScalar, kMonitorMute, &HeadsetAudioStages::monitorOn);
}

// Unlike the level and switch setters, a failed write still saves the choice, with the failure
// reported through KeptDespite. Turning the voice changer on also sets the microphone echo to 0
// when that key is served.
AudioChange HeadsetAudio::SetVoiceOn(bool on) {
    if (const AudioControlState state = VoiceChangerState(); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    std::string failures;
    if (const AudioWrite w = Write(kVoiceEnable, AudioNumber::Int(on ? 1 : 0)); !w.ok) {
        Append(failures, kVoiceEnable, w.reason);
    }
    // The voice changer and the microphone echo do not play together.
    if (on && Availability(kMicEcho).available) {
        if (const AudioWrite w = Write(kMicEcho, AudioNumber::Int(0)); !w.ok) Append(failures, kMicEcho, w.reason);
    }
    HeadsetAudioStages stages = Settings().stages;
    stages.voiceOn = on ? 1 : 0;
    return Save([&](Json::Value& section) { WriteHeadsetAudioStages(stages, section); }, KeptDespite(failures));
}

AudioChange HeadsetAudio::SelectVoice(int voice) {
    // Voice 0 is accepted and does nothing, with nothing set or saved.
    if (voice == 0) return {};
    if (voice < 1 || voice > kVoiceChoices) return Refused("the voice must be 1..4");
    if (const AudioControlState state = VoiceChangerState(); !state.available) {
        return {AudioOutcome::kUnavailable, state.reason};
    }
    std::string failures;
    // The voice is sent 0-based and stored 1-based: voice 4 sends selection 3.
    if (const AudioWrite w = Write(kVoiceSelection, AudioNumber::Int(voice - 1)); !w.ok) {
        Append(failures, kVoiceSelection, w.reason);
    }
    HeadsetAudioStages stages = Settings().stages;
    stages.voice = voice;
    return Save([&](Json::Value& section) { WriteHeadsetAudioStages(stages, section); }, KeptDespite(failures));
}

}  // namespace ivra
