// A copy of what a present device holds, read the way the program reads it
// when it connects and when it reads the settings back: the information
// block, the key table and LED map (kinds with keys), the active settings
// slot and its record, the power record (kinds with a battery or charger),
// the link through a receiver, and the identity (vendor, product, version
// number). The simulator replays such a copy, so a user's device can be
// reproduced on any machine.
//
// Nothing is written to the device, and the macro memory is not read: the
// macros are the user's own content, not the device's state.
//
// A part that cannot be read is listed with the reason and the others are
// read all the same; a part that depends on one that failed (the key table
// is sized by the information block) is listed too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hid/HidBackend.h"
#include "services/KindRegistry.h"
#include "transport/DeviceTransport.h"

namespace ivra {

class IAudioPropertyBackend;

enum class SnapshotPart {
    kOpen,            // the command collection itself
    kLink,            // the receiver's link to the device
    kInfoBlock,       // command 3
    kKeyTable,        // sized by the information block
    kLedMap,          // sized by the information block
    kActiveSlot,      // data memory byte 0
    kSettingsRecord,  // the active slot's record
    kPower,           // the power record
};

// "the information block", "the LED map", ... for messages.
const char* SnapshotPartName(SnapshotPart part);

struct SnapshotFailure {
    SnapshotPart part = SnapshotPart::kOpen;
    std::string reason;
};

// Bytes of the device's data memory at an offset.
struct SnapshotData {
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
};

// The headset's sound properties as the audio backend serves them, each
// named "capture/NAME" or "playback/NAME".
struct SnapshotAudio {
    bool read = false;  // the kind has sound and a backend was asked
    std::vector<std::pair<std::string, double>> values;
    std::vector<std::string> failing;                              // served, but the read failed
    std::vector<std::pair<std::string, std::string>> unavailable;  // not served, with the reason
    std::optional<std::array<uint32_t, 3>> captureFeatures;
    std::optional<std::array<uint32_t, 3>> playbackFeatures;
};

struct DeviceSnapshot {
    // The kind's name as --kind and --simulate take it ("keyboard", "HD",
    // "keyboard-receiver" when read through the receiver).
    std::string kindName;
    uint16_t slotKind = 0;  // the command collection's kind code (a receiver's when through one)
    bool throughReceiver = false;
    HidAttributes attributes;    // of the command collection read (the receiver's when through one)
    std::optional<bool> linked;  // through a receiver: whether the device answered behind it
    std::optional<std::array<uint8_t, kInfoBlockSize>> infoBlock;
    std::optional<std::vector<uint8_t>> keyTable;
    std::optional<std::vector<uint8_t>> ledMap;
    std::vector<SnapshotData> data;  // the active slot's number at 0, then its record
    std::optional<std::array<uint8_t, kPowerStatusSize>> power;
    SnapshotAudio audio;
    std::vector<SnapshotFailure> failures;
    // Why the command collection could not be opened (then nothing was read).
    HidOpenError openError = HidOpenError::kNone;

    bool Complete() const { return failures.empty(); }
};

// What a snapshot of a kind's device reads: what its connection reads of
// the memory, its power record when it has a battery or charger, its sound
// properties when it has sound.
struct SnapshotPlan {
    KindMemoryReads memory;
    bool power = false;
    bool audio = false;
};

// The plan of a slot kind code (a receiver's code gives its device's plan);
// nullopt for a code no kind claims.
std::optional<SnapshotPlan> SnapshotPlanFor(uint16_t slotKind);

// Opens the command collection `entry` as discovery does for `slotKind`,
// reads what the kind's plan names and closes it again. `kindName` is the
// option row's name of the kind (the receiver's name is made from it).
// `audio` (may be null) reads the sound properties of kinds with sound.
DeviceSnapshot ReadDeviceSnapshot(IHidBackend& backend, const HidInterfaceEntry& entry, uint16_t slotKind,
                                  const std::string& kindName, IAudioPropertyBackend* audio = nullptr);

}  // namespace ivra
