// The equaliser and voice filters in a real PipeWire (a private daemon with
// its session manager), driven through SoundFilterBackend as the program
// drives them, and read back from the daemon with pw-dump.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PrivatePipeWire.h"
#include "audio/AudioPropertyNames.h"
#include "audio/SoundFilterBackend.h"
#include "audio/pipewire/PipeWireFilterHost.h"

namespace ivra {
namespace {

namespace prop = audio_property;
using sim::PrivatePipeWire;

// The device name under which the backend is asked about the headset; the options' matcher set in
// SetUp maps it by name to the private daemon's sink and source.
constexpr const char* kDevice = "usb-test-headset";
// Keys in metadata object 0 that hold the configured default sink and source; the tests read them
// back to see whether a filter has taken over the default or handed it back.
constexpr const char* kSinkKey = "default.configured.audio.sink";
constexpr const char* kSourceKey = "default.configured.audio.source";

// The playback equaliser's on/off property, with no third part in the key.
AudioPropertyKey EqualiserSwitch() {
    return {AudioEndpoint::kPlayback, prop::kEqualiserEnable, std::nullopt};
}

AudioPropertyKey Band(int band) {
    return {AudioEndpoint::kPlayback, prop::EqualiserBand(band), std::nullopt};
}

// The list always starts by switching the equaliser on, then gives every band's level in band
// order. Curve({}) value-initialises every band to 0, and such a flat curve removes the filter.
std::vector<AudioSetting> Curve(const sound_filter::BandLevels& levels) {
    std::vector<AudioSetting> settings{{EqualiserSwitch(), AudioNumber::Int(1)}};
    for (int band = 0; band < sound_filter::kBands; ++band) {
        settings.emplace_back(Band(band), AudioNumber::Int(levels[static_cast<size_t>(band)]));
    }
    return settings;
}

class PipeWireFilterHostTest : public ::testing::Test {
protected:
    // The daemon must be running before anything else. Every backend made in a test shares the
    // same matcher and defaults file, including the one in the forked child of
    // NextStartRepairsTheDefaultAKilledRunLeft, because fork copies options_.
    void SetUp() override {
        ASSERT_TRUE(daemon_.Ready()) << daemon_.Error();
        options_.matcher = MatchByName(PrivatePipeWire::kSink, PrivatePipeWire::kSource);
        options_.defaultsFile = daemon_.Scratch() / "sound-defaults.json";
        options_.ladspaFolders = DefaultLadspaFolders();
        // The user's own choice before the program runs.
        ASSERT_EQ(daemon_.Run(std::string("pw-metadata 0 ") + kSinkKey + " '{\"name\":\"" + PrivatePipeWire::kSink +
                              "\"}' Spa:String:JSON"),
                  0);
        ASSERT_EQ(daemon_.Run(std::string("pw-metadata 0 ") + kSourceKey + " '{\"name\":\"" + PrivatePipeWire::kSource +
                              "\"}' Spa:String:JSON"),
                  0);
    }

    // EXPECT is used instead of ASSERT because this helper returns a value. The reason is printed
    // on failure and null is returned, and every caller asserts on that.
    std::unique_ptr<SoundFilterBackend> MakeBackend() {
        std::string why;
        std::unique_ptr<ISoundFilterHost> host = ConnectPipeWire(options_, why);
        EXPECT_NE(host, nullptr) << why;
        if (!host) return nullptr;
        return std::make_unique<SoundFilterBackend>(std::move(host), options_.matcher, options_.defaultsFile, true);
    }

    // Reads the equaliser's controls from a pw-dump. Bands are named from 1 ("eq_band_1" is band
    // 0), and each gain is the level times 0.6: a level of 10 gives 6.0 and -20 gives -12.0. Each
    // frequency must equal kBandHz for that band.
    void ExpectGains(const Json::Value& dump, const sound_filter::BandLevels& levels) {
        const std::map<std::string, double> params = PrivatePipeWire::FilterParams(dump, "ivra_equaliser");
        for (int band = 0; band < sound_filter::kBands; ++band) {
            const std::string name = "eq_band_" + std::to_string(band + 1);
            ASSERT_TRUE(params.contains(name + ":Gain")) << name;
            EXPECT_NEAR(params.at(name + ":Gain"), levels[static_cast<size_t>(band)] * 0.6, 1e-3) << name;
            EXPECT_NEAR(params.at(name + ":Freq"), sound_filter::kBandHz[static_cast<size_t>(band)], 1e-3) << name;
        }
    }

    PrivatePipeWire daemon_;
    SoundServerOptions options_;
};

// Follows one equaliser through its whole life. A preset creates the chain and moves the default
// sink onto it, and one slider changes it in place. A flat curve removes it and gives the default
// back. A server restart brings it back as it was, and destroying the backend removes it again.
TEST_F(PipeWireFilterHostTest, EqualiserFollowsTheCurveAndGivesTheDefaultBack) {
    std::unique_ptr<SoundFilterBackend> backend = MakeBackend();
    ASSERT_NE(backend, nullptr);
    const AudioAvailability served = backend->Serves(kDevice, Band(0));
    ASSERT_TRUE(served.available) << served.reason;
    EXPECT_EQ(served.servedBy, "PipeWire filter chain");

    // A preset: the chain appears in front of the headset and becomes the default.
    const sound_filter::BandLevels preset = {8, 6, 3, 0, -2, -3, 0, 4, 7, 10};
    ASSERT_TRUE(backend->SetAll(kDevice, Curve(preset)).ok);
    Json::Value dump = daemon_.Dump();
    // The chain shows up as two nodes: "ivra_equaliser", which applications play into, and
    // "ivra_equaliser_output", which targets the headset's sink.
    const Json::Value chain = PrivatePipeWire::NodeNamed(dump, "ivra_equaliser");
    ASSERT_FALSE(chain.isNull());
    EXPECT_EQ(chain["info"]["props"]["media.class"].asString(), "Audio/Sink");
    EXPECT_EQ(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser_output")["info"]["props"]["target.object"].asString(),
              PrivatePipeWire::kSink);
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSinkKey), "ivra_equaliser");
    ExpectGains(dump, preset);

    // One slider: the running chain takes the gain, no reload.
    sound_filter::BandLevels custom = preset;
    custom[4] = -20;
    ASSERT_TRUE(backend->Set(kDevice, Band(4), AudioNumber::Int(-20)).ok);
    dump = daemon_.Dump();
    // An unchanged node id shows that the running chain took the new gain instead of being torn
    // down and rebuilt.
    EXPECT_EQ(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser")["id"], chain["id"]);
    ExpectGains(dump, custom);

    // A flat curve is no filter, and the user's default is back.
    ASSERT_TRUE(backend->SetAll(kDevice, Curve({})).ok);
    dump = daemon_.Dump();
    EXPECT_TRUE(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser").isNull());
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSinkKey), PrivatePipeWire::kSink);

    // On again; the server restarts: the chain comes back as it was.
    ASSERT_TRUE(backend->SetAll(kDevice, Curve(custom)).ok);
    EXPECT_EQ(PrivatePipeWire::DefaultName(daemon_.Dump(), kSinkKey), "ivra_equaliser");
    // After the restart, the Serves call is the only contact with the backend before the dump, and
    // by then the chain is back with the custom curve.
    ASSERT_TRUE(daemon_.Restart()) << daemon_.Error();
    const AudioAvailability again = backend->Serves(kDevice, Band(0));
    ASSERT_TRUE(again.available) << again.reason;
    dump = daemon_.Dump();
    EXPECT_FALSE(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser").isNull());
    ExpectGains(dump, custom);

    // The program ends: the default is given back.
    backend.reset();
    dump = daemon_.Dump();
    EXPECT_TRUE(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser").isNull());
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSinkKey), PrivatePipeWire::kSink);
}

// A forked child sets up the equaliser, writes '1' down the pipe and waits. The parent then kills
// it with SIGKILL, so no cleanup of the child runs and the default still names the vanished chain.
// Just making a new backend must then give the user's sink back.
TEST_F(PipeWireFilterHostTest, NextStartRepairsTheDefaultAKilledRunLeft) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The killed run: hosts the equaliser, says so, and waits to be killed.
        ::close(ready[0]);
        std::unique_ptr<SoundFilterBackend> backend = MakeBackend();
        const bool on = backend && backend->SetAll(kDevice, Curve({0, 0, 0, 0, 0, 0, 0, 0, 5, 5})).ok;
        const char answer = on ? '1' : '0';
        // _exit leaves the forked copy without running the test framework's or destructors'
        // cleanup. Exit code 1 means the write failed or the equaliser did not come on, and the
        // parent then reads '0' or nothing.
        if (::write(ready[1], &answer, 1) != 1 || !on) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    pollfd polled{ready[0], POLLIN, 0};
    char answer = '0';
    // The parent waits at most 15000 ms, and the child counts as having answered only if exactly
    // one byte was read.
    const bool told = ::poll(&polled, 1, 15000) == 1 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(told && answer == '1') << "the child did not put the equaliser in place";

    // The filter went with the process; the default still names it.
    EXPECT_EQ(PrivatePipeWire::DefaultName(daemon_.Dump(), kSinkKey), "ivra_equaliser");

    std::unique_ptr<SoundFilterBackend> backend = MakeBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(PrivatePipeWire::DefaultName(daemon_.Dump(), kSinkKey), PrivatePipeWire::kSink);
}

// Which pitch plugin serves the voice depends on what the machine has installed, so both servedBy
// texts are accepted and the expected controls branch on which one was found.
TEST_F(PipeWireFilterHostTest, VoiceFilterShiftsTheMicrophoneAndLeavesWithTheServer) {
    std::unique_ptr<SoundFilterBackend> backend = MakeBackend();
    ASSERT_NE(backend, nullptr);
    const AudioPropertyKey voiceSwitch{AudioEndpoint::kCapture, prop::kVoiceChangerEnable, std::nullopt};
    const AudioPropertyKey selection{AudioEndpoint::kCapture, prop::kVoiceChangerSelection, std::nullopt};
    const AudioAvailability served = backend->Serves(kDevice, selection);
    ASSERT_TRUE(served.available) << served.reason;
    const bool rubberBand = served.servedBy == "PipeWire filter chain (Rubber Band pitch shifter)";
    ASSERT_TRUE(rubberBand || served.servedBy == "PipeWire filter chain (SWH pitch scaler)") << served.servedBy;

    // The high voice: five semitones up, only the shifted voice.
    ASSERT_TRUE(backend->SetAll(kDevice, {{selection, AudioNumber::Int(1)}, {voiceSwitch, AudioNumber::Int(1)}}).ok);
    Json::Value dump = daemon_.Dump();
    const Json::Value voice = PrivatePipeWire::NodeNamed(dump, "ivra_voice");
    ASSERT_FALSE(voice.isNull());
    EXPECT_EQ(voice["info"]["props"]["media.class"].asString(), "Audio/Source");
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSourceKey), "ivra_voice");
    // The plugin's controls sit on the "ivra_voice_input" node, named with the "pitch:" prefix.
    std::map<std::string, double> params = PrivatePipeWire::FilterParams(dump, "ivra_voice_input");
    if (rubberBand) {
        EXPECT_NEAR(params["pitch:Semitones"], 5.0, 1e-3);
        EXPECT_NEAR(params["pitch:Wet-Dry Mix"], 0.0, 1e-3);
    } else {
        EXPECT_NEAR(params["pitch:Pitch co-efficient"], sound_filter::PitchRatio(5.0), 1e-3);
    }

    // The robot voice: an octave down under half the dry voice.
    ASSERT_TRUE(backend->Set(kDevice, selection, AudioNumber::Int(2)).ok);
    params = PrivatePipeWire::FilterParams(daemon_.Dump(), "ivra_voice_input");
    if (rubberBand) {
        EXPECT_NEAR(params["pitch:Semitones"], -12.0, 1e-3);
        EXPECT_NEAR(params["pitch:Wet-Dry Mix"], 0.5, 1e-3);
    } else {
        EXPECT_NEAR(params["pitch:Pitch co-efficient"], 0.5, 1e-3);
    }

    // Switching the voice off removes its node and gives the user's default source back.
    ASSERT_TRUE(backend->Set(kDevice, voiceSwitch, AudioNumber::Int(0)).ok);
    dump = daemon_.Dump();
    EXPECT_TRUE(PrivatePipeWire::NodeNamed(dump, "ivra_voice").isNull());
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSourceKey), PrivatePipeWire::kSource);

    // The server goes away: the properties are unavailable, with the reason.
    daemon_.Stop();
    const AudioAvailability gone = backend->Serves(kDevice, selection);
    EXPECT_FALSE(gone.available);
    EXPECT_NE(gone.reason.find("PipeWire"), std::string::npos) << gone.reason;
}

}  // namespace
}  // namespace ivra

namespace ivra {
namespace {

// Waits (bounded) until the backend's watched descriptor is readable, then
// hands it back, as the program's loop does.
bool DispatchNextChange(SoundFilterBackend& backend) {
    // Only the first watched descriptor is polled. The result is false when there is none, or when
    // nothing arrives within 5000 ms.
    const std::vector<int> fds = backend.WatchDescriptors();
    if (fds.empty()) return false;
    pollfd ready{fds.front(), POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) return false;
    backend.Dispatch(fds.front());
    return true;
}

// Destroying the headset's sink should take the chain away and move the default off it. Recreating
// a sink under the same name should bring the chain back with its curve. Each step dispatches one
// change at a time, at most 10 times, until the dump shows the expected state.
TEST_F(PipeWireFilterHostTest, TheEqualiserLeavesWithTheHeadsetsSinkAndComesBackWithIt) {
    std::unique_ptr<SoundFilterBackend> backend = MakeBackend();
    ASSERT_NE(backend, nullptr);
    const sound_filter::BandLevels curve = {4, 0, 0, 0, 0, 0, 0, 0, 0, -4};
    ASSERT_TRUE(backend->SetAll(kDevice, Curve(curve)).ok);
    const Json::Value sink = PrivatePipeWire::NodeNamed(daemon_.Dump(), PrivatePipeWire::kSink);
    ASSERT_FALSE(sink.isNull());

    // Unplugged: the chain goes, and the default is no longer ours.
    ASSERT_EQ(daemon_.Run("pw-cli destroy " + std::to_string(sink["id"].asInt())), 0);
    Json::Value dump;
    // The dump is assigned inside the loop condition so that the last one read is the one checked
    // after the loop.
    for (int event = 0; event < 10 && !PrivatePipeWire::NodeNamed(dump = daemon_.Dump(), "ivra_equaliser").isNull();
         ++event) {
        ASSERT_TRUE(DispatchNextChange(*backend)) << "no word from the server";
    }
    EXPECT_TRUE(PrivatePipeWire::NodeNamed(dump, "ivra_equaliser").isNull());
    EXPECT_NE(PrivatePipeWire::DefaultName(dump, kSinkKey), "ivra_equaliser");

    // Plugged in again: the chain is back with its curve.
    ASSERT_EQ(daemon_.Run(std::string("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
                                      "node.name = ") +
                          PrivatePipeWire::kSink +
                          " media.class = Audio/Sink object.linger = true audio.position = [ FL FR ] }'"),
              0);
    // The recreated null sink has the headset's node name. object.linger keeps it in the daemon
    // after the pw-cli process exits, so the backend can find it and rebuild the chain.
    for (int event = 0; event < 10 && PrivatePipeWire::NodeNamed(dump = daemon_.Dump(), "ivra_equaliser").isNull();
         ++event) {
        ASSERT_TRUE(DispatchNextChange(*backend)) << "no word from the server";
    }
    ExpectGains(dump, curve);
    EXPECT_EQ(PrivatePipeWire::DefaultName(dump, kSinkKey), "ivra_equaliser");
}

}  // namespace
}  // namespace ivra
