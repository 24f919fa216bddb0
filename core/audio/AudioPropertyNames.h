// The headset's sound properties by the names its audio chip gives them.
#pragma once

#include <string>

namespace ivra::audio_property {

// Capture endpoint: the microphone.
inline constexpr const char* kMaxVolume = "GetMaxVol";
inline constexpr const char* kMinVolume = "GetMinVol";
inline constexpr const char* kVolumeStep = "GetVolStep";
inline constexpr const char* kVolume = "VolumeControl";              // dB, channel -1
inline constexpr const char* kVolumeScalar = "VolumeScalarControl";  // 0..1, channel -1
inline constexpr const char* kMute = "MuteControl";                  // 1 = muted
// Capture endpoint: the microphone's monitor (sidetone).
inline constexpr const char* kMonitorMaxVolume = "GetAAMaxVol";
inline constexpr const char* kMonitorMinVolume = "GetAAMinVol";
inline constexpr const char* kMonitorVolumeStep = "GetAAVolStep";
inline constexpr const char* kMonitorVolume = "AAVolumeControl";              // channel 0 or 1
inline constexpr const char* kMonitorVolumeScalar = "AAVolumeScalarControl";  // 0..1, channel 0
inline constexpr const char* kMonitorMute = "AAMuteControl";
// Capture endpoint: voice effects.
inline constexpr const char* kVoiceChangerEnable = "Enable_MAGICVOICE";
inline constexpr const char* kVoiceChangerSelection = "MagicVoice_Selection";  // 0..3
inline constexpr const char* kMicEchoEnable = "Enable_MICECHO";
inline constexpr const char* kNoiseCancelEnable = "Enable_ENC_LFX";
// Playback endpoint: the equaliser, room effect and surround.
inline constexpr const char* kEqualiserEnable = "Enable_EQ_GFX";
inline constexpr const char* kRoomEffectEnable = "Enable_RFX_GFX";
inline constexpr const char* kRoomEnvironment = "RFX_ENVIRONMENT";
inline constexpr const char* kRoomSize = "RFX_ROOMSIZE";
inline constexpr const char* kVirtualSurround = "VirtualSurroundEffectControl";

// "EQ_Slider1".."EQ_Slider10" for bands 0..9.
inline std::string EqualiserBand(int band) {
    return "EQ_Slider" + std::to_string(band + 1);
}

}  // namespace ivra::audio_property
