// A device's lights, as the panels and the command line change them: the
// light record as typed settings, the music light, the effect names, the
// user's per-LED colour groups, the feeds of the music and screen effects,
// and a preview of an effect's frames. Found through the device's
// Lighting(); what each effect takes is in the device's capabilities.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "drivers/parts/ChangeResult.h"
#include "models/lighting/AudioLightSettings.h"
#include "models/lighting/KeyboardMusicEffect.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/LightSettings.h"
#include "models/lighting/LightTables.h"
#include "transport/LightStreamSender.h"

namespace ivra {

// How an upload of a stored custom group ended.
enum class GroupUpload {
    kSent,
    kNotOnCable,  // through the receiver: groups go by cable only
    kAway,        // the device is not connected
    kRefused,     // the device answered with an error status: it has no such group
    kFailed,      // no answer, or the write failed
};

// How a paint of custom LEDs ended. Nothing changes unless it was painted.
enum class CustomPaintOutcome {
    kPainted,          // stored, saved and (on the cable) sent
    kNotCustomEffect,  // the custom effect is not chosen
    kNoSuchLight,      // a position is outside the device's LEDs
    kNotStored,        // painted, but the group in use cannot be stored in the profile
    kNotSaved,         // painted and stored, but the profile file was not written
    kNotSent,          // painted and saved, but the group was not written to the device
};

class ILightingPart {
public:
    virtual ~ILightingPart() = default;

    // The light record of the profile (as the device shows it).
    virtual light::LightSettings Light() = 0;
    // Stores, saves and writes a new light record (only the light part of
    // the device's settings changes).
    virtual ChangeResult ChangeLight(const light::LightSettings& settings) = 0;
    virtual light::AudioLightSettings AudioLight() = 0;
    virtual ChangeResult ChangeAudioLight(const light::AudioLightSettings& settings) = 0;
    // The effect names of the device's model and the recorded effects.
    virtual light::LightNameLists EffectNames() = 0;

    // Per-LED colour groups (devices whose capabilities have custom groups).
    virtual CustomPaintOutcome PaintLeds(const std::vector<int>& positions, std::optional<light::Rgb> colour) = 0;
    virtual std::vector<uint32_t> GroupColours(int group) = 0;
    virtual void SelectGroup(int group) = 0;
    virtual void ShowGroup() = 0;  // the group in use on the LEDs (and, on the cable, the device)
    virtual GroupUpload UploadGroup(int group) = 0;
    virtual bool SaveGroupAs(int group) = 0;

    // Data for the music and screen-colour effects.
    virtual void FeedAudioSpectrum(const light::AudioBandLevels& levels) = 0;
    virtual void FeedScreenColours(const std::vector<uint8_t>& data) = 0;

    // Runs `effect` on the device's lights and page without saving it (a
    // stream or preview of another effect).
    virtual void TryEffect(int effect) = 0;
    // The effect the lights show now: the record's, or the one tried.
    virtual uint8_t ShownEffect() { return Light().effect; }
    // Told on the owner thread whenever the shown effect changes (a device
    // whose effects need data from outside tells; others never do).
    virtual void SetShownEffectObserver(std::function<void()> /*observer*/) {}
    // `count` frames of an effect (the profile's, or `effect`) stepped one
    // by one, without the light thread; nothing is saved or sent.
    virtual std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count) = 0;
    // Streams every effect's frames to the device (not only music and
    // screen colour), for stream tests; the stream's counters; stops it.
    virtual void SetStreamEveryEffect(bool on) = 0;
    virtual LightStreamCounters StreamCounters() const = 0;
    virtual void StopStream() = 0;
};

}  // namespace ivra
