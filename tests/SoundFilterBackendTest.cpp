// The equaliser and the voice changer as sound-server filters, over a host
// that stands in for the server: what is served and why not, bypass when
// flat, the default output taken and given back, and the repair after a
// run that crashed with our filter as the default.
#include <gtest/gtest.h>

#include <memory>

#include "audio/ChangeSignal.h"
#include "audio/SoundFilterBackend.h"
#include "TemporaryFolder.h"
#include "audio/AudioPropertyNames.h"

namespace ivra {
namespace {

namespace prop = audio_property;
// This device path is passed as the port to every Serves, Set, SetAll and Get call in these tests.
constexpr const char kPort[] = "/sys/devices/usb1/1-2";
// Make hands these node names to MatchByName as the headset's sink and source.
constexpr const char kHeadsetSink[] = "alsa_output.usb-headset";
constexpr const char kHeadsetSource[] = "alsa_input.usb-headset";

// Everything the fake server knows, shared by reference with FakeHost, so a test can change the
// server under the backend and then read back what the backend did to it.
struct ServerState {
    bool reachable = true;
    bool canEqualise = true;
    bool canPitch = true;
    // The headset's sink comes first, and the tests that unplug the headset erase nodes.begin()
    // relying on that order.
    std::vector<SoundServerNode> nodes{{AudioEndpoint::kPlayback, kHeadsetSink, "Headset", {}},
                                       {AudioEndpoint::kPlayback, "speakers", "Speakers", {}},
                                       {AudioEndpoint::kCapture, kHeadsetSource, "Headset mic", {}}};
    std::optional<BandGains> equaliser;  // the gains of the filter in place
    // Counts every successful SetEqualiser call, including ones that remove the filter, so a test
    // can tell how many filter changes a batch cost.
    int equaliserChanges = 0;
    std::optional<sound_filter::VoicePitch> voice;
    // The default starts on the speakers, so an equaliser that takes the default must remember
    // "speakers" to give it back.
    std::string defaultSink = "speakers";
    // The default source starts on the headset's own mic, which the voice filter replaces and the
    // end of the backend restores.
    std::string defaultSource = kHeadsetSource;
    int staleRemovals = 0;
    // A test raises this after editing nodes; the backend watches its descriptor, and TakeChanges
    // clears it.
    ChangeSignal changed;
};

// Each override reads or writes the shared ServerState, and it fills why or error only when a flag
// or a name check fails.
class FakeHost final : public ISoundFilterHost {
public:
    explicit FakeHost(ServerState& state) : s_(state) {}
    std::string ServerName() const override { return "FakeServer"; }
    bool Reachable(std::string& why) override {
        if (!s_.reachable) why = "no server";
        return s_.reachable;
    }
    std::vector<SoundServerNode> Nodes() override { return s_.nodes; }
    bool CanFilter(AudioEndpoint which, std::string& why) override {
        const bool can = which == AudioEndpoint::kPlayback ? s_.canEqualise : s_.canPitch;
        if (!can) why = "no plugin";
        return can;
    }
    std::string FilterName(AudioEndpoint which) override {
        return which == AudioEndpoint::kPlayback ? "fake equaliser" : "fake pitch";
    }
    // Refuses any sink but the headset's, so filtering the speakers after the headset left would
    // fail here; a nullopt gains clears the filter but still counts as a change and still names
    // the filter node.
    bool SetEqualiser(const SoundServerNode& sink, const std::optional<BandGains>& gains, std::string& filterNode,
                      std::string& error) override {
        if (sink.name != kHeadsetSink) {
            error = "wrong sink";
            return false;
        }
        s_.equaliser = gains;
        ++s_.equaliserChanges;
        filterNode = "ivra_equaliser";
        return true;
    }
    bool SetVoice(const SoundServerNode&, const std::optional<sound_filter::VoicePitch>& pitch, std::string& filterNode,
                  std::string&) override {
        s_.voice = pitch;
        filterNode = "ivra_voice";
        return true;
    }
    std::string DefaultNode(AudioEndpoint which) override {
        return which == AudioEndpoint::kPlayback ? s_.defaultSink : s_.defaultSource;
    }
    // Writes whichever default the endpoint selects, through a conditional lvalue, and never
    // fails.
    bool SetDefaultNode(AudioEndpoint which, const std::string& name, std::string&) override {
        (which == AudioEndpoint::kPlayback ? s_.defaultSink : s_.defaultSource) = name;
        return true;
    }
    // Only counted: the repair test expects exactly one call from a backend that hosts filters.
    void RemoveStaleFilters() override { ++s_.staleRemovals; }
    int ChangeDescriptor() override { return s_.changed.Descriptor(); }
    void TakeChanges() override { s_.changed.Clear(); }

private:
    ServerState& s_;
};

// The key for one equaliser band slider on playback, with the third part left empty.
AudioPropertyKey Band(int band) {
    return {AudioEndpoint::kPlayback, prop::EqualiserBand(band), std::nullopt};
}
const AudioPropertyKey kSwitch{AudioEndpoint::kPlayback, prop::kEqualiserEnable, std::nullopt};
const AudioPropertyKey kVoiceOn{AudioEndpoint::kCapture, prop::kVoiceChangerEnable, std::nullopt};
const AudioPropertyKey kVoice{AudioEndpoint::kCapture, prop::kVoiceChangerSelection, std::nullopt};

// Builds a batch that turns the equaliser on and then sets each band in order; with all levels at
// 0 it is the flat curve.
std::vector<AudioSetting> Curve(const sound_filter::BandLevels& levels) {
    std::vector<AudioSetting> settings{{kSwitch, AudioNumber::Int(1)}};
    for (int b = 0; b < sound_filter::kBands; ++b) {
        settings.emplace_back(Band(b), AudioNumber::Int(levels[static_cast<size_t>(b)]));
    }
    return settings;
}

class SoundFilterBackendTest : public ::testing::Test {
protected:
    // With hostFilters false the backend only reports, as a viewer beside the running program;
    // every backend made here shares server_ and the same defaults file.
    std::unique_ptr<SoundFilterBackend> Make(bool hostFilters = true) {
        return std::make_unique<SoundFilterBackend>(std::make_unique<FakeHost>(server_),
                                                    MatchByName(kHeadsetSink, kHeadsetSource), DefaultsFile(),
                                                    hostFilters);
    }
    // The backend records here which default it displaced, and the tests read it back through
    // SoundDefaultMemory.
    std::filesystem::path DefaultsFile() const { return folder_.Path() / "state" / "sound-defaults.json"; }

    sim::TemporaryFolder folder_{"ivra-sound-filter"};
    ServerState server_;
};

TEST_F(SoundFilterBackendTest, WhatIsServedAndWhyNot) {
    auto backend = Make();
    const AudioAvailability band = backend->Serves(kPort, Band(3));
    EXPECT_TRUE(band.available);
    EXPECT_EQ(band.servedBy, "fake equaliser");
    EXPECT_FALSE(band.kept);
    EXPECT_EQ(backend->Serves(kPort, kVoice).servedBy, "fake pitch");

    const AudioPropertyKey surround{AudioEndpoint::kPlayback, prop::kVirtualSurround, std::nullopt};
    const AudioPropertyKey mute{AudioEndpoint::kCapture, prop::kMute, std::nullopt};
    // Surround is refused with the backend's own fixed reason, while mute is not one of its
    // properties at all.
    EXPECT_EQ(backend->Serves(kPort, surround).reason, SoundFilterBackend::kSurroundReason);
    EXPECT_EQ(backend->Serves(kPort, mute).reason, SoundFilterBackend::kNotFilterProperty);

    // The host's reason is passed through unchanged, and Features for capture gives nothing once
    // the pitch plugin is missing.
    server_.canPitch = false;
    EXPECT_EQ(backend->Serves(kPort, kVoiceOn).reason, "no plugin");
    EXPECT_FALSE(backend->Features(kPort, AudioEndpoint::kCapture).has_value());
    // With the server up but no headset sink, the reason names the server; an unreachable server's
    // own reason takes precedence over that.
    server_.nodes.erase(server_.nodes.begin());  // the headset's sink is gone
    EXPECT_EQ(backend->Serves(kPort, Band(0)).reason, "FakeServer lists no sink of the headset");
    server_.reachable = false;
    EXPECT_EQ(backend->Serves(kPort, Band(0)).reason, "no server");
}

TEST_F(SoundFilterBackendTest, ACurveIsOneFilterChangeAndAFlatCurveGivesTheDefaultBack) {
    auto backend = Make();
    sound_filter::BandLevels levels{};
    ASSERT_TRUE(backend->SetAll(kPort, Curve(levels)).ok);
    // With all bands at 0 nothing needs equalising, so no filter is loaded and the default stays
    // on the speakers.
    EXPECT_EQ(server_.equaliserChanges, 0) << "a flat curve loads no filter";

    levels[0] = 10;
    levels[9] = -20;
    ASSERT_TRUE(backend->SetAll(kPort, Curve(levels)).ok);
    EXPECT_EQ(server_.equaliserChanges, 1);
    ASSERT_TRUE(server_.equaliser.has_value());
    // Levels scale by 0.6 into gains in these checks: 10 gives 6.0, -20 gives -12.0, -5 gives
    // -3.0, and 6 gives 3.6 in a later test.
    EXPECT_DOUBLE_EQ((*server_.equaliser)[0], 6.0);
    EXPECT_DOUBLE_EQ((*server_.equaliser)[9], -12.0);
    EXPECT_EQ(server_.defaultSink, "ivra_equaliser");
    // The backend records that the speakers were the default before the filter took it.
    EXPECT_EQ(SoundDefaultMemory(DefaultsFile()).Get(AudioEndpoint::kPlayback)->previous, "speakers");

    // A slider changes the filter in place; a value out of range changes nothing.
    ASSERT_TRUE(backend->Set(kPort, Band(4), AudioNumber::Int(-5)).ok);
    EXPECT_DOUBLE_EQ((*server_.equaliser)[4], -3.0);
    // 21 is out of range, so the whole batch is refused and band 1's valid 7 is not applied
    // either; the count stays at 2, from the curve and the single slider.
    EXPECT_FALSE(backend->SetAll(kPort, {{Band(1), AudioNumber::Int(7)}, {Band(2), AudioNumber::Int(21)}}).ok);
    EXPECT_EQ(backend->Get(kPort, Band(1)).value, 0.0) << "a refused batch is not half taken";
    EXPECT_EQ(server_.equaliserChanges, 2);

    // A flat curve removes the filter, puts the speakers back as the default and drops the record.
    ASSERT_TRUE(backend->SetAll(kPort, Curve({})).ok);
    EXPECT_FALSE(server_.equaliser.has_value());
    EXPECT_EQ(server_.defaultSink, "speakers");
    EXPECT_FALSE(SoundDefaultMemory(DefaultsFile()).Get(AudioEndpoint::kPlayback).has_value());
}

TEST_F(SoundFilterBackendTest, ADefaultTheUserChoseMeanwhileStaysAndTheEndRemovesTheFilters) {
    auto backend = Make();
    // Selection 2 gives a pitch of -12 semitones, and the voice filter becomes the default source.
    ASSERT_TRUE(backend->SetAll(kPort, {{kVoiceOn, AudioNumber::Int(1)}, {kVoice, AudioNumber::Int(2)}}).ok);
    ASSERT_TRUE(server_.voice.has_value());
    EXPECT_DOUBLE_EQ(server_.voice->semitones, -12.0);
    EXPECT_EQ(server_.defaultSource, "ivra_voice");
    sound_filter::BandLevels levels{};
    levels[5] = 3;
    ASSERT_TRUE(backend->SetAll(kPort, Curve(levels)).ok);
    server_.defaultSink = "speakers";  // the user picks the speakers while the equaliser is on

    // Destroying the backend removes both filters, leaves alone the sink the user picked
    // meanwhile, returns the source to the headset's mic and deletes the defaults file.
    backend.reset();
    EXPECT_FALSE(server_.equaliser.has_value());
    EXPECT_FALSE(server_.voice.has_value());
    EXPECT_EQ(server_.defaultSink, "speakers");
    EXPECT_EQ(server_.defaultSource, kHeadsetSource);
    EXPECT_FALSE(std::filesystem::exists(DefaultsFile()));
}

TEST_F(SoundFilterBackendTest, TheNextStartRepairsADefaultLeftOnOurVanishedFilter) {
    std::string error;
    ASSERT_TRUE(
        SoundDefaultMemory(DefaultsFile()).Remember(AudioEndpoint::kPlayback, {"ivra_equaliser", "speakers"}, error));
    server_.defaultSink = "ivra_equaliser";
    // A viewer names the running program as the server and refuses changes with kNotHostedReason.
    auto viewer = Make(/*hostFilters=*/false);
    EXPECT_EQ(server_.defaultSink, "ivra_equaliser") << "a process that hosts no filter repairs nothing";
    EXPECT_EQ(viewer->Serves(kPort, Band(0)).servedBy, "fake equaliser, in the running program");
    EXPECT_EQ(viewer->Set(kPort, Band(0), AudioNumber::Int(4)).reason, SoundFilterBackend::kNotHostedReason);

    // A hosting backend removes stale filters once at start; it then finds the default on the
    // remembered filter, restores the speakers and drops the record.
    auto backend = Make();
    EXPECT_EQ(server_.staleRemovals, 1);
    EXPECT_EQ(server_.defaultSink, "speakers");
    EXPECT_FALSE(SoundDefaultMemory(DefaultsFile()).Get(AudioEndpoint::kPlayback).has_value());
}

TEST_F(SoundFilterBackendTest, TheFilterGoesWithTheHeadsetAndComesBackWithIt) {
    auto backend = Make();
    int changes = 0;
    backend->SetOnChange([&] { ++changes; });
    // The backend watches only the server's change descriptor, so each Raise below is followed by
    // a Dispatch for it.
    ASSERT_EQ(backend->WatchDescriptors(), std::vector<int>{server_.changed.Descriptor()});
    sound_filter::BandLevels levels{};
    levels[2] = 6;
    ASSERT_TRUE(backend->SetAll(kPort, Curve(levels)).ok);
    ASSERT_EQ(server_.defaultSink, "ivra_equaliser");

    // Unplugged: the sound must not run through the equaliser to the speakers.
    const SoundServerNode headsetSink = server_.nodes.front();
    // Unplugged: the headset sink leaves the node list, and on Dispatch the backend removes the
    // filter, gives the default back to the speakers and calls the change callback once.
    server_.nodes.erase(server_.nodes.begin());
    server_.changed.Raise();
    backend->Dispatch(server_.changed.Descriptor());
    EXPECT_FALSE(server_.equaliser.has_value());
    EXPECT_EQ(server_.defaultSink, "speakers");
    EXPECT_EQ(changes, 1);

    // Plugged back in, the backend reapplies the level it kept, so 6 becomes 3.6 again and the
    // filter retakes the default.
    server_.nodes.push_back(headsetSink);
    server_.changed.Raise();
    backend->Dispatch(server_.changed.Descriptor());
    ASSERT_TRUE(server_.equaliser.has_value());
    EXPECT_DOUBLE_EQ((*server_.equaliser)[2], 3.6);
    EXPECT_EQ(server_.defaultSink, "ivra_equaliser");
    EXPECT_EQ(backend->Get(kPort, Band(2)).value, 6.0);
}

}  // namespace
}  // namespace ivra
