// A WAV file played as sound frames: beats in the file start ripples on the
// music light's beat mode, playback keeps to the clock, and a file that
// cannot be read says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ManualClock.h"
#include "TemporaryFolder.h"
#include "companion/SoundSources.h"
#include "companion/WavFileSoundSource.h"
#include "models/lighting/KeyboardEffectEngine.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/LightTables.h"
#include "models/lighting/SoundFrameReducer.h"

namespace ivra::companion {
namespace {

using light::FeedSourceState;
using Phase = light::FeedSourceState::Phase;
using testing::Eventually;

constexpr uint32_t kRate = 48000;
constexpr double kFirstBeatS = 0.25;
constexpr double kBeatEveryS = 0.5;
constexpr int kBeats = 4;

// Writes 16-bit mono PCM.
void WriteWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    for (float s : samples) put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Silence with a loud burst of noise (a drum hit's worth) every half
// second: 150 ms at full scale, about what the beat detector needs to count
// one hit as a beat on its own.
std::vector<float> Drums() {
    std::vector<float> samples(static_cast<size_t>((kFirstBeatS + kBeats * kBeatEveryS) * kRate), 0.0f);
    uint32_t random = 12345;
    for (int beat = 0; beat < kBeats; ++beat) {
        const size_t start = static_cast<size_t>((kFirstBeatS + beat * kBeatEveryS) * kRate);
        for (size_t n = 0; n < kRate * 15 / 100; ++n) {
            random = random * 1664525u + 1013904223u;
            samples[start + n] = static_cast<float>(static_cast<double>(random >> 8) / (1u << 23) - 1.0);
        }
    }
    return samples;
}

class WavFileSoundSourceTest : public ::testing::Test {
protected:
    void Collect(light::ISoundFrameSource& source) {
        source.Start(
            [this](const light::SoundFrame& frame) {
                std::lock_guard<std::mutex> lock(lock_);
                frames_.push_back(frame);
            },
            [this](const FeedSourceState& state) {
                std::lock_guard<std::mutex> lock(lock_);
                states_.push_back(state);
            });
    }
    size_t FrameCount() {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_.size();
    }

    sim::TemporaryFolder folder_{"ivra-wav-source"};
    std::mutex lock_;
    std::vector<light::SoundFrame> frames_;
    std::vector<FeedSourceState> states_;
};

TEST_F(WavFileSoundSourceTest, DrumsStartARippleAtKey51OnEachBeatAndNoneInTheSilence) {
    const auto path = folder_.Path() / "drums.wav";
    WriteWav(path, Drums());
    WavFileSoundSource source(path, DefaultSystemClock(), WavFileSoundSource::Pace::kAsFastAsPossible);
    Collect(source);
    ASSERT_TRUE(Eventually([&] { return source.State().phase == Phase::kStopped; }));
    EXPECT_EQ(source.State().detail, "end of " + path.string());

    sim::ManualClock clock;
    light::KeyboardEffectEngine engine(clock, 1);
    AudioLightInfo audio{};
    audio[light::audio::kAudioMode] = 2;
    audio[light::audio::kFgColorG] = 255;
    engine.SetAudioRecord(audio);
    LightInfo record{};
    record[light::info::kSelectItem] = light::kMusicEffect;
    record[light::info::kLight] = 4;
    engine.Restart(record, false);
    std::vector<uint32_t> colours(kKeyboardPositions);
    const uint32_t rippleStart = light::PackLed({0, 255, 0}, 174);

    // Each band set goes to the engine, followed by one step; a ripple that
    // starts lights key 51 fully, dimmed by the first step.
    light::SoundFrameReducer reducer;
    std::vector<double> ripplesAtS;
    std::lock_guard<std::mutex> lock(lock_);
    for (size_t f = 0; f < frames_.size(); ++f) {
        const auto levels = reducer.Take(frames_[f]);
        if (!levels) continue;
        engine.FeedAudioSpectrum(*levels);
        engine.Step(colours);
        // The frame's window ends one hop per frame into the sound.
        if (colours[51] == rippleStart) ripplesAtS.push_back(static_cast<double>((f + 1) * 512) / kRate);
    }
    ASSERT_EQ(ripplesAtS.size(), static_cast<size_t>(kBeats)) << ::testing::PrintToString(ripplesAtS);
    for (int beat = 0; beat < kBeats; ++beat) {
        const double beatS = kFirstBeatS + beat * kBeatEveryS;
        EXPECT_GE(ripplesAtS[static_cast<size_t>(beat)], beatS) << beat;
        EXPECT_LE(ripplesAtS[static_cast<size_t>(beat)], beatS + 0.25) << beat;
    }
}

TEST_F(WavFileSoundSourceTest, PlaysAtThePaceOfItsClockAndStopsWhenAsked) {
    const auto path = folder_.Path() / "silence.wav";
    WriteWav(path, std::vector<float>(kRate * 10, 0.0f));
    sim::ManualClock clock(1000);
    WavFileSoundSource source(path, clock);
    Collect(source);
    ASSERT_TRUE(Eventually([&] { return source.State().phase == Phase::kRunning; }));
    EXPECT_EQ(FrameCount(), 0u);
    // 100 ms of sound is 9 whole chunks of 512 samples: 9 frames.
    clock.Advance(100);
    ASSERT_TRUE(Eventually([&] { return FrameCount() == 9; }));
    source.Stop();
    const size_t stoppedAt = FrameCount();
    clock.Advance(10000);
    EXPECT_EQ(FrameCount(), stoppedAt);
    EXPECT_EQ(source.State(), (FeedSourceState{Phase::kStopped, "stopped"}));
}

TEST_F(WavFileSoundSourceTest, AnUnreadableFileSaysWhyAndIsNotTriedAgain) {
    const auto path = folder_.Path() / "notes.txt";
    std::ofstream(path) << "These are notes about a song, not the song itself.";
    auto source = MakeSoundSource(path.string());
    Collect(*source);
    ASSERT_TRUE(Eventually([&] { return source->State().phase == Phase::kUnavailable; }));
    const std::string detail = source->State().detail;
    EXPECT_NE(detail.find("notes.txt"), std::string::npos) << detail;
    EXPECT_NE(detail.find("not a RIFF/WAVE"), std::string::npos) << detail;
    EXPECT_NE(detail.find("not tried again"), std::string::npos) << detail;
    source->Stop();
    EXPECT_EQ(FrameCount(), 0u);
}

}  // namespace
}  // namespace ivra::companion
