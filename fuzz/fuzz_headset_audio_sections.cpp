// libFuzzer target: a headset profile section read as the equaliser and
// sound settings, written back and read again; the values read stay in
// their ranges and survive the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/JsonHelpers.h"
#include "models/profile/HeadsetAudioSettings.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckLevels(const ivra::EqualiserLevels& levels) {
    for (int level : levels) Check(level >= ivra::kMinBandLevel && level <= ivra::kMaxBandLevel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json::Value section = ivra::ParseJson(text);
    const ivra::HeadsetAudioSettings settings = ivra::ReadHeadsetAudio(section);
    Check(settings.custom.size() <= static_cast<size_t>(ivra::kMaxCustomEqualisers));
    Check(settings.stages.customSelected >= -1 &&
          settings.stages.customSelected < static_cast<int>(settings.custom.size()));
    for (const ivra::CustomEqualiser& entry : settings.custom) CheckLevels(entry.levels);
    for (int preset = 0; preset <= ivra::kCustomEqualiser + 1; ++preset) {
        CheckLevels(ivra::ReadPresetLevels(preset, section));
    }

    ivra::WriteHeadsetAudioStages(settings.stages, section);
    ivra::WriteCustomEqualisers(settings.custom, section);
    ivra::WritePresetLevels(settings.stages.preset, ivra::EqualiserPresetLevels(settings.stages.preset), section);
    Check(ivra::ReadHeadsetAudio(section) == settings);
    return 0;
}
