// libFuzzer target: companion data as a program on the bus may send it: a
// kind (the first four bytes) and bytes of any size. Refused data says why;
// accepted data is decoded and driven through the sound frames' reduction
// and every music effect and the screen-colour effect of the keyboard.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Clock.h"
#include "models/lighting/CompanionData.h"
#include "models/lighting/KeyboardEffectEngine.h"
#include "models/lighting/KeyboardLayout.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/SoundFrameReducer.h"

namespace {

class StillClock final : public ivra::IClock {
public:
    uint64_t NowMs() override { return now_ += 16; }
    void SleepMs(uint32_t ms) override { now_ += ms; }

private:
    uint64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ivra;
    if (size < 5) return 0;
    const uint32_t kind = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    // Most inputs are taken as they are; with the low bit of the fifth byte
    // the rest is repeated to the kind's size, so the decoding and the
    // effects see many accepted frames and not only refusals.
    std::vector<uint8_t> payload(data + 5, data + size);
    const size_t wanted = light::CompanionDataSize(kind);
    if ((data[4] & 1) != 0 && wanted != 0 && !payload.empty()) {
        std::vector<uint8_t> stretched(wanted);
        for (size_t i = 0; i < wanted; ++i) stretched[i] = payload[i % payload.size()];
        payload.swap(stretched);
    }
    const std::span<const uint8_t> bytes(payload);
    const bool refused = light::CompanionDataProblem(kind, bytes.size()).has_value();
    const auto frame = light::DecodeSoundFrame(bytes);
    const auto colour = light::DecodeScreenColour(bytes);
    // What is refused is never decoded as its kind, and the reverse.
    if (refused == (kind == light::kSoundFrameKind ? frame.has_value() : colour.has_value()) &&
        (kind == light::kSoundFrameKind || kind == light::kScreenColourKind)) {
        __builtin_trap();
    }
    if (refused) return 0;

    StillClock clock;
    light::KeyboardEffectEngine engine(clock, 7);
    LightInfo record{};
    record[light::info::kSelectItem] = static_cast<uint8_t>(kind == light::kSoundFrameKind ? 29 : 30);
    record[light::info::kLight] = 4;
    std::vector<uint32_t> colours(kKeyboardPositions);
    if (colour) {
        engine.Restart(record, false);
        engine.FeedScreenColours(*colour);
        engine.Step(colours);
        return 0;
    }
    // The frame against silence and against itself, in every music mode.
    for (uint8_t mode = 0; mode <= 6; ++mode) {
        light::SoundFrameReducer reducer;
        AudioLightInfo audio{};
        audio[light::audio::kAudioMode] = mode;
        engine.SetAudioRecord(audio);
        engine.Restart(record, false);
        for (int i = 0; i < 6; ++i) {
            const light::SoundFrame input = i % 2 == 0 ? *frame : light::SoundFrame{};
            if (const auto levels = reducer.Take(input)) {
                engine.FeedAudioSpectrum(*levels);
                engine.Step(colours);
            }
        }
    }
    return 0;
}
