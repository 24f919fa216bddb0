// The kind codes of the supported devices, as the catalogue, the profile
// files and the selector icons use them, and what each code says on its own:
// the cable kind it stands for, whether it is reached through a receiver, its
// name in messages and how a command transport talks to it.
#pragma once

#include <cstdint>

namespace ivra {

namespace kind {
constexpr uint16_t kKeyboard = 1;
constexpr uint16_t kMouse = 2;
constexpr uint16_t kMousePad = 3;
constexpr uint16_t kHeadsetIcon = 4;  // selector icon only
constexpr uint16_t kHub = 5;          // selector icon only
constexpr uint16_t kMouseReceiver = 6;
constexpr uint16_t kHeadset = 7;
constexpr uint16_t kKeyboardReceiver = 9;
}  // namespace kind

struct KindCodeFacts {
    uint16_t code = 0;
    uint16_t cableCode = 0;  // the same device by cable (itself for a cable kind)
    bool isReceiver = false;
    const char* displayName = "unknown";
    // The command transport: the receiver's channel or the cable's, payload
    // bytes per paged chunk, and the answer time-out.
    bool receiverMode = false;
    uint8_t chunkSize = 24;
    int timeoutMs = 1000;
};

// Every code with a meaning, in code order.
inline constexpr KindCodeFacts kKindCodeFacts[] = {
    {kind::kKeyboard, kind::kKeyboard, false, "keyboard", false, 56, 1000},
    {kind::kMouse, kind::kMouse, false, "mouse", false, 56, 1000},
    {kind::kMousePad, kind::kMousePad, false, "mouse pad", false, 24, 1000},
    {kind::kHeadsetIcon, kind::kHeadsetIcon, false, "headset icon", false, 24, 1000},
    {kind::kHub, kind::kHub, false, "hub", false, 24, 1000},
    {kind::kMouseReceiver, kind::kMouse, true, "mouse (receiver)", true, 24, 5000},
    {kind::kHeadset, kind::kHeadset, false, "headset", false, 24, 1000},
    {kind::kKeyboardReceiver, kind::kKeyboard, true, "keyboard (receiver)", true, 24, 5000},
};

// The facts of a code; a code without a meaning is its own cable kind,
// "unknown", on the cable with 24-byte chunks and 1000 ms time-outs.
constexpr KindCodeFacts FactsOfKindCode(uint16_t code) {
    for (const KindCodeFacts& facts : kKindCodeFacts) {
        if (facts.code == code) return facts;
    }
    KindCodeFacts unknown;
    unknown.code = code;
    unknown.cableCode = code;
    return unknown;
}

}  // namespace ivra
