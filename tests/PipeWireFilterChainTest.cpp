// The PipeWire filters' parts that need no daemon: which pitch plugin the
// voice filter takes and what it sets on it, and a host without a daemon.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TemporaryFolder.h"
#include "audio/LadspaPitchPlugin.h"
#include "audio/pipewire/PipeWireFilterHost.h"

namespace ivra {
namespace {

// FindLadspaPitchPlugin picks a plugin by its kind, not by folder order: with no known file it
// finds nothing, a pitch scaler file alone gives label "pitchScale", and a Rubber Band file in a
// later folder still takes over. A filter host given the same empty folders refuses capture
// filtering and writes the reason into why.
TEST(PipeWireFilterChainTest, PrefersRubberBandThenThePitchScaler) {
    sim::TemporaryFolder folder("ivra-ladspa");
    const std::filesystem::path first = folder.Path() / "first";
    const std::filesystem::path second = folder.Path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // Each installed plugin holds only the text "plugin", and the search still accepts it, so the
    // tests show the search going by file name rather than content.
    const auto install = [](const std::filesystem::path& at) { std::ofstream(at) << "plugin"; };

    // A folder that does not exist is skipped rather than treated as an error; two empty folders
    // and a missing one give nullopt.
    EXPECT_FALSE(FindLadspaPitchPlugin({first, second, folder.Path() / "missing"}));
    SoundServerOptions options;
    options.ladspaFolders = {first, second};
    std::string why;
    // CanFilter reports through its out-parameter, so why is checked on the next line only after a
    // false result.
    EXPECT_FALSE(PipeWireFilterHost(options).CanFilter(AudioEndpoint::kCapture, why));
    EXPECT_EQ(why, "no LADSPA pitch plugin (rubberband-ladspa or swh-plugins) is installed");

    install(first / "pitch_scale_1193.so");
    std::optional<LadspaPitchPlugin> found = FindLadspaPitchPlugin({first, second});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, first / "pitch_scale_1193.so");
    EXPECT_EQ(found->label, "pitchScale");

    // Rubber Band in a later folder still wins over the pitch scaler.
    install(second / "ladspa-rubberband.so");
    found = FindLadspaPitchPlugin({first, second});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file, second / "ladspa-rubberband.so");
    EXPECT_EQ(found->label, "rubberband-pitchshifter-mono");
}

// For voices 0 to 3, Rubber Band gets all six ports in the plugin's own order, with Semitones at
// index 1 and Wet-Dry Mix at index 5. The pitch scaler gets one ratio, and each expected ratio is
// 2^(semitones/12): -5 gives 0.7492, 5 gives 1.3348, -12 gives 0.5 and 7 gives 1.4983.
TEST(PipeWireFilterChainTest, VoicesSetThePluginsPorts) {
    const LadspaPitchPlugin rubberBand{"ladspa-rubberband.so", "rubberband-pitchshifter-mono", "Rubber Band"};
    const LadspaPitchPlugin pitchScale{"pitch_scale_1193.so", "pitchScale", "SWH"};
    struct Case {
        int voice;
        double semitones;
        double dryPart;  // Rubber Band's "Wet-Dry Mix" is the dry voice's share
        double ratio;
    };
    for (const Case& c :
         {Case{0, -5.0, 0.0, 0.7492}, Case{1, 5.0, 0.0, 1.3348}, Case{2, -12.0, 0.5, 0.5}, Case{3, 7.0, 0.6, 1.4983}}) {
        // VoicePitchOf returns an optional that is dereferenced here unchecked, so every voice
        // index in the table must be one it knows.
        const sound_filter::VoicePitch pitch = *sound_filter::VoicePitchOf(c.voice);
        const auto shifted = rubberBand.Controls(pitch);
        ASSERT_EQ(shifted.size(), 6U) << "every port, in the plugin's order";
        EXPECT_EQ(shifted[1].first, "Semitones");
        EXPECT_NEAR(shifted[1].second, c.semitones, 1e-9) << c.voice;
        EXPECT_EQ(shifted[5].first, "Wet-Dry Mix");
        EXPECT_NEAR(shifted[5].second, c.dryPart, 1e-9) << c.voice;
        const auto scaled = pitchScale.Controls(pitch);
        ASSERT_EQ(scaled.size(), 1U);
        EXPECT_EQ(scaled[0].first, "Pitch co-efficient");
        // The tolerance is 1e-4, not 1e-9, because the expected ratios are written rounded to four
        // decimals.
        EXPECT_NEAR(scaled[0].second, c.ratio, 1e-4) << c.voice;
    }
}

// With both runtime folders pointing at an empty folder and PIPEWIRE_REMOTE unset, the client has
// no socket to reach. The three variables are saved first and put back afterwards so later tests
// see the environment as it was.
TEST(PipeWireFilterChainTest, NoDaemonIsReportedWithTheReason) {
    sim::TemporaryFolder empty("ivra-no-pipewire");
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"}) {
        const char* value = std::getenv(name);
        // nullopt records "was unset" apart from "set to empty", so the restore can call unsetenv
        // instead of setting an empty value.
        saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    ::setenv("XDG_RUNTIME_DIR", empty.Path().c_str(), 1);
    ::setenv("PIPEWIRE_RUNTIME_DIR", empty.Path().c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");

    std::string why;
    // ConnectPipeWire signals failure with a null host and puts the text into why.
    EXPECT_EQ(ConnectPipeWire(SoundServerOptions{}, why), nullptr);
    EXPECT_EQ(why, "no PipeWire daemon is running");

    // Only EXPECT checks come before this loop, and they do not leave the test, so the restore
    // always runs.
    for (const auto& [name, value] : saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

}  // namespace
}  // namespace ivra
