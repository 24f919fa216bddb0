/*
 * Serves the headset microphone's capture volume and mute, and its monitor volume and mute,
 * through the ALSA mixer of the card that the locator finds for the device. PropertyOf maps a
 * capture-endpoint property name to a role and a kind. Resolve opens and caches the card, picks
 * its controls and checks that the control can serve that kind. Get and Set then read or write it
 * as a level, a dB value, a range end, a step or a switch. Dispatch drops or re-picks cached cards
 * on card or mixer events, then calls the change callback.
 */
#include "AlsaMixerBackend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "MixerLevelScale.h"
#include "audio/AudioPropertyNames.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

namespace prop = audio_property;

// The microphone's capture control by name, in this order: "Mic" is what
// USB audio class cards call it, "Headset" and "Microphone" what some
// headsets' descriptors name it, "Capture" a card's only capture control.
constexpr std::array<const char*, 4> kMicrophoneNames{"Mic", "Headset", "Microphone", "Capture"};
// The monitor: a "Sidetone" control, else the microphone's own playback
// volume (a USB mixer unit feeding the microphone to the headphones shows as
// "Mic Playback Volume"). Not "Headset": its playback side is the
// headphones' volume on the cards that use that name.
constexpr std::array<const char*, 3> kMonitorNames{"Sidetone", "Mic", "Microphone"};

// Returns a copy of the first control with exactly this name that `fits` accepts, so the mixer's
// order decides between controls of the same name.
std::optional<MixerControlInfo> FirstNamed(const std::vector<MixerControlInfo>& controls, const char* name,
                                           bool (*fits)(const MixerControlInfo&)) {
    for (const MixerControlInfo& info : controls) {
        if (info.id.name == name && fits(info)) return info;
    }
    return std::nullopt;
}

// Turns hundredths of a dB into dB without rounding: -1250 gives -12.5.
double Rounded(long centiDb) {
    return static_cast<double>(centiDb) / 100.0;
}

}  // namespace

// The lambda runs once while delegating; if no watch can be made, the backend still works, but
// failed cards are then retried at each question (see Open).
AlsaMixerBackend::AlsaMixerBackend(const SoundCardLocator& locator, MixerOpener opener)
    : AlsaMixerBackend(locator, std::move(opener), [] {
          std::string why;
          std::unique_ptr<ISoundCardEvents> events = WatchSoundCards(why);
          if (!events) DebugLine("ALSA mixer: sound cards coming back are not seen: " + why);
          return events;
      }()) {}

AlsaMixerBackend::AlsaMixerBackend(const SoundCardLocator& locator, MixerOpener opener,
                                   std::unique_ptr<ISoundCardEvents> cardEvents)
    : locator_(locator), opener_(std::move(opener)), cardEvents_(std::move(cardEvents)) {}

AlsaMixerBackend::~AlsaMixerBackend() = default;

// Only capture-endpoint keys are mixer properties. The table maps each name to a role (microphone
// or monitor) and to what is read or written.
std::optional<AlsaMixerBackend::Property> AlsaMixerBackend::PropertyOf(const AudioPropertyKey& key) {
    if (key.endpoint != AudioEndpoint::kCapture) return std::nullopt;
    struct Entry {
        const char* name;
        Property property;
    };
    static const std::array<Entry, 12> kProperties{{
        {prop::kVolumeScalar, {Role::kMicrophone, Kind::kLevel}},
        {prop::kVolume, {Role::kMicrophone, Kind::kDb}},
        {prop::kMaxVolume, {Role::kMicrophone, Kind::kMaxDb}},
        {prop::kMinVolume, {Role::kMicrophone, Kind::kMinDb}},
        {prop::kVolumeStep, {Role::kMicrophone, Kind::kStepDb}},
        {prop::kMute, {Role::kMicrophone, Kind::kMute}},
        {prop::kMonitorVolumeScalar, {Role::kMonitor, Kind::kLevel}},
        {prop::kMonitorVolume, {Role::kMonitor, Kind::kDb}},
        {prop::kMonitorMaxVolume, {Role::kMonitor, Kind::kMaxDb}},
        {prop::kMonitorMinVolume, {Role::kMonitor, Kind::kMinDb}},
        {prop::kMonitorVolumeStep, {Role::kMonitor, Kind::kStepDb}},
        {prop::kMonitorMute, {Role::kMonitor, Kind::kMute}},
    }};
    for (const Entry& entry : kProperties) {
        if (key.name == entry.name) return entry.property;
    }
    return std::nullopt;
}

AlsaMixerBackend::Card& AlsaMixerBackend::Open(const std::string& physicalDevice) {
    const auto found = cards_.find(physicalDevice);
    // A card that failed to open is tried again when a card comes or goes;
    // without that watch, at every question.
    if (found != cards_.end() && (found->second.mixer || cardEvents_)) return found->second;

    // A fresh entry replaces any cached one, so a failure leaves its reason in why and a null
    // mixer for Resolve to report.
    Card entry;
    std::string why;
    const std::optional<SoundCard> card = locator_.Find(physicalDevice, why);
    if (!card) {
        entry.why = why;
    } else {
        entry.card = *card;
        entry.label = "card " + std::to_string(card->index) + " '" + card->name + "'";
        entry.mixer = opener_(*card, why);
        if (!entry.mixer) {
            entry.why = "ALSA " + entry.label + ": " + why;
        } else {
            PickControls(entry);
        }
    }
    // The map slot is made on first use and the entry moved in; the returned reference stays valid
    // until that key is erased.
    Card& stored = cards_[physicalDevice];
    stored = std::move(entry);
    return stored;
}

void AlsaMixerBackend::PickControls(Card& card) {
    // Cleared first because Dispatch runs this again after a control change, and a control that
    // went must not stay picked.
    card.microphone.reset();
    card.monitor.reset();
    const std::vector<MixerControlInfo> controls = card.mixer->Controls();
    // Builds the Control from the chosen side's volume and switch flags: the microphone takes the
    // capture side and the monitor the playback side.
    const auto control = [](const MixerControlInfo& info, MixerDirection direction) {
        const bool playback = direction == MixerDirection::kPlayback;
        return Control{info.id, direction, playback ? info.playbackVolume : info.captureVolume,
                       playback ? info.playbackSwitch : info.captureSwitch};
    };
    const auto capturesVolume = [](const MixerControlInfo& info) { return info.captureVolume; };
    for (const char* name : kMicrophoneNames) {
        if (const auto info = FirstNamed(controls, name, capturesVolume)) {
            card.microphone = control(*info, MixerDirection::kCapture);
            break;
        }
    }
    // Fallback: the first control with any capture volume, so a card whose microphone has another
    // name still gets one.
    if (!card.microphone) {
        const auto any = std::find_if(controls.begin(), controls.end(), capturesVolume);
        if (any != controls.end()) card.microphone = control(*any, MixerDirection::kCapture);
    }
    const auto playsBack = [](const MixerControlInfo& info) { return info.playbackVolume || info.playbackSwitch; };
    // The monitor has no fallback; if none of its names has a playback volume or switch, Resolve
    // reports no sidetone control.
    for (const char* name : kMonitorNames) {
        if (const auto info = FirstNamed(controls, name, playsBack)) {
            card.monitor = control(*info, MixerDirection::kPlayback);
            break;
        }
    }
}

std::optional<AlsaMixerBackend::Target> AlsaMixerBackend::Resolve(const std::string& physicalDevice,
                                                                  const AudioPropertyKey& key, std::string& why) {
    const std::optional<Property> property = PropertyOf(key);
    if (!property) {
        why = kNotMixerProperty;
        return std::nullopt;
    }
    // Channel -1 means none was given. Only -1, 0 and 1 pass, and the target maps -1 to channel 0
    // through std::max.
    const int channel = key.channel.value_or(-1);
    if (channel < -1 || channel > 1) {
        why = "the sound card's mixer has no channel " + std::to_string(channel) + " for " + key.name;
        return std::nullopt;
    }
    // The card is opened only after the key checks, so a key the mixer never serves does not touch
    // the card.
    Card& card = Open(physicalDevice);
    if (!card.mixer) {
        why = card.why;
        return std::nullopt;
    }
    const bool microphone = property->role == Role::kMicrophone;
    const std::optional<Control>& control = microphone ? card.microphone : card.monitor;
    if (!control) {
        why = card.label + (microphone ? " has no microphone control" : " has no sidetone control");
        return std::nullopt;
    }
    const std::string side = control->direction == MixerDirection::kCapture ? "capture" : "playback";
    // Mute needs the switch. Every other kind needs the volume, and all but the plain level also
    // need a dB scale, because a level can fall back to the raw range.
    if (property->kind == Kind::kMute) {
        if (!control->switched) {
            why = card.label + "'s '" + control->id.name + "' control has no " + side + " switch";
            return std::nullopt;
        }
    } else {
        if (!control->volume) {
            why = card.label + "'s '" + control->id.name + "' control has no " + side + " volume";
            return std::nullopt;
        }
        if (property->kind != Kind::kLevel) {
            std::string noDb;
            if (!card.mixer->DbRange(control->id, control->direction, noDb)) {
                why = card.label + "'s '" + control->id.name + "' control has no dB scale";
                return std::nullopt;
            }
        }
    }
    // The target points into cards_ and stays valid until Dispatch erases that card.
    return Target{&card, &*control, *property, std::max(channel, 0)};
}

AudioAvailability AlsaMixerBackend::Serves(const std::string& physicalDevice, const AudioPropertyKey& key) {
    std::string why;
    const std::optional<Target> target = Resolve(physicalDevice, key, why);
    if (!target) {
        AudioAvailability refused{false, why};
        // A property the mixer never serves: the other backends' reasons tell more.
        refused.concerned = PropertyOf(key).has_value();
        return refused;
    }
    return {true, {}, "ALSA " + target->card->label};
}

std::optional<double> AlsaMixerBackend::ReadLevel(const Target& target, std::string& why) {
    IMixerDevice& mixer = *target.card->mixer;
    const Control& control = *target.control;
    const std::optional<long> raw = mixer.GetRaw(control.id, control.direction, target.channel, why);
    if (!raw) return std::nullopt;
    // setLevel holds, per role, the raw step and the exact level last set. Reading that same step
    // back returns the level given, so 0.33 reads back as 0.33 rather than the level of the step
    // it landed on. Any other step is converted through the dB scale if there is one, else through
    // the raw range.
    const std::optional<SetLevel>& set = target.card->setLevel.at(static_cast<size_t>(target.property.role));
    if (set && set->raw == *raw) return set->level;
    std::string noDb;
    if (const std::optional<MixerRange> dbRange = mixer.DbRange(control.id, control.direction, noDb)) {
        const std::optional<long> db = mixer.DbOfRaw(control.id, control.direction, *raw, why);
        if (!db) return std::nullopt;
        return LevelOfDb(*db, *dbRange);
    }
    const std::optional<MixerRange> rawRange = mixer.RawRange(control.id, control.direction, why);
    if (!rawRange) return std::nullopt;
    return LevelOfRaw(*raw, *rawRange);
}

AudioRead AlsaMixerBackend::Get(const std::string& physicalDevice, const AudioPropertyKey& key) {
    std::string why;
    const std::optional<Target> target = Resolve(physicalDevice, key, why);
    if (!target) return {false, 0.0, why};
    IMixerDevice& mixer = *target->card->mixer;
    const Control& control = *target->control;
    // Failures after Resolve carry the card's label in front of the mixer's reason.
    const auto failed = [&] { return AudioRead{false, 0.0, "ALSA " + target->card->label + ": " + why}; };

    switch (target->property.kind) {
        case Kind::kMute: {
            const std::optional<bool> on = mixer.GetSwitch(control.id, control.direction, target->channel, why);
            if (!on) return failed();
            // A switch that is on lets sound through, so mute reads 1 when the switch is off and 0
            // when it is on.
            return {true, *on ? 0.0 : 1.0, {}};
        }
        case Kind::kLevel: {
            const std::optional<double> level = ReadLevel(*target, why);
            if (!level) return failed();
            return {true, *level, {}};
        }
        case Kind::kDb: {
            const std::optional<long> raw = mixer.GetRaw(control.id, control.direction, target->channel, why);
            if (!raw) return failed();
            const std::optional<long> db = mixer.DbOfRaw(control.id, control.direction, *raw, why);
            if (!db) return failed();
            // The dB value is read back from the current step, not from the value last set.
            return {true, Rounded(*db), {}};
        }
        case Kind::kMaxDb:
        case Kind::kMinDb:
        case Kind::kStepDb: {
            const std::optional<MixerRange> dbRange = mixer.DbRange(control.id, control.direction, why);
            if (!dbRange) return failed();
            if (target->property.kind == Kind::kMaxDb) return {true, Rounded(dbRange->max), {}};
            if (target->property.kind == Kind::kMinDb) return {true, Rounded(dbRange->min), {}};
            const std::optional<MixerRange> rawRange = mixer.RawRange(control.id, control.direction, why);
            if (!rawRange) return failed();
            // The step is the dB span divided by the number of raw steps, at least one so there is
            // no division by zero. For example, -46 to 0 dB over raw 0..46 gives 1.0 dB per step.
            const long steps = std::max(1L, rawRange->max - rawRange->min);
            return {true, Rounded(dbRange->max - dbRange->min) / static_cast<double>(steps), {}};
        }
    }
    return {false, 0.0, kNotMixerProperty};
}

// The raw step whose dB value is nearest `db` (hundredths), judged by the
// level each step shows, so that a level set reads back as near as the
// control allows.
std::optional<long> AlsaMixerBackend::NearestRawOfDb(const Target& target, double db, double level, std::string& why) {
    IMixerDevice& mixer = *target.card->mixer;
    const Control& control = *target.control;
    const std::optional<MixerRange> dbRange = mixer.DbRange(control.id, control.direction, why);
    if (!dbRange) return std::nullopt;
    const std::optional<long> below =
        mixer.RawOfDb(control.id, control.direction, static_cast<long>(std::floor(db)), false, why);
    const std::optional<long> above =
        mixer.RawOfDb(control.id, control.direction, static_cast<long>(std::ceil(db)), true, why);
    if (!below || !above) return std::nullopt;
    const std::optional<long> belowDb = mixer.DbOfRaw(control.id, control.direction, *below, why);
    const std::optional<long> aboveDb = mixer.DbOfRaw(control.id, control.direction, *above, why);
    if (!belowDb || !aboveDb) return std::nullopt;
    // Both candidates are judged by the level their dB shows, and a tie keeps the lower one.
    const double belowGap = std::abs(LevelOfDb(*belowDb, *dbRange) - level);
    const double aboveGap = std::abs(LevelOfDb(*aboveDb, *dbRange) - level);
    return aboveGap < belowGap ? *above : *below;
}

AudioWrite AlsaMixerBackend::Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) {
    std::string why;
    const std::optional<Target> target = Resolve(physicalDevice, key, why);
    if (!target) return {false, why};
    IMixerDevice& mixer = *target->card->mixer;
    const Control& control = *target->control;
    const auto failed = [&] { return AudioWrite{false, "ALSA " + target->card->label + ": " + why}; };
    const double number = value.AsDouble();
    // A reference to the card's per-role slot, so assigning to it records the level for ReadLevel.
    std::optional<SetLevel>& setLevel = target->card->setLevel.at(static_cast<size_t>(target->property.role));

    switch (target->property.kind) {
        case Kind::kMute: {
            // Only exactly 0 or 1 is accepted: 0 turns the switch on (unmuted) and 1 turns it off.
            if (number != 0.0 && number != 1.0) return {false, key.name + " must be 0 or 1"};
            if (!mixer.SetSwitch(control.id, control.direction, number == 0.0, why)) return failed();
            return {true, {}};
        }
        case Kind::kLevel: {
            if (!std::isfinite(number) || number < 0.0 || number > 1.0) {
                return {false, key.name + " must be a level from 0 to 1"};
            }
            std::optional<long> raw;
            std::string noDb;
            // With a dB scale, the level becomes dB and then the step whose level is nearest.
            // Without one, it is placed on the raw range and rounded. If RawRange also fails, raw
            // stays empty and its error is reported.
            if (const std::optional<MixerRange> dbRange = mixer.DbRange(control.id, control.direction, noDb)) {
                raw = NearestRawOfDb(*target, DbOfLevel(number, *dbRange), number, why);
            } else if (const std::optional<MixerRange> rawRange = mixer.RawRange(control.id, control.direction, why)) {
                raw = std::lround(RawOfLevel(number, *rawRange));
            }
            if (!raw) return failed();
            if (!mixer.SetRaw(control.id, control.direction, *raw, why)) return failed();
            // Recorded only after the mixer accepted the step, so ReadLevel's exact read-back
            // matches what the card holds.
            setLevel = SetLevel{*raw, number};
            return {true, {}};
        }
        case Kind::kDb: {
            const std::optional<MixerRange> dbRange = mixer.DbRange(control.id, control.direction, why);
            if (!dbRange) return failed();
            // The value is in dB and the range in hundredths, so -12.5 dB becomes -1250 and is
            // checked against the range before a step is chosen; NaN and infinity are refused.
            const double db = number * 100.0;
            if (!std::isfinite(number) || db < static_cast<double>(dbRange->min) ||
                db > static_cast<double>(dbRange->max)) {
                return {false, key.name + " must be from " + std::to_string(Rounded(dbRange->min)) + " to " +
                                   std::to_string(Rounded(dbRange->max)) + " dB"};
            }
            // The nearest step is judged by the level of the requested dB rounded to a whole
            // hundredth.
            const std::optional<long> raw = NearestRawOfDb(*target, db, LevelOfDb(std::lround(db), *dbRange), why);
            if (!raw) return failed();
            if (!mixer.SetRaw(control.id, control.direction, *raw, why)) return failed();
            // A dB write drops the recorded level, so later level reads convert the new step.
            setLevel.reset();
            return {true, {}};
        }
        case Kind::kMaxDb:
        case Kind::kMinDb:
        case Kind::kStepDb: return {false, key.name + " is read-only"};
    }
    return {false, kNotMixerProperty};
}

std::vector<int> AlsaMixerBackend::WatchDescriptors() {
    std::vector<int> descriptors;
    // The card-event descriptor comes first, then each opened mixer's descriptors; cards without a
    // mixer have nothing to watch.
    if (cardEvents_ && cardEvents_->Descriptor() >= 0) descriptors.push_back(cardEvents_->Descriptor());
    for (const auto& [device, card] : cards_) {
        if (!card.mixer) continue;
        for (const int fd : card.mixer->PollDescriptors()) descriptors.push_back(fd);
    }
    return descriptors;
}

void AlsaMixerBackend::Dispatch(int fd) {
    bool changed = false;
    if (cardEvents_ && fd == cardEvents_->Descriptor()) {
        // Each change drops every failed card, so it is reopened on next use, and drops the card
        // whose index was removed. A card that arrives needs nothing here because it opens on
        // demand.
        for (const SoundCardChange& change : cardEvents_->Receive()) {
            changed = true;
            // Cards that failed are tried again; a card removed is closed.
            std::erase_if(cards_, [&change](const auto& entry) {
                const Card& card = entry.second;
                return !card.mixer || (!change.present && card.card.index == change.index);
            });
        }
    } else {
        // A descriptor belongs to one mixer. The loop stops at its owner, which it must also do
        // because erasing invalidates the iterator.
        for (auto it = cards_.begin(); it != cards_.end(); ++it) {
            if (!it->second.mixer) continue;
            const std::vector<int> fds = it->second.mixer->PollDescriptors();
            if (std::find(fds.begin(), fds.end(), fd) == fds.end()) continue;
            const MixerEvent event = it->second.mixer->HandleEvents(fd);
            if (event == MixerEvent::kGone) {
                DebugLine("ALSA mixer: " + it->second.label + " went away");
                cards_.erase(it);
            } else if (event == MixerEvent::kChanged) {
                PickControls(it->second);  // the change may be a control that came or went
            }
            // Only the owning mixer's event counts; a descriptor that no mixer claims leaves
            // changed false.
            changed = event != MixerEvent::kNothing;
            break;
        }
    }
    if (changed) Changed();
}

void AlsaMixerBackend::Changed() {
    // With no callback set, changes go unreported.
    if (onChange_) onChange_();
}

}  // namespace ivra
