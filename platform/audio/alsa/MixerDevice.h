// One open sound card mixer, seen through its simple controls ("Mic",
// "Sidetone", "PCM", ...): the seam between the ALSA mixer backend and
// alsa-lib, so the backend can be tested against a fake card.
//
// Levels are raw steps of the control; dB values are in hundredths of a dB,
// as alsa-lib gives them. Sets apply to every channel of the control; reads
// take one channel (a mono control answers on any).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundCardLocator.h"

namespace ivra {

enum class MixerDirection { kPlayback, kCapture };

// A simple control by name and index ("Mic", 0).
struct MixerControlId {
    std::string name;
    unsigned index = 0;
    bool operator==(const MixerControlId&) const = default;
};

struct MixerControlInfo {
    MixerControlId id;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    bool captureVolume = false;
    bool captureSwitch = false;
};

struct MixerRange {
    long min = 0;
    long max = 0;
};

// What handling a descriptor's events found.
enum class MixerEvent {
    kNothing,  // nothing we show changed
    kChanged,  // a value or the control list changed
    kGone,     // the card went away; the mixer is of no further use
};

// The dB value alsa-lib gives for "muted" at the bottom of a range.
constexpr long kMixerMuteDb = -9999999;

class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;

    virtual std::vector<MixerControlInfo> Controls() const = 0;

    // The control's raw range and dB range in one direction; nullopt with
    // `why` when it has none (no volume, no dB scale).
    virtual std::optional<MixerRange> RawRange(const MixerControlId& id, MixerDirection direction,
                                               std::string& why) const = 0;
    virtual std::optional<MixerRange> DbRange(const MixerControlId& id, MixerDirection direction,
                                              std::string& why) const = 0;
    // Conversions between a raw step and its dB value; RawOfDb rounds up
    // when `roundUp`, else down, and stays inside the raw range.
    virtual std::optional<long> DbOfRaw(const MixerControlId& id, MixerDirection direction, long raw,
                                        std::string& why) const = 0;
    virtual std::optional<long> RawOfDb(const MixerControlId& id, MixerDirection direction, long db, bool roundUp,
                                        std::string& why) const = 0;

    virtual std::optional<long> GetRaw(const MixerControlId& id, MixerDirection direction, int channel,
                                       std::string& why) const = 0;
    virtual bool SetRaw(const MixerControlId& id, MixerDirection direction, long raw, std::string& why) = 0;
    virtual std::optional<bool> GetSwitch(const MixerControlId& id, MixerDirection direction, int channel,
                                          std::string& why) const = 0;
    virtual bool SetSwitch(const MixerControlId& id, MixerDirection direction, bool on, std::string& why) = 0;

    // The descriptors to watch for reading; HandleEvents(fd) when one is ready.
    virtual std::vector<int> PollDescriptors() const = 0;
    virtual MixerEvent HandleEvents(int fd) = 0;
};

// Opens the mixer of a card, or null with `why`.
using MixerOpener = std::function<std::unique_ptr<IMixerDevice>(const SoundCard& card, std::string& why)>;

}  // namespace ivra
