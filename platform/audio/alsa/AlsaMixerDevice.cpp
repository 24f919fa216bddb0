/*
 * Implements the mixer interface on alsa-lib's simple mixer for one card. OpenAlsaMixer opens a
 * handle, attaches it to hw:<index>, registers the simple-element layer and loads the controls,
 * wrapping the handle in AlsaMixerDevice first so every failure after that point closes it through
 * the destructor. Each get or set looks its control up again by name and index, checks through a
 * table of direction-specific alsa-lib functions that it has a volume or switch in the asked
 * direction, and reports any failure as text in `why`. Change notification runs through alsa-lib
 * callbacks: the mixer callback hooks each added element, and both callbacks set a flag that
 * HandleEvents clears before processing pending events and reads afterwards.
 */
#include "AlsaMixerDevice.h"

#include <alsa/asoundlib.h>
#include <poll.h>

namespace ivra {

namespace {

// alsa-lib's simple-mixer calls for one direction, so the playback and
// capture paths share one body.
struct DirectionCalls {
    // Appended to the "has no ... volume" and "has no ... switch" messages built in Volume and
    // Switch.
    const char* name;
    int (*hasVolume)(snd_mixer_elem_t*);
    int (*hasSwitch)(snd_mixer_elem_t*);
    int (*isMono)(snd_mixer_elem_t*);
    int (*hasChannel)(snd_mixer_elem_t*, snd_mixer_selem_channel_id_t);
    int (*rawRange)(snd_mixer_elem_t*, long*, long*);
    int (*dbRange)(snd_mixer_elem_t*, long*, long*);
    int (*dbOfRaw)(snd_mixer_elem_t*, long, long*);
    // The int argument is alsa-lib's rounding direction; RawOfDb passes 1 to round up and -1 to
    // round down.
    int (*rawOfDb)(snd_mixer_elem_t*, long, int, long*);
    int (*getRaw)(snd_mixer_elem_t*, snd_mixer_selem_channel_id_t, long*);
    // The *_all setters write every channel of the control at once, which is why SetRaw and
    // SetSwitch take no channel while the getters do.
    int (*setRawAll)(snd_mixer_elem_t*, long);
    int (*getSwitch)(snd_mixer_elem_t*, snd_mixer_selem_channel_id_t, int*);
    int (*setSwitchAll)(snd_mixer_elem_t*, int);
};

const DirectionCalls kPlaybackCalls{"playback",
                                    snd_mixer_selem_has_playback_volume,
                                    snd_mixer_selem_has_playback_switch,
                                    snd_mixer_selem_is_playback_mono,
                                    snd_mixer_selem_has_playback_channel,
                                    snd_mixer_selem_get_playback_volume_range,
                                    snd_mixer_selem_get_playback_dB_range,
                                    snd_mixer_selem_ask_playback_vol_dB,
                                    snd_mixer_selem_ask_playback_dB_vol,
                                    snd_mixer_selem_get_playback_volume,
                                    snd_mixer_selem_set_playback_volume_all,
                                    snd_mixer_selem_get_playback_switch,
                                    snd_mixer_selem_set_playback_switch_all};

const DirectionCalls kCaptureCalls{"capture",
                                   snd_mixer_selem_has_capture_volume,
                                   snd_mixer_selem_has_capture_switch,
                                   snd_mixer_selem_is_capture_mono,
                                   snd_mixer_selem_has_capture_channel,
                                   snd_mixer_selem_get_capture_volume_range,
                                   snd_mixer_selem_get_capture_dB_range,
                                   snd_mixer_selem_ask_capture_vol_dB,
                                   snd_mixer_selem_ask_capture_dB_vol,
                                   snd_mixer_selem_get_capture_volume,
                                   snd_mixer_selem_set_capture_volume_all,
                                   snd_mixer_selem_get_capture_switch,
                                   snd_mixer_selem_set_capture_switch_all};

// Every public method starts here, so a direction maps to exactly one table and the playback and
// capture paths run the same code.
const DirectionCalls& CallsFor(MixerDirection direction) {
    return direction == MixerDirection::kPlayback ? kPlaybackCalls : kCaptureCalls;
}

// Builds messages such as "reading the volume failed: " followed by snd_strerror's text for the
// negative error code.
std::string Failure(const char* call, int error) {
    return std::string(call) + " failed: " + snd_strerror(error);
}

class AlsaMixerDevice final : public IMixerDevice {
public:
    // The private pointer is set before the callback is installed so OnMixerEvent can always
    // recover this object, including for the element additions Load triggers.
    explicit AlsaMixerDevice(snd_mixer_t* mixer) : mixer_(mixer) {
        snd_mixer_set_callback_private(mixer_, this);
        snd_mixer_set_callback(mixer_, &AlsaMixerDevice::OnMixerEvent);
    }
    // Closing the handle releases its elements; no element pointer is kept between calls, because
    // every method looks its control up again through Find.
    ~AlsaMixerDevice() override { snd_mixer_close(mixer_); }
    AlsaMixerDevice(const AlsaMixerDevice&) = delete;
    AlsaMixerDevice& operator=(const AlsaMixerDevice&) = delete;

    // Loads the controls; the mixer callback set before sees each one added.
    int Load() { return snd_mixer_load(mixer_); }

    std::vector<MixerControlInfo> Controls() const override {
        std::vector<MixerControlInfo> controls;
        // Walks every element; inactive ones are left out of the list, and the four flags record
        // volume and switch support per direction.
        for (snd_mixer_elem_t* elem = snd_mixer_first_elem(mixer_); elem != nullptr; elem = snd_mixer_elem_next(elem)) {
            if (snd_mixer_selem_is_active(elem) == 0) continue;
            MixerControlInfo info;
            info.id = {snd_mixer_selem_get_name(elem), snd_mixer_selem_get_index(elem)};
            info.playbackVolume = snd_mixer_selem_has_playback_volume(elem) != 0;
            info.playbackSwitch = snd_mixer_selem_has_playback_switch(elem) != 0;
            info.captureVolume = snd_mixer_selem_has_capture_volume(elem) != 0;
            info.captureSwitch = snd_mixer_selem_has_capture_switch(elem) != 0;
            controls.push_back(std::move(info));
        }
        return controls;
    }

    std::optional<MixerRange> RawRange(const MixerControlId& id, MixerDirection direction,
                                       std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        MixerRange range;
        // The range is filled only on success; on failure the caller gets nullopt and alsa-lib's
        // message.
        if (const int error = calls.rawRange(elem, &range.min, &range.max); error < 0) {
            why = Failure("reading the volume range", error);
            return std::nullopt;
        }
        return range;
    }

    std::optional<MixerRange> DbRange(const MixerControlId& id, MixerDirection direction,
                                      std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        MixerRange range;
        // A failing call and an empty or inverted range (min >= max) both count as no dB scale,
        // since the level scale needs a positive width; a 0..0 range would give every level the
        // same dB.
        if (calls.dbRange(elem, &range.min, &range.max) < 0 || range.min >= range.max) {
            why = "the '" + id.name + "' control has no dB scale";
            return std::nullopt;
        }
        return range;
    }

    std::optional<long> DbOfRaw(const MixerControlId& id, MixerDirection direction, long raw,
                                std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        long db = 0;
        if (const int error = calls.dbOfRaw(elem, raw, &db); error < 0) {
            why = Failure("converting a level to dB", error);
            return std::nullopt;
        }
        return db;
    }

    std::optional<long> RawOfDb(const MixerControlId& id, MixerDirection direction, long db, bool roundUp,
                                std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        long raw = 0;
        // Maps the interface's roundUp onto alsa-lib's direction argument.
        if (const int error = calls.rawOfDb(elem, db, roundUp ? 1 : -1, &raw); error < 0) {
            why = Failure("converting dB to a level", error);
            return std::nullopt;
        }
        return raw;
    }

    std::optional<long> GetRaw(const MixerControlId& id, MixerDirection direction, int channel,
                               std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        long raw = 0;
        // Channel chooses the channel actually read; asking channel 1 of a mono control reads its
        // mono channel instead.
        if (const int error = calls.getRaw(elem, Channel(elem, calls, channel), &raw); error < 0) {
            why = Failure("reading the volume", error);
            return std::nullopt;
        }
        return raw;
    }

    bool SetRaw(const MixerControlId& id, MixerDirection direction, long raw, std::string& why) override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Volume(id, calls, why);
        if (elem == nullptr) return false;
        if (const int error = calls.setRawAll(elem, raw); error < 0) {
            why = Failure("setting the volume", error);
            return false;
        }
        return true;
    }

    std::optional<bool> GetSwitch(const MixerControlId& id, MixerDirection direction, int channel,
                                  std::string& why) const override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Switch(id, calls, why);
        if (elem == nullptr) return std::nullopt;
        int on = 0;
        if (const int error = calls.getSwitch(elem, Channel(elem, calls, channel), &on); error < 0) {
            why = Failure("reading the switch", error);
            return std::nullopt;
        }
        // alsa-lib reports the switch as an int; any nonzero value is on.
        return on != 0;
    }

    bool SetSwitch(const MixerControlId& id, MixerDirection direction, bool on, std::string& why) override {
        const DirectionCalls& calls = CallsFor(direction);
        snd_mixer_elem_t* elem = Switch(id, calls, why);
        if (elem == nullptr) return false;
        if (const int error = calls.setSwitchAll(elem, on ? 1 : 0); error < 0) {
            why = Failure("setting the switch", error);
            return false;
        }
        return true;
    }

    // Only the descriptors are returned; the event masks alsa-lib asked for are dropped here, and
    // HandleEvents fetches them again through Pollfds when it needs revents.
    std::vector<int> PollDescriptors() const override {
        std::vector<pollfd> fds = Pollfds();
        std::vector<int> descriptors;
        for (const pollfd& entry : fds) descriptors.push_back(entry.fd);
        return descriptors;
    }

    MixerEvent HandleEvents(int fd) override {
        (void)fd;  // the mixer's events are read from all its descriptors at once
        // A card that went away leaves its descriptors in error (POLLERR,
        // POLLHUP) instead of readable; ask without waiting.
        std::vector<pollfd> fds = Pollfds();
        // A zero timeout never blocks; poll fills revents on the fresh array for
        // snd_mixer_poll_descriptors_revents to translate. If poll itself fails, the gone check is
        // skipped and events are handled as usual.
        if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) >= 0) {
            unsigned short revents = 0;
            // A failing translation, or any error, hangup or invalid bit, reports the card gone,
            // after which the caller must stop using this mixer.
            if (snd_mixer_poll_descriptors_revents(mixer_, fds.data(), static_cast<unsigned>(fds.size()), &revents) <
                    0 ||
                (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                return MixerEvent::kGone;
            }
        }
        // Cleared here because Load's additions and earlier callbacks leave it set; only callbacks
        // fired inside snd_mixer_handle_events below decide the result.
        changed_ = false;
        // A negative result from event handling is treated as the card going away too.
        if (snd_mixer_handle_events(mixer_) < 0) return MixerEvent::kGone;
        return changed_ ? MixerEvent::kChanged : MixerEvent::kNothing;
    }

private:
    // Runs from snd_mixer_load and snd_mixer_handle_events. Each newly added element gets this
    // object as its private data and OnElementEvent as its callback, so later value changes on it
    // are reported; any mixer-level event also marks a change.
    static int OnMixerEvent(snd_mixer_t* mixer, unsigned int mask, snd_mixer_elem_t* elem) {
        auto* self = static_cast<AlsaMixerDevice*>(snd_mixer_get_callback_private(mixer));
        if ((mask & SND_CTL_EVENT_MASK_ADD) != 0 && elem != nullptr) {
            snd_mixer_elem_set_callback_private(elem, self);
            snd_mixer_elem_set_callback(elem, &AlsaMixerDevice::OnElementEvent);
        }
        self->changed_ = true;
        return 0;
    }

    static int OnElementEvent(snd_mixer_elem_t* elem, unsigned int mask) {
        // The element's private pointer was set in OnMixerEvent when the element was added.
        auto* self = static_cast<AlsaMixerDevice*>(snd_mixer_elem_get_callback_private(elem));
        // Removal, a value or the control's description changed: all show.
        if (mask != 0) self->changed_ = true;
        return 0;
    }

    // Asks for the count first, then fills; the vector is shrunk to what was filled, and a
    // non-positive return from either call yields an empty list, so a count of 2 with 1 filled
    // gives one entry.
    std::vector<pollfd> Pollfds() const {
        const int count = snd_mixer_poll_descriptors_count(mixer_);
        if (count <= 0) return {};
        std::vector<pollfd> fds(static_cast<size_t>(count));
        const int filled = snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(count));
        fds.resize(filled > 0 ? static_cast<size_t>(filled) : 0);
        return fds;
    }

    // snd_mixer_selem_id_alloca allocates on this function's stack, so the id is freed on return;
    // `why` is written only when no element matches both name and index.
    snd_mixer_elem_t* Find(const MixerControlId& id, std::string& why) const {
        snd_mixer_selem_id_t* selem = nullptr;
        snd_mixer_selem_id_alloca(&selem);
        snd_mixer_selem_id_set_name(selem, id.name.c_str());
        snd_mixer_selem_id_set_index(selem, id.index);
        snd_mixer_elem_t* elem = snd_mixer_find_selem(mixer_, selem);
        if (elem == nullptr) why = "the card has no '" + id.name + "' control";
        return elem;
    }

    // Find's message stands when the control is missing; otherwise this replaces it when the
    // control lacks that direction's volume, e.g. "the 'Sidetone' control has no capture volume".
    snd_mixer_elem_t* Volume(const MixerControlId& id, const DirectionCalls& calls, std::string& why) const {
        snd_mixer_elem_t* elem = Find(id, why);
        if (elem != nullptr && calls.hasVolume(elem) == 0) {
            why = "the '" + id.name + "' control has no " + calls.name + " volume";
            return nullptr;
        }
        return elem;
    }

    snd_mixer_elem_t* Switch(const MixerControlId& id, const DirectionCalls& calls, std::string& why) const {
        snd_mixer_elem_t* elem = Find(id, why);
        if (elem != nullptr && calls.hasSwitch(elem) == 0) {
            why = "the '" + id.name + "' control has no " + calls.name + " switch";
            return nullptr;
        }
        return elem;
    }

    // The channel asked for where the control has it; a mono control, or a
    // channel it lacks, reads its first channel.
    static snd_mixer_selem_channel_id_t Channel(snd_mixer_elem_t* elem, const DirectionCalls& calls, int channel) {
        // On a stereo control channel 1 is kept as asked; a channel it lacks, such as 5, falls to
        // front left; a negative or out-of-range channel reads mono.
        if (calls.isMono(elem) != 0 || channel < 0 || channel > SND_MIXER_SCHN_LAST) return SND_MIXER_SCHN_MONO;
        const auto wanted = static_cast<snd_mixer_selem_channel_id_t>(channel);
        return calls.hasChannel(elem, wanted) != 0 ? wanted : SND_MIXER_SCHN_FRONT_LEFT;
    }

    // Owned: opened in OpenAlsaMixer and closed only by the destructor.
    snd_mixer_t* mixer_;
    // Set by the callbacks, cleared and read by HandleEvents.
    bool changed_ = false;
};

}  // namespace

std::unique_ptr<IMixerDevice> OpenAlsaMixer(const SoundCard& card, std::string& why) {
    // Card index 2 gives "hw:2".
    const std::string device = "hw:" + std::to_string(card.index);
    snd_mixer_t* mixer = nullptr;
    if (const int error = snd_mixer_open(&mixer, 0); error < 0) {
        why = "cannot open a mixer: " + std::string(snd_strerror(error));
        return nullptr;
    }
    // Wrapped before attaching so each early return below closes the handle through the
    // destructor, and so the callbacks are installed before Load.
    auto opened = std::make_unique<AlsaMixerDevice>(mixer);
    if (const int error = snd_mixer_attach(mixer, device.c_str()); error < 0) {
        why = "cannot open the mixer of " + device + ": " + snd_strerror(error);
        return nullptr;
    }
    // Registering the simple-element layer with default options must precede Load so elements
    // appear as simple controls that snd_mixer_find_selem and the selem calls can use.
    if (const int error = snd_mixer_selem_register(mixer, nullptr, nullptr); error < 0) {
        why = "cannot read the controls of " + device + ": " + snd_strerror(error);
        return nullptr;
    }
    // Runs after the constructor's callbacks are in place, so every element added here gets
    // OnElementEvent.
    if (const int error = opened->Load(); error < 0) {
        why = "cannot load the controls of " + device + ": " + snd_strerror(error);
        return nullptr;
    }
    return opened;
}

}  // namespace ivra
