/*
 * Drives AlsaMixerBackend through a mixer and card-event source that the test controls, over a
 * small sysfs and procfs tree written into a temporary folder in which the USB device folder leads
 * to card 2. The test and every FakeMixer share one FakeCard, so values the backend writes are
 * visible to the test, and values or events the test sets reach the backend on its next read or
 * Dispatch. Each test builds a backend over a chosen card: which properties are served, how levels
 * map onto raw steps and decibels, which writes are refused, the reasons for missing controls, and
 * how outside changes, an unplugged card and a replugged card are followed. The last test opens a
 * real ALSA mixer for a card that is not present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "TemporaryFolder.h"
#include "audio/AudioPropertyNames.h"
#include "audio/alsa/AlsaMixerBackend.h"

namespace fs = std::filesystem;

namespace ivra {
namespace {

namespace prop = audio_property;

// One direction of a fake control: a volume of raw steps, its dB scale
// (linear in the steps, hundredths of a dB) and a switch.
struct FakeSide {
    // volume and switched say whether this side has a volume or a switch; db, when present, is in
    // hundredths of a dB; value is the current raw step and on the switch.
    bool volume = false;
    bool switched = false;
    MixerRange raw{0, 0};
    std::optional<MixerRange> db;
    long value = 0;
    bool on = true;
};

struct FakeControl {
    FakeSide playback;
    FakeSide capture;
};

// The card as the test and the fake mixer share it: the test changes values
// "from outside" and says what the next events are.
struct FakeCard {
    std::map<std::string, FakeControl> controls;
    // Returned by the next HandleEvents and reset to kNothing.
    MixerEvent nextEvent = MixerEvent::kNothing;
};

class FakeMixer final : public IMixerDevice {
public:
    FakeMixer(std::shared_ptr<FakeCard> card, int fd) : card_(std::move(card)), fd_(fd) {}

    // Each control is listed with index 0, in the map's name order, together with whether each
    // direction has a volume and a switch.
    std::vector<MixerControlInfo> Controls() const override {
        std::vector<MixerControlInfo> list;
        for (const auto& [name, control] : card_->controls) {
            list.push_back({{name, 0},
                            control.playback.volume,
                            control.playback.switched,
                            control.capture.volume,
                            control.capture.switched});
        }
        return list;
    }
    std::optional<MixerRange> RawRange(const MixerControlId& id, MixerDirection d, std::string& why) const override {
        const FakeSide* side = Volume(id, d, why);
        if (side == nullptr) return std::nullopt;
        return side->raw;
    }
    // Overwrites any reason Volume set, so every failure here reads "no dB scale".
    std::optional<MixerRange> DbRange(const MixerControlId& id, MixerDirection d, std::string& why) const override {
        const FakeSide* side = Volume(id, d, why);
        if (side == nullptr || !side->db) {
            why = "no dB scale";
            return std::nullopt;
        }
        return side->db;
    }
    // Integer interpolation, truncated toward zero: Mic raw 20 gives -1200 + 20 * 4200 / 42 = 800,
    // that is +8 dB.
    std::optional<long> DbOfRaw(const MixerControlId& id, MixerDirection d, long raw, std::string& why) const override {
        const FakeSide* side = Volume(id, d, why);
        if (side == nullptr || !side->db) return std::nullopt;
        return side->db->min + (raw - side->raw.min) * (side->db->max - side->db->min) / RawSpan(*side);
    }
    // Inverse interpolation with the caller's rounding, clamped to the raw range: +5 dB (500) on
    // Mic gives (500 + 1200) * 42 / 4200 = 17 exactly.
    std::optional<long> RawOfDb(const MixerControlId& id, MixerDirection d, long db, bool roundUp,
                                std::string& why) const override {
        const FakeSide* side = Volume(id, d, why);
        if (side == nullptr || !side->db) return std::nullopt;
        const double exact = static_cast<double>(side->raw.min) +
                             static_cast<double>(db - side->db->min) * static_cast<double>(RawSpan(*side)) /
                                 static_cast<double>(side->db->max - side->db->min);
        const long raw = static_cast<long>(roundUp ? std::ceil(exact) : std::floor(exact));
        return std::clamp(raw, side->raw.min, side->raw.max);
    }
    // The channel is ignored; every channel reads the same step.
    std::optional<long> GetRaw(const MixerControlId& id, MixerDirection d, int, std::string& why) const override {
        const FakeSide* side = Volume(id, d, why);
        if (side == nullptr) return std::nullopt;
        return side->value;
    }
    bool SetRaw(const MixerControlId& id, MixerDirection d, long raw, std::string& why) override {
        // Volume returns a pointer into card_, which is not const, so the cast writes into a
        // mutable object.
        FakeSide* side = const_cast<FakeSide*>(Volume(id, d, why));
        if (side == nullptr) return false;
        side->value = raw;
        return true;
    }
    // Answers for any existing side whether or not it has a switch; which switches exist reaches
    // the backend only through Controls().
    std::optional<bool> GetSwitch(const MixerControlId& id, MixerDirection d, int, std::string& why) const override {
        const FakeSide* side = Side(id, d, why);
        if (side == nullptr) return std::nullopt;
        return side->on;
    }
    bool SetSwitch(const MixerControlId& id, MixerDirection d, bool on, std::string& why) override {
        FakeSide* side = const_cast<FakeSide*>(Side(id, d, why));
        if (side == nullptr) return false;
        side->on = on;
        return true;
    }
    // One made-up descriptor per mixer, never polled for real; the backend only hands it back to
    // Dispatch.
    std::vector<int> PollDescriptors() const override { return {fd_}; }
    // Reset on read, so a second Dispatch with no new event reports kNothing.
    MixerEvent HandleEvents(int fd) override {
        EXPECT_EQ(fd, fd_);
        return std::exchange(card_->nextEvent, MixerEvent::kNothing);
    }

private:
    // At least 1, so a range of one step does not divide by zero.
    static long RawSpan(const FakeSide& side) { return std::max(1L, side.raw.max - side.raw.min); }
    const FakeSide* Side(const MixerControlId& id, MixerDirection d, std::string& why) const {
        const auto found = card_->controls.find(id.name);
        if (found == card_->controls.end()) {
            why = "no such control";
            return nullptr;
        }
        return d == MixerDirection::kPlayback ? &found->second.playback : &found->second.capture;
    }
    const FakeSide* Volume(const MixerControlId& id, MixerDirection d, std::string& why) const {
        const FakeSide* side = Side(id, d, why);
        return side != nullptr && side->volume ? side : nullptr;
    }

    std::shared_ptr<FakeCard> card_;
    int fd_;
};

// Card arrivals and removals; Receive hands over the queued changes once and empties the queue.
class FakeCardEvents final : public ISoundCardEvents {
public:
    // A made-up descriptor number, only compared, never polled.
    static constexpr int kFd = 900;
    int Descriptor() const override { return kFd; }
    std::vector<SoundCardChange> Receive() override { return std::exchange(pending, {}); }
    std::vector<SoundCardChange> pending;
};

// A typical USB headset: "PCM" for the headphones, "Mic" capture -12..+30 dB
// in raw 0..42, "Sidetone" -20..0 dB in raw 0..20.
FakeCard TypicalHeadset() {
    // Fields in order: volume, switched, raw range, dB range, value, on. Mic at raw 20 is +8 dB;
    // the sidetone switch is off, so the monitor reads as muted.
    FakeCard card;
    card.controls["PCM"].playback = {true, true, {0, 100}, MixerRange{-6000, 0}, 80, true};
    card.controls["Mic"].capture = {true, true, {0, 42}, MixerRange{-1200, 3000}, 20, true};
    card.controls["Sidetone"].playback = {true, true, {0, 20}, MixerRange{-2000, 0}, 10, false};
    return card;
}

// A headset whose microphone has neither a switch nor a monitor.
FakeCard PlainHeadset() {
    // No sidetone control at all, and the Headset capture control has neither a switch nor a dB
    // scale.
    FakeCard card;
    card.controls["PCM"].playback = {true, true, {0, 100}, MixerRange{-6000, 0}, 80, true};
    card.controls["Headset"].capture = {true, false, {0, 31}, std::nullopt, 10, true};
    return card;
}

AudioPropertyKey Capture(const char* name, std::optional<int> channel = std::nullopt) {
    return {AudioEndpoint::kCapture, name, channel};
}

// Creates missing parent folders first.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class AlsaMixerBackendTest : public ::testing::Test {
protected:
    // The files give the vendor and product ids in both trees, the card2 folder under the device's
    // interface, and the card's id and long name "USB Headset", which appears in the reasons and
    // servedBy texts the tests expect.
    AlsaMixerBackendTest() : folder_("ivra-alsa") {
        device_ = (folder_.Path() / "sys" / "devices" / "usb1" / "1-2").string();
        Write(fs::path(device_) / "idVendor", "0c76\n");
        Write(fs::path(device_) / "idProduct", "1630\n");
        fs::create_directories(fs::path(device_) / "1-2:1.0" / "sound" / "card2");
        Write(folder_.Path() / "proc" / "asound" / "card2" / "usbid", "0c76:1630\n");
        Write(folder_.Path() / "proc" / "asound" / "card2" / "id", "Headset\n");
        Write(folder_.Path() / "proc" / "asound" / "cards", " 2 [Headset        ]: USB-Audio - USB Headset\n");
        locator_ = std::make_unique<SoundCardLocator>(folder_.Path() / "sys", folder_.Path() / "proc");
    }

    // A backend over `card`; each open gives a fresh mixer with a new
    // descriptor, or fails while `cardPresent_` is false.
    std::unique_ptr<AlsaMixerBackend> Backend(FakeCard card) {
        // Replaces the shared card; events_ is a raw pointer into the events object the backend
        // then owns.
        card_ = std::make_shared<FakeCard>(std::move(card));
        auto events = std::make_unique<FakeCardEvents>();
        events_ = events.get();
        // Counts each open attempt; the descriptor is 100 plus the count, so the first mixer has
        // 101 and a reopened one a new number.
        MixerOpener opener = [this](const SoundCard& found, std::string& why) -> std::unique_ptr<IMixerDevice> {
            ++opens_;
            EXPECT_EQ(found.index, 2);
            if (!cardPresent_) {
                why = "cannot open the mixer of hw:2: No such device";
                return nullptr;
            }
            return std::make_unique<FakeMixer>(card_, 100 + opens_);
        };
        auto backend = std::make_unique<AlsaMixerBackend>(*locator_, opener, std::move(events));
        // changes_ counts every change the backend announces.
        backend->SetOnChange([this] { ++changes_; });
        return backend;
    }

    sim::TemporaryFolder folder_;
    std::string device_;
    std::unique_ptr<SoundCardLocator> locator_;
    std::shared_ptr<FakeCard> card_;
    FakeCardEvents* events_ = nullptr;
    bool cardPresent_ = true;
    int opens_ = 0;
    int changes_ = 0;
};

TEST_F(AlsaMixerBackendTest, ServesTheMicrophoneAndMonitorOfItsCardOnly) {
    auto backend = Backend(TypicalHeadset());
    for (const AudioPropertyKey& key :
         {Capture(prop::kVolumeScalar, -1), Capture(prop::kVolume, -1), Capture(prop::kMaxVolume),
          Capture(prop::kMinVolume), Capture(prop::kVolumeStep), Capture(prop::kMute),
          Capture(prop::kMonitorVolumeScalar, 0), Capture(prop::kMonitorVolume, 0), Capture(prop::kMonitorVolume, 1),
          Capture(prop::kMonitorMaxVolume), Capture(prop::kMonitorMute)}) {
        // Each of these is answered from the card's mixer, and the backend keeps serving it.
        const AudioAvailability served = backend->Serves(device_, key);
        EXPECT_TRUE(served.available) << key.name << ": " << served.reason;
        EXPECT_EQ(served.servedBy, "ALSA card 2 'USB Headset'");
        EXPECT_TRUE(served.kept);
    }
    for (const AudioPropertyKey& key :
         {Capture(prop::kVoiceChangerEnable), Capture(prop::kNoiseCancelEnable),
          AudioPropertyKey{AudioEndpoint::kPlayback, prop::kEqualiserEnable, std::nullopt},
          AudioPropertyKey{AudioEndpoint::kPlayback, prop::kVolumeScalar, -1}, Capture(prop::kVolumeScalar, 5)}) {
        const AudioAvailability served = backend->Serves(device_, key);
        EXPECT_FALSE(served.available) << key.name;
        EXPECT_FALSE(served.reason.empty());
        // The unrelated properties are unavailable without concerning the mixer; capture channel 5
        // is unavailable but does concern it.
        EXPECT_EQ(served.concerned, key.channel == 5) << key.name;  // only the wrong channel is the mixer's
    }
    EXPECT_FALSE(backend->Features(device_, AudioEndpoint::kCapture));

    // Derived from TypicalHeadset: Mic max 3000 and min -1200 hundredths give 30 and -12 dB, a
    // step of 4200 / 42 = 100 hundredths is 1 dB, raw 20 is +8 dB, the switch on reads as not
    // muted; the sidetone's raw 10 is -2000 + 10 * 100 = -1000, that is -10 dB, and its switch off
    // reads as muted.
    const std::vector<std::pair<AudioPropertyKey, double>> reads{
        {Capture(prop::kMaxVolume), 30.0},
        {Capture(prop::kMinVolume), -12.0},
        {Capture(prop::kVolumeStep), 1.0},
        {Capture(prop::kVolume, -1), 8.0},
        {Capture(prop::kMute), 0.0},
        {Capture(prop::kMonitorMaxVolume), 0.0},
        {Capture(prop::kMonitorMinVolume), -20.0},
        {Capture(prop::kMonitorVolume, 1), -10.0},
        {Capture(prop::kMonitorMute), 1.0},
    };
    for (const auto& [key, value] : reads) {
        const AudioRead read = backend->Get(device_, key);
        ASSERT_TRUE(read.ok) << key.name << ": " << read.reason;
        EXPECT_DOUBLE_EQ(read.value, value) << key.name;
    }
}

TEST_F(AlsaMixerBackendTest, MapsLevelsOntoTheControlsAsTheSystemMixerShowsThem) {
    struct Case {
        const char* what;
        const char* control;
        MixerDirection direction;
        AudioPropertyKey key;
        double level;
        long raw;
    };
    // Mic: 42 dB wide, perceptual; Sidetone: 20 dB, linear in dB; Headset
    // (no dB scale): linear in raw steps 0..31.
    const std::vector<Case> cases{
        {"bottom", "Mic", MixerDirection::kCapture, Capture(prop::kVolumeScalar, -1), 0.0, 0},
        {"top", "Mic", MixerDirection::kCapture, Capture(prop::kVolumeScalar, -1), 1.0, 42},
        {"middle is +17 dB", "Mic", MixerDirection::kCapture, Capture(prop::kVolumeScalar, -1), 0.5, 29},
        {"29% is +8 dB", "Mic", MixerDirection::kCapture, Capture(prop::kVolumeScalar, -1), 0.29, 20},
        {"sidetone middle", "Sidetone", MixerDirection::kPlayback, Capture(prop::kMonitorVolumeScalar, 0), 0.5, 10},
        {"sidetone to nearest", "Sidetone", MixerDirection::kPlayback, Capture(prop::kMonitorVolumeScalar, 0), 0.33, 7},
        {"no dB scale", "Headset", MixerDirection::kCapture, Capture(prop::kVolumeScalar, -1), 0.5, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh backend and card per case, so each starts from the helper's values.
        auto backend = Backend(c.control == std::string("Headset") ? PlainHeadset() : TypicalHeadset());
        FakeControl& control = card_->controls[c.control];
        FakeSide& side = c.direction == MixerDirection::kPlayback ? control.playback : control.capture;

        const AudioWrite write = backend->Set(device_, c.key, AudioNumber::Float(static_cast<float>(c.level)));
        ASSERT_TRUE(write.ok) << write.reason;
        EXPECT_EQ(side.value, c.raw);
        // The level set reads back as set, though the step is coarser.
        EXPECT_NEAR(backend->Get(device_, c.key).value, c.level, 1e-6);
    }

    // Levels of steps set outside the program.
    const std::vector<std::tuple<const char*, long, double>> reads{
        {"Mic", 0, 0.0}, {"Mic", 42, 1.0}, {"Mic", 29, 0.50929}, {"Mic", 21, 0.30876}, {"Sidetone", 7, 0.35}};
    auto backend = Backend(TypicalHeadset());
    for (const auto& [control, raw, level] : reads) {
        SCOPED_TRACE(std::string(control) + " " + std::to_string(raw));
        const bool mic = control == std::string("Mic");
        (mic ? card_->controls["Mic"].capture : card_->controls["Sidetone"].playback).value = raw;
        const AudioRead read =
            backend->Get(device_, mic ? Capture(prop::kVolumeScalar, -1) : Capture(prop::kMonitorVolumeScalar, 0));
        ASSERT_TRUE(read.ok) << read.reason;
        EXPECT_NEAR(read.value, level, 1e-4);
    }
}

TEST_F(AlsaMixerBackendTest, SetsSwitchesAndDecibelsAndRefusesWhatIsOutOfRange) {
    auto backend = Backend(TypicalHeadset());
    FakeSide& mic = card_->controls["Mic"].capture;
    FakeSide& sidetone = card_->controls["Sidetone"].playback;

    // Mute 1 turns the capture switch off, monitor mute 0 turns the sidetone switch on, and +5 dB
    // on Mic is raw 17.
    EXPECT_TRUE(backend->Set(device_, Capture(prop::kMute), AudioNumber::Int(1)).ok);
    EXPECT_FALSE(mic.on);
    EXPECT_TRUE(backend->Set(device_, Capture(prop::kMonitorMute), AudioNumber::Int(0)).ok);
    EXPECT_TRUE(sidetone.on);
    EXPECT_TRUE(backend->Set(device_, Capture(prop::kVolume, -1), AudioNumber::Float(5.0F)).ok);
    EXPECT_EQ(mic.value, 17);

    // Refused: scalars outside 0..1 and NaN, 30.5 dB above Mic's +30 dB top, a mute of 2, and a
    // write to the read-only maximum.
    const std::vector<std::pair<AudioPropertyKey, AudioNumber>> refused{
        {Capture(prop::kVolumeScalar, -1), AudioNumber::Float(1.5F)},
        {Capture(prop::kVolumeScalar, -1), AudioNumber::Float(-0.01F)},
        {Capture(prop::kVolumeScalar, -1), AudioNumber::Float(std::numeric_limits<float>::quiet_NaN())},
        {Capture(prop::kVolume, -1), AudioNumber::Float(30.5F)},
        {Capture(prop::kMute), AudioNumber::Int(2)},
        {Capture(prop::kMaxVolume), AudioNumber::Int(0)},
    };
    for (const auto& [key, value] : refused) {
        const AudioWrite write = backend->Set(device_, key, value);
        EXPECT_FALSE(write.ok) << key.name;
        EXPECT_FALSE(write.reason.empty());
    }
    // Refused writes leave the card as it was.
    EXPECT_EQ(mic.value, 17);
    EXPECT_FALSE(mic.on);
}

TEST_F(AlsaMixerBackendTest, WhatTheCardLacksIsUnavailableWithTheReason) {
    auto backend = Backend(PlainHeadset());
    // Without a dB scale the level is still served, linear in raw steps, while the dB volume below
    // is not.
    EXPECT_TRUE(backend->Serves(device_, Capture(prop::kVolumeScalar, -1)).available);
    const std::vector<std::pair<AudioPropertyKey, std::string>> missing{
        {Capture(prop::kMonitorMaxVolume), "card 2 'USB Headset' has no sidetone control"},
        {Capture(prop::kMonitorMute), "card 2 'USB Headset' has no sidetone control"},
        {Capture(prop::kMute), "card 2 'USB Headset''s 'Headset' control has no capture switch"},
        {Capture(prop::kVolume, -1), "card 2 'USB Headset''s 'Headset' control has no dB scale"},
    };
    for (const auto& [key, reason] : missing) {
        EXPECT_EQ(backend->Serves(device_, key).reason, reason) << key.name;
        const AudioRead read = backend->Get(device_, key);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.reason, reason);
        EXPECT_FALSE(backend->Set(device_, key, AudioNumber::Int(0)).ok);
    }

    // Without a sidetone control the microphone's playback side is the monitor.
    FakeCard card = TypicalHeadset();
    card.controls.erase("Sidetone");
    // The microphone's playback side spans -34.5..+12 dB over raw 0..31, so the monitor maximum
    // reads 12.
    card.controls["Mic"].playback = {true, true, {0, 31}, MixerRange{-3450, 1200}, 0, false};
    backend = Backend(card);
    const AudioRead max = backend->Get(device_, Capture(prop::kMonitorMaxVolume));
    ASSERT_TRUE(max.ok) << max.reason;
    EXPECT_DOUBLE_EQ(max.value, 12.0);
    // Monitor mute 0 turns the playback switch on and leaves the capture switch on.
    EXPECT_TRUE(backend->Set(device_, Capture(prop::kMonitorMute), AudioNumber::Int(0)).ok);
    EXPECT_TRUE(card_->controls["Mic"].playback.on);
    EXPECT_TRUE(card_->controls["Mic"].capture.on);

    // A headset without a sound card.
    fs::remove_all(fs::path(device_) / "1-2:1.0");
    backend = Backend(TypicalHeadset());
    EXPECT_EQ(backend->Serves(device_, Capture(prop::kMute)).reason, "the headset's USB device has no sound card");
}

TEST_F(AlsaMixerBackendTest, FollowsOutsideChangesAndACardThatGoesAndComesBack) {
    auto backend = Backend(TypicalHeadset());
    // Nothing opens before a property is asked for.
    EXPECT_EQ(backend->WatchDescriptors(), std::vector<int>{FakeCardEvents::kFd});
    ASSERT_TRUE(backend->Serves(device_, Capture(prop::kMute)).available);
    EXPECT_EQ(opens_, 1);
    const std::vector<int> watched = backend->WatchDescriptors();
    ASSERT_EQ(watched.size(), 2U);
    // The mixer's descriptor (101 after the first open) follows the card-event one.
    const int mixerFd = watched[1];

    // A value changed in another mixer program.
    card_->controls["Mic"].capture.on = false;
    card_->nextEvent = MixerEvent::kChanged;
    backend->Dispatch(mixerFd);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(backend->Get(device_, Capture(prop::kMute)).value, 1.0);
    // HandleEvents already reset nextEvent to kNothing, so this dispatch announces nothing.
    backend->Dispatch(mixerFd);  // events that change nothing we show
    EXPECT_EQ(changes_, 1);
    card_->controls.erase("Sidetone");  // a control that went with a change
    card_->nextEvent = MixerEvent::kChanged;
    backend->Dispatch(mixerFd);
    EXPECT_EQ(changes_, 2);
    EXPECT_FALSE(backend->Serves(device_, Capture(prop::kMonitorMute)).available);

    // Unplugged: the mixer reports the card gone.
    cardPresent_ = false;
    // The mixer is closed, and the reopen the next question tries fails because cardPresent_ is
    // false.
    card_->nextEvent = MixerEvent::kGone;
    backend->Dispatch(mixerFd);
    EXPECT_EQ(changes_, 3);
    EXPECT_EQ(backend->WatchDescriptors(), std::vector<int>{FakeCardEvents::kFd});
    const AudioAvailability gone = backend->Serves(device_, Capture(prop::kMute));
    EXPECT_FALSE(gone.available);
    EXPECT_EQ(gone.reason, "ALSA card 2 'USB Headset': cannot open the mixer of hw:2: No such device");
    backend->Serves(device_, Capture(prop::kVolumeScalar, -1));
    // The failure is kept: the second question does not open again.
    EXPECT_EQ(opens_, 2) << "a card that failed is tried again when cards change, not at every question";

    // Plugged back in: udev says so, and the next question opens it.
    cardPresent_ = true;
    // A change for card 2 from the card events; the backend announces it and opens the mixer at
    // the next question, not at once.
    events_->pending = {{2, true}};
    backend->Dispatch(FakeCardEvents::kFd);
    EXPECT_EQ(changes_, 4);
    EXPECT_TRUE(backend->Serves(device_, Capture(prop::kMute)).available);
    EXPECT_EQ(opens_, 3);
    EXPECT_EQ(backend->WatchDescriptors().size(), 2U);

    // udev's word that the card went closes it too.
    events_->pending = {{2, false}};
    backend->Dispatch(FakeCardEvents::kFd);
    EXPECT_EQ(changes_, 5);
    EXPECT_EQ(backend->WatchDescriptors(), std::vector<int>{FakeCardEvents::kFd});
}

TEST(AlsaMixerDeviceTest, ACardThatIsNotThereFailsWithAlsasMessage) {
    SoundCard card;
    // An index beyond any card the kernel numbers, so the real open fails and its reason names
    // hw:31.
    card.index = 31;  // beyond any card the kernel numbers
    std::string why;
    EXPECT_EQ(OpenAlsaMixer(card, why), nullptr);
    EXPECT_NE(why.find("hw:31"), std::string::npos) << why;
}

}  // namespace
}  // namespace ivra
