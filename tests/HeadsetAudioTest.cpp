// The headset's sound over the simulated sound card: the equaliser presets
// and custom curves, the microphone, monitor and voice changer, the
// start-up pass, the read-back rule, what is kept when the sound system
// refuses a value, and the profile sections they live in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "SimAudioBackend.h"
#include "SimAudioCard.h"
#include "audio/AudioPropertyNames.h"
#include "base/JsonHelpers.h"
#include "drivers/headset/HeadsetAudio.h"

namespace ivra {
namespace {

namespace prop = audio_property;
// Shorthands for the two endpoints; kPort is the only port the fixture's backend maps to the card.
constexpr AudioEndpoint kCap = AudioEndpoint::kCapture;
constexpr AudioEndpoint kPlay = AudioEndpoint::kPlayback;
constexpr const char kPort[] = "/sys/devices/sim/usb1/1-4";

// The profile's device section in memory; saves can be made to fail.
class MemoryProfile final : public IHeadsetProfileAccess {
public:
    // section holds the device section as saved; failSaves makes ModifyDeviceSection refuse, and
    // saves counts only completed changes.
    Json::Value section{Json::objectValue};
    bool failSaves = false;
    int saves = 0;

    Json::Value DeviceSection() override { return section; }
    // The change edits a copy that replaces section only after it returns, and a refused save
    // leaves section untouched.
    bool ModifyDeviceSection(const std::function<void(Json::Value&)>& change) override {
        if (failSaves) return false;
        Json::Value copy = section;
        change(copy);
        section = copy;
        ++saves;
        return true;
    }
};

struct HeadsetAudioTest : testing::Test {
    std::shared_ptr<sim::SimAudioCard> card = std::make_shared<sim::SimAudioCard>();
    // Any port other than kPort yields no card.
    sim::SimAudioBackend backend{[this](const std::string& port) { return port == kPort ? card : nullptr; }};
    MemoryProfile profile;
    HeadsetAudio audio{&backend, profile};

    // Binds the object to kPort before each test.
    void SetUp() override { audio.SetPhysicalDevice(kPort); }

    // Reads all kEqualiserBands playback band values back from the card as ints.
    EqualiserLevels CardBands() const {
        EqualiserLevels levels{};
        for (int band = 0; band < kEqualiserBands; ++band) {
            levels[static_cast<size_t>(band)] = static_cast<int>(*card->Value(kPlay, prop::EqualiserBand(band)));
        }
        return levels;
    }
    // Returns the stages as they were written to the profile, not as the object reports them.
    HeadsetAudioStages Stages() const { return ReadHeadsetAudio(profile.section).stages; }
};

TEST_F(HeadsetAudioTest, APresetSetsItsTenBandLevelsAndIsKeptInTheProfile) {
    const struct {
        int preset;
        EqualiserLevels levels;
    } kCases[] = {
        {1, {7, 11, 2, -3, -1, 4, 9, 12, 9, 5}},
        {5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {12, {2, 1, -2, -4, -8, 4, 12, 16, 18, 15}},
    };
    // Before each case the card's equaliser is switched off and every band set to 99. The preset
    // must therefore write all ten levels and switch the equaliser back on, and the profile keeps
    // both the preset number and that preset's levels.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.preset);
        card->SetValue(kPlay, prop::kEqualiserEnable, 0);
        for (int band = 0; band < kEqualiserBands; ++band) card->SetValue(kPlay, prop::EqualiserBand(band), 99);
        EXPECT_TRUE(audio.SelectPreset(c.preset).Ok());
        EXPECT_EQ(CardBands(), c.levels);
        EXPECT_EQ(card->Value(kPlay, prop::kEqualiserEnable), 1.0);
        EXPECT_EQ(Stages().preset, c.preset);
        EXPECT_EQ(ReadPresetLevels(c.preset, profile.section), c.levels);
        EXPECT_EQ(audio.Audio().bands, c.levels);
    }
}

TEST_F(HeadsetAudioTest, ValuesOutOfRangeAreRefusedWithNothingWrittenOrSaved) {
    // On the fresh fixture these are refused, each with a reason: presets 0 and 14, band indexes
    // 10 and -1, a level one above kMaxBandLevel, mic levels 101 and -1, monitor 101, voice 5, and
    // custom curve operations with no curve saved or selected.
    const std::function<AudioChange()> kChanges[] = {
        [&] { return audio.SelectPreset(0); }, [&] { return audio.SelectPreset(14); },
        [&] { return audio.SetBand(10, 0); },  [&] { return audio.SetBand(0, kMaxBandLevel + 1); },
        [&] { return audio.SetBand(-1, 0); },  [&] { return audio.SetMicLevel(101); },
        [&] { return audio.SetMicLevel(-1); }, [&] { return audio.SetMonitorLevel(101); },
        [&] { return audio.SelectVoice(5); },  [&] { return audio.SelectCustom(0); },
        [&] { return audio.DeleteCustom(); },  [&] { return audio.SaveCustom(""); },
    };
    for (const auto& change : kChanges) {
        const AudioChange result = change();
        EXPECT_EQ(result.outcome, AudioOutcome::kRefused);
        EXPECT_FALSE(result.reason.empty());
    }
    // Refusal comes before any card write or profile save.
    EXPECT_TRUE(card->Writes().empty());
    EXPECT_EQ(profile.saves, 0);
}

TEST_F(HeadsetAudioTest, CustomCurvesRoundTripUpToTwentyWithNamesComparedWithoutCase) {
    // Preset 3 is the base the dragged band edits, so the saved curve is preset 3 with band 0 at
    // -7.
    ASSERT_TRUE(audio.SelectPreset(3).Ok());
    // Dragging a band makes the curve custom, with no saved curve selected.
    ASSERT_TRUE(audio.SetBand(0, -7).Ok());
    EXPECT_EQ(Stages().preset, kCustomEqualiser);
    EXPECT_EQ(audio.Audio().customSelected, -1);
    EXPECT_EQ(card->Value(kPlay, prop::EqualiserBand(0)), -7.0);

    ASSERT_TRUE(audio.SaveCustom("Bass").Ok());
    // Names compare without case, so bASS clashes with Bass.
    EXPECT_EQ(audio.SaveCustom("bASS").outcome, AudioOutcome::kNameTaken);
    // Bass plus curves 1 to kMaxCustomEqualisers-1 fill the list exactly, so the next save is
    // kListFull.
    for (int k = 1; k < kMaxCustomEqualisers; ++k) ASSERT_TRUE(audio.SaveCustom("curve " + std::to_string(k)).Ok());
    EXPECT_EQ(audio.SaveCustom("one too many").outcome, AudioOutcome::kListFull);

    // A fresh object over the same profile finds the curves as saved.
    HeadsetAudio again(&backend, profile);
    again.SetPhysicalDevice(kPort);
    const AudioView view = again.Audio();
    ASSERT_EQ(view.customNames.size(), static_cast<size_t>(kMaxCustomEqualisers));
    EXPECT_EQ(view.customNames[0], "Bass");
    // Preset 7 is applied first, so selecting curve 0 has to rewrite the bands to the saved curve.
    ASSERT_TRUE(again.SelectPreset(7).Ok());
    ASSERT_TRUE(again.SelectCustom(0).Ok());
    EqualiserLevels expected = EqualiserPresetLevels(3);
    expected[0] = -7;
    EXPECT_EQ(CardBands(), expected);
    EXPECT_EQ(again.Audio().preset, kCustomEqualiser);

    // A band dragged on a selected curve keeps it selected, and a nameless
    // save stores the bands into it.
    ASSERT_TRUE(again.SetBand(9, 20).Ok());
    EXPECT_EQ(again.Audio().customSelected, 0);
    ASSERT_TRUE(again.SaveCustom("").Ok());
    // This is read from the section, so the level must have reached the profile.
    EXPECT_EQ(ReadHeadsetAudio(profile.section).custom[0].levels[9], 20);
}

TEST_F(HeadsetAudioTest, DeletingTheLastCustomCurveAppliesPresetOneToTheSoundSystem) {
    // Band 4 at 12 makes a custom curve on the card, and curves a and b both hold it.
    ASSERT_TRUE(audio.SetBand(4, 12).Ok());
    ASSERT_TRUE(audio.SaveCustom("a").Ok());
    ASSERT_TRUE(audio.SaveCustom("b").Ok());
    ASSERT_TRUE(audio.SelectCustom(0).Ok());
    // Deleting a while b remains leaves the stages custom and the card's bands as they were.
    ASSERT_TRUE(audio.DeleteCustom().Ok());
    EXPECT_EQ(Stages().preset, kCustomEqualiser);
    EXPECT_EQ(CardBands()[4], 12);

    // b is now at index 0; deleting it empties the list, and preset 1 reaches the card, the stages
    // and the view.
    ASSERT_TRUE(audio.SelectCustom(0).Ok());
    ASSERT_TRUE(audio.DeleteCustom().Ok());
    EXPECT_EQ(CardBands(), EqualiserPresetLevels(1));
    EXPECT_EQ(Stages().preset, 1);
    EXPECT_TRUE(audio.Audio().customNames.empty());
    EXPECT_EQ(audio.Audio().bands, EqualiserPresetLevels(1));
}

TEST_F(HeadsetAudioTest, LevelsAreWrittenAsFloatsOnTheirChannels) {
    // The mic level 29 becomes the float 0.29 on the capture volume with channel -1. The monitor
    // level 64 becomes 0.64 on the monitor volume with channel 0. Mic off becomes the integer 1 on
    // the mute key with no channel. The profile keeps 29, 64 and micOn 0.
    ASSERT_TRUE(audio.SetMicLevel(29).Ok());
    ASSERT_TRUE(audio.SetMonitorLevel(64).Ok());
    ASSERT_TRUE(audio.SetMicOn(false).Ok());
    const std::vector<sim::SimAudioWrite> writes = card->Writes();
    ASSERT_EQ(writes.size(), 3U);
    EXPECT_EQ(writes[0].key, (AudioPropertyKey{kCap, prop::kVolumeScalar, -1}));
    EXPECT_EQ(writes[0].value, AudioNumber::Float(0.29F));
    EXPECT_EQ(writes[1].key, (AudioPropertyKey{kCap, prop::kMonitorVolumeScalar, 0}));
    EXPECT_EQ(writes[1].value, AudioNumber::Float(0.64F));
    EXPECT_EQ(writes[2].key, (AudioPropertyKey{kCap, prop::kMute, std::nullopt}));
    EXPECT_EQ(writes[2].value, AudioNumber::Int(1));
    const HeadsetAudioStages stages = Stages();
    EXPECT_EQ(stages.micLevel, 29);
    EXPECT_EQ(stages.monitorLevel, 64);
    EXPECT_EQ(stages.micOn, 0);
}

// A level reads back as the level written: 0.29f is 0.28999..., which
// truncation would turn into 28.
TEST_F(HeadsetAudioTest, ReadingBackALevelRoundsTheScalar) {
    const struct {
        double scalar;
        int level;
    } kCases[] = {{0.29F, 29}, {0.57F, 57}, {1.0, 100}, {0.0, 0}, {0.004, 0}, {1.7, 100}, {-0.2, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scalar);
        card->SetValue(kCap, prop::kVolumeScalar, c.scalar);
        card->SetValue(kCap, prop::kMonitorVolumeScalar, c.scalar);
        audio.ReadCurrentValues();
        EXPECT_EQ(audio.Audio().micLevel, c.level);
        EXPECT_EQ(audio.Audio().monitorLevel, c.level);
    }
    // Every level from 0 to 100 written as a float must read back unchanged.
    for (int level = 0; level <= 100; ++level) {
        ASSERT_TRUE(audio.SetMicLevel(level).Ok());
        audio.ReadCurrentValues();
        ASSERT_EQ(audio.Audio().micLevel, level);
    }
}

TEST_F(HeadsetAudioTest, ReadingCurrentValuesFollowsTheSoundSystem) {
    // Mute 1 reads as mic off, monitor mute 0 as monitor on, and selection 2 as voice 3, so the
    // view's voice is one above the card's selection.
    card->SetValue(kCap, prop::kMute, 1);
    card->SetValue(kCap, prop::kMonitorMute, 0);
    card->SetValue(kCap, prop::kVoiceChangerEnable, 1);
    card->SetValue(kCap, prop::kVoiceChangerSelection, 2);
    card->SetValue(kPlay, prop::EqualiserBand(3), -4);
    audio.ReadCurrentValues();
    AudioView view = audio.Audio();
    EXPECT_FALSE(view.micOn);
    EXPECT_TRUE(view.monitorOn);
    EXPECT_TRUE(view.voiceOn);
    EXPECT_EQ(view.voice, 3);
    EXPECT_EQ(view.bands[3], -4);

    // Without a monitor the monitor's values are not read; without the
    // voice changer feature its switch is not taken.
    card->SetFailing(kCap, prop::kMonitorMaxVolume, true);
    card->SetValue(kCap, prop::kMonitorMute, 1);
    card->SetValue(kCap, prop::kVoiceChangerEnable, 0);
    std::string error;
    ASSERT_TRUE(card->Load(ParseJson(R"({"features": {"capture": [0, 0, 0]}})"), error)) << error;
    audio.ReadCurrentValues();
    view = audio.Audio();
    EXPECT_TRUE(view.monitorOn);
    EXPECT_TRUE(view.voiceOn);
    EXPECT_FALSE(view.voiceChangerPresent);
    EXPECT_FALSE(view.voiceChanger.available);
    EXPECT_EQ(audio.SetVoiceOn(false).outcome, AudioOutcome::kUnavailable);
}

TEST_F(HeadsetAudioTest, AMonitorWithoutADecibelRangeIsReadByItsLevel) {
    // A mixer control without a dB scale serves the monitor's level and
    // switch but not its range in dB.
    card->SetUnavailable(kCap, prop::kMonitorMaxVolume, "the control has no dB scale");
    card->SetValue(kCap, prop::kMonitorMute, 0);
    audio.ReadCurrentValues();
    EXPECT_TRUE(audio.Audio().monitorOn);
}

TEST_F(HeadsetAudioTest, AFailingPropertyIsReportedAndOnlyPresetAndVoiceChoicesAreKept) {
    const struct {
        AudioEndpoint endpoint;
        std::string property;
        std::function<AudioChange(HeadsetAudio&)> change;
        bool kept;  // the choice is saved in the profile all the same
    } kCases[] = {
        {kCap, prop::kVolumeScalar, [](HeadsetAudio& a) { return a.SetMicLevel(80); }, false},
        {kCap, prop::kMute, [](HeadsetAudio& a) { return a.SetMicOn(false); }, false},
        {kCap, prop::kMonitorVolumeScalar, [](HeadsetAudio& a) { return a.SetMonitorLevel(80); }, false},
        {kCap, prop::kMonitorMute, [](HeadsetAudio& a) { return a.SetMonitorOn(true); }, false},
        {kPlay, prop::EqualiserBand(2), [](HeadsetAudio& a) { return a.SetBand(2, 5); }, false},
        {kPlay, prop::EqualiserBand(2), [](HeadsetAudio& a) { return a.SelectPreset(4); }, true},
        {kCap, prop::kVoiceChangerEnable, [](HeadsetAudio& a) { return a.SetVoiceOn(true); }, true},
        {kCap, prop::kVoiceChangerSelection, [](HeadsetAudio& a) { return a.SelectVoice(2); }, true},
    };
    // Each case fails one property for that single change, after resetting the section and the
    // save count. The outcome must be kSetFailed with a reason naming the property, and only
    // preset and voice choices are still saved once.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.property);
        profile.section = Json::Value(Json::objectValue);
        profile.saves = 0;
        card->SetFailing(c.endpoint, c.property, true);
        const AudioChange result = c.change(audio);
        card->SetFailing(c.endpoint, c.property, false);
        EXPECT_EQ(result.outcome, AudioOutcome::kSetFailed);
        EXPECT_NE(result.reason.find(c.property), std::string::npos) << result.reason;
        EXPECT_EQ(profile.saves, c.kept ? 1 : 0);
    }
}

TEST_F(HeadsetAudioTest, AProfileThatCannotBeWrittenIsReportedAsNotSaved) {
    // The card takes the writes but the profile refuses them, for a level and a preset alike.
    profile.failSaves = true;
    EXPECT_EQ(audio.SetMicLevel(10).outcome, AudioOutcome::kNotSaved);
    EXPECT_EQ(audio.SelectPreset(2).outcome, AudioOutcome::kNotSaved);
}

TEST_F(HeadsetAudioTest, TheVoiceChangerTurnsTheEchoOffAndIgnoresVoiceZero) {
    card->SetValue(kCap, prop::kMicEchoEnable, 1);
    // Voice 0 is ignored: the call still returns Ok, yet there is no write and no save.
    EXPECT_TRUE(audio.SelectVoice(0).Ok());
    EXPECT_TRUE(card->Writes().empty());
    EXPECT_EQ(profile.saves, 0);

    // Voice 4 is written as selection 3 and turns the echo off; the profile keeps voice 4 and
    // voiceOn 1.
    ASSERT_TRUE(audio.SetVoiceOn(true).Ok());
    ASSERT_TRUE(audio.SelectVoice(4).Ok());
    EXPECT_EQ(card->Value(kCap, prop::kVoiceChangerEnable), 1.0);
    EXPECT_EQ(card->Value(kCap, prop::kMicEchoEnable), 0.0);
    EXPECT_EQ(card->Value(kCap, prop::kVoiceChangerSelection), 3.0);
    EXPECT_EQ(Stages().voiceOn, 1);
    EXPECT_EQ(Stages().voice, 4);
}

// Reads of chosen properties fail while the card still takes writes, and
// every write tried is recorded.
class ReadFailingBackend final : public IAudioPropertyBackend {
public:
    // Wraps another backend. Reads of the listed names fail with no answer and everything else is
    // forwarded. Each write is logged as name=value, using std::to_string's six decimals, before
    // it is passed on.
    ReadFailingBackend(IAudioPropertyBackend& inner, std::set<std::string> failingReads)
        : inner_(inner), failingReads_(std::move(failingReads)) {}
    std::vector<std::string> triedWrites;

    std::string Name() const override { return "read-failing"; }
    AudioAvailability Serves(const std::string& device, const AudioPropertyKey& key) override {
        return inner_.Serves(device, key);
    }
    AudioRead Get(const std::string& device, const AudioPropertyKey& key) override {
        if (failingReads_.count(key.name) > 0) return {false, 0.0, "no answer"};
        return inner_.Get(device, key);
    }
    AudioWrite Set(const std::string& device, const AudioPropertyKey& key, AudioNumber value) override {
        triedWrites.push_back(key.name + "=" + std::to_string(value.AsDouble()));
        return inner_.Set(device, key, value);
    }
    std::optional<AudioFeatures> Features(const std::string& device, AudioEndpoint endpoint) override {
        return inner_.Features(device, endpoint);
    }

private:
    IAudioPropertyBackend& inner_;
    std::set<std::string> failingReads_;
};

TEST_F(HeadsetAudioTest, StartUpResetsOnlyServedPropertiesWhoseReadFails) {
    // Surround is unavailable on the card and its read fails too; noise cancel is on but its read
    // fails; band slider 7 also fails to read.
    card->SetUnavailable(kPlay, prop::kVirtualSurround, "no surround on this card");
    card->SetValue(kCap, prop::kNoiseCancelEnable, 1);
    ReadFailingBackend failing(backend, {prop::kVirtualSurround, prop::kNoiseCancelEnable, "EQ_Slider7"});
    HeadsetAudio headset(&failing, profile);
    // Built while the headset is away: the check runs once it is there.
    headset.StartUp();
    // StartUp before a device is set writes nothing.
    EXPECT_TRUE(failing.triedWrites.empty());
    headset.SetPhysicalDevice(kPort);
    headset.ReadCurrentValues();
    headset.ReadCurrentValues();
    // Only served properties whose reads failed are reset to 0: noise cancel and band 7, in that
    // order. Surround is not served, so it is left alone, and the second read does not write
    // again.
    EXPECT_EQ(failing.triedWrites, (std::vector<std::string>{"Enable_ENC_LFX=0.000000", "EQ_Slider7=0.000000"}));
    EXPECT_EQ(card->Value(kCap, prop::kNoiseCancelEnable), 0.0);

    // StartUpProperties lists 24 keys, from virtual surround to voice selection.
    const std::vector<AudioPropertyKey> order = HeadsetAudio::StartUpProperties();
    ASSERT_EQ(order.size(), 24U);
    EXPECT_EQ(order.front().name, prop::kVirtualSurround);
    EXPECT_EQ(order.back().name, prop::kVoiceChangerSelection);

    const std::vector<AudioPropertyReading> readings = headset.Properties();
    // Properties carries the card's own reason for the unserved surround.
    const auto surround = std::find_if(readings.begin(), readings.end(),
                                       [](const AudioPropertyReading& r) { return r.name == prop::kVirtualSurround; });
    ASSERT_NE(surround, readings.end());
    EXPECT_FALSE(surround->available);
    EXPECT_EQ(surround->reason, "no surround on this card");
}

TEST(HeadsetAudioWithoutBackend, EveryControlIsUnavailableWithTheReason) {
    // With no backend, every control, change and property reading is unavailable with
    // kNoBackendReason, and nothing is saved.
    MemoryProfile profile;
    HeadsetAudio audio(nullptr, profile);
    audio.SetPhysicalDevice(kPort);
    audio.StartUp();
    const AudioView view = audio.Audio();
    for (const AudioControlState& state : {view.equaliser, view.mic, view.monitor, view.voiceChanger}) {
        EXPECT_FALSE(state.available);
        EXPECT_EQ(state.reason, HeadsetAudio::kNoBackendReason);
    }
    const AudioChange change = audio.SetMicLevel(50);
    EXPECT_EQ(change.outcome, AudioOutcome::kUnavailable);
    EXPECT_EQ(change.reason, HeadsetAudio::kNoBackendReason);
    for (const AudioPropertyReading& reading : audio.Properties()) {
        EXPECT_FALSE(reading.available);
        EXPECT_EQ(reading.reason, HeadsetAudio::kNoBackendReason);
    }
    EXPECT_EQ(profile.saves, 0);
}

TEST(HeadsetAudioSimulatedCard, AnAbsentHeadsetHasNoCard) {
    // The backend finds no card for any port, so the mic reports kNoCardReason and a preset change
    // is unavailable.
    sim::SimAudioBackend backend([](const std::string&) { return nullptr; });
    MemoryProfile profile;
    HeadsetAudio audio(&backend, profile);
    audio.SetPhysicalDevice(kPort);
    EXPECT_EQ(audio.Audio().mic.reason, sim::SimAudioBackend::kNoCardReason);
    EXPECT_EQ(audio.SelectPreset(1).outcome, AudioOutcome::kUnavailable);
}

TEST(HeadsetAudioSimulatedCard, ADeviceFileSectionAtFaultIsNamedAndChangesNothing) {
    const struct {
        const char* json;
        const char* named;
    } kCases[] = {
        {R"({"values": {"capture/NoSuch": 1}})", "capture/NoSuch"},
        {R"({"values": {"capture/MuteControl": "on"}})", "audio.values.capture/MuteControl"},
        {R"({"failing": ["playback/MuteControl"]})", "playback/MuteControl"},
        {R"({"unavailable": {"capture/MuteControl": 3}})", "audio.unavailable.capture/MuteControl"},
        {R"({"features": {"capture": [1, 2]}})", "audio.features.capture"},
        {R"({"features": {"speaker": [1, 2, 3]}})", "audio.features.speaker"},
        {R"({"values": {"capture/MuteControl": 1}, "failing": 3})", "audio.failing"},
    };
    // Each bad section makes Load fail with an error naming the key or path at fault, and the mute
    // value stays 0.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        sim::SimAudioCard card;
        const Json::Value section = ParseJson(c.json);
        std::string error;
        EXPECT_FALSE(card.Load(section, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(card.Value(kCap, prop::kMute), 0.0);
    }
    sim::SimAudioCard card;
    // A valid section sets a value, a failing key, an unavailable key with its reason and the
    // capture features; the failing capture/AAMuteControl entry makes the monitor mute read fail.
    const Json::Value section =
        ParseJson(R"({"values": {"capture/MuteControl": 1}, "failing": ["capture/AAMuteControl"],
        "unavailable": {"playback/RFX_ROOMSIZE": "no room effect"}, "features": {"capture": [0, 0, 0]}})");
    std::string error;
    ASSERT_TRUE(card.Load(section, error)) << error;
    EXPECT_EQ(card.Value(kCap, prop::kMute), 1.0);
    EXPECT_FALSE(card.Get({kCap, prop::kMonitorMute, std::nullopt}).ok);
    EXPECT_EQ(card.Serves({kPlay, prop::kRoomSize, std::nullopt}).reason, "no room effect");
    EXPECT_EQ(card.Features(kCap), (AudioFeatures{0, 0, 0}));
}

TEST(HeadsetAudioSections, AHostileSectionReadsAsDefaultsWithinRange) {
    const struct {
        const char* json;
        HeadsetAudioStages stages;
        size_t customCount;
    } kCases[] = {
        {"null", {0, 0, 0, -1, 0, 0, 0, 0}, 0},
        {R"({"SystemSetStages": [1, 2]})", {0, 0, 0, -1, 0, 0, 0, 0}, 0},
        {R"({"SystemSetStages": {"MagicEnable": 7, "MagicType": 9, "EqType": 14, "MicInValue": 250,
             "MicMoniterValue": -3, "MicInSelect": "1", "CustomEqSeletIndex": 5}})",
         {1, 4, 0, -1, 0, 100, 0, 0},
         0},
        {R"({"SystemSetStages": {"EqType": 13, "CustomEqSeletIndex": 1},
             "CustomEQNameInfo": [{"Name": "a"}, {"Name": 4}, {"Name": "c"}],
             "CustomEQHzValueInfo": [[{"value": 99}], "x"]})",
         {0, 0, 13, 1, 0, 0, 0, 0},
         2},
    };
    // Out-of-range or mistyped values read back clamped or defaulted, as each expected tuple
    // shows. In the last case, three name entries, one of them not a string, give two curves, and
    // every custom level lies within kMinBandLevel to kMaxBandLevel.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.json);
        bool ok = false;
        const Json::Value section = ParseJson(c.json, &ok);
        ASSERT_TRUE(ok);
        const HeadsetAudioSettings settings = ReadHeadsetAudio(section);
        EXPECT_EQ(settings.stages, c.stages);
        EXPECT_EQ(settings.custom.size(), c.customCount);
        for (const CustomEqualiser& entry : settings.custom) {
            for (int level : entry.levels) {
                EXPECT_GE(level, kMinBandLevel);
                EXPECT_LE(level, kMaxBandLevel);
            }
        }
    }
}

TEST(HeadsetAudioSections, PresetLevelsAreKeptByPresetNumber) {
    Json::Value section(Json::objectValue);
    WritePresetLevels(14, EqualiserPresetLevels(2), section);  // out of range: kept as preset 1
    WritePresetLevels(kCustomEqualiser, EqualiserPresetLevels(3), section);
    // Preset 14 was stored as preset 1, and the array holds two entries after the two writes.
    EXPECT_EQ(ReadPresetLevels(1, section), EqualiserPresetLevels(2));
    EXPECT_EQ(section["EQHzValueInfo"].size(), 2U);
    // A preset never applied reads as zeros, created as such in the section.
    EXPECT_EQ(ReadPresetLevels(6, section), EqualiserLevels{});
    EXPECT_TRUE(section["EQHzValueInfo"][6][9]["value"].isInt());

    const std::vector<CustomEqualiser> custom = {{"Deep", EqualiserPresetLevels(11)}, {"Flat", {}}};
    // Custom curves and stages round-trip through the section unchanged.
    WriteCustomEqualisers(custom, section);
    WriteHeadsetAudioStages({1, 2, 13, 1, 1, 40, 0, 60}, section);
    const HeadsetAudioSettings settings = ReadHeadsetAudio(section);
    EXPECT_EQ(settings.custom, custom);
    EXPECT_EQ(settings.stages, (HeadsetAudioStages{1, 2, 13, 1, 1, 40, 0, 60}));
}

}  // namespace
}  // namespace ivra

namespace ivra {
namespace {

// The simulated card, but with the equaliser and the voice changer held by
// the program's own filters (as a sound server's filters are): not kept
// across runs, so set from the profile rather than read back.
class HeldFiltersBackend final : public IAudioPropertyBackend {
public:
    // Forwards everything to the inner backend, except that equaliser bands, the equaliser switch
    // and the voice changer's switch and selection are reported as not kept.
    explicit HeldFiltersBackend(IAudioPropertyBackend& inner) : inner_(inner) {}
    std::string Name() const override { return "held"; }
    AudioAvailability Serves(const std::string& device, const AudioPropertyKey& key) override {
        AudioAvailability availability = inner_.Serves(device, key);
        // rfind at position 0 is a prefix test, so any name starting EQ_Slider counts as held.
        const bool held = key.name.rfind("EQ_Slider", 0) == 0 || key.name == prop::kEqualiserEnable ||
                          key.name == prop::kVoiceChangerEnable || key.name == prop::kVoiceChangerSelection;
        if (held) availability.kept = false;
        return availability;
    }
    AudioRead Get(const std::string& device, const AudioPropertyKey& key) override { return inner_.Get(device, key); }
    AudioWrite Set(const std::string& device, const AudioPropertyKey& key, AudioNumber value) override {
        return inner_.Set(device, key, value);
    }
    std::optional<AudioFeatures> Features(const std::string& device, AudioEndpoint endpoint) override {
        return inner_.Features(device, endpoint);
    }

private:
    IAudioPropertyBackend& inner_;
};

TEST_F(HeadsetAudioTest, FiltersTheProgramHoldsAreSetFromTheProfileNeverReadBackOrReset) {
    HeldFiltersBackend held(backend);
    HeadsetAudio filtered(&held, profile);
    filtered.SetPhysicalDevice(kPort);
    HeadsetAudioStages stages;
    stages.preset = 4;
    stages.voiceOn = 1;
    stages.voice = 3;
    WriteHeadsetAudioStages(stages, profile.section);
    // A new run: the filters hold nothing yet (all zero, switched off).
    filtered.StartUp();
    EXPECT_EQ(CardBands(), EqualiserPresetLevels(4)) << "the profile's preset is set, not read back";
    EXPECT_EQ(card->Value(kCap, prop::kVoiceChangerEnable), 1.0);
    EXPECT_EQ(card->Value(kCap, prop::kVoiceChangerSelection), 2.0);
    EXPECT_EQ(Stages().voiceOn, 1) << "the voice choice is not lost to the empty filter";

    // An outside change makes the page read again; the filters stay as set.
    card->SetValue(kCap, prop::kMute, 1);
    const size_t writes = card->Writes().size();
    // Reread picks up the outside mute change but writes nothing to the held filters.
    filtered.Reread();
    EXPECT_EQ(card->Writes().size(), writes);
    EXPECT_FALSE(filtered.Audio().micOn);

    // A band dragged makes an unsaved custom curve, which the next run sets.
    ASSERT_TRUE(filtered.SetBand(3, 7).Ok());
    EqualiserLevels dragged = EqualiserPresetLevels(4);
    dragged[3] = 7;
    EXPECT_EQ(CardBands(), dragged);
    card->SetValue(kPlay, prop::EqualiserBand(3), 0);  // the filter ended with the run
    HeadsetAudio nextRun(&held, profile);
    nextRun.SetPhysicalDevice(kPort);
    nextRun.StartUp();
    EXPECT_EQ(CardBands(), dragged);

    // Another profile loaded: the filters follow it.
    stages.preset = 2;
    stages.voiceOn = 0;
    WriteHeadsetAudioStages(stages, profile.section);
    // ApplyHeldValues sets the filters from the profile now in the section: preset 2's bands and
    // the voice changer off.
    filtered.ApplyHeldValues();
    EXPECT_EQ(CardBands(), EqualiserPresetLevels(2));
    EXPECT_EQ(card->Value(kCap, prop::kVoiceChangerEnable), 0.0);
}

}  // namespace
}  // namespace ivra
