/*
 * Reads a present device's state into a DeviceSnapshot through a transport opened just for the
 * read, following the plan the kind registry gives for the slot kind code. ReadDeviceSnapshot
 * resolves the plan, opens the node and checks a receiver's link. A SnapshotReader then reads the
 * keys, the settings and the power record, in that order, writing into the snapshot it was given,
 * before the transport is closed. Sound properties are read last, through the audio backend, after
 * the close. Each failed part is appended to the failures with a reason, and later parts are still
 * attempted.
 */
#include "services/DeviceSnapshot.h"

#include <optional>
#include <utility>

#include "audio/AudioPropertyBackend.h"
#include "audio/AudioPropertyNames.h"
#include "base/KindCodes.h"
#include "services/KindRegistry.h"

namespace ivra {
namespace {

namespace prop = audio_property;

// The sound properties a headset keeps, with the channel the level ones
// are read on (the microphone's -1, the monitor's 0).
std::vector<AudioPropertyKey> AudioKeys() {
    // The channel defaults to none; only the level properties pass one, -1 for the microphone and
    // 0 for the monitor.
    const auto capture = [](const char* name, std::optional<int> channel = std::nullopt) {
        return AudioPropertyKey{AudioEndpoint::kCapture, name, channel};
    };
    const auto playback = [](std::string name) {
        return AudioPropertyKey{AudioEndpoint::kPlayback, std::move(name), std::nullopt};
    };
    // Results are appended in this key order. With the loops below there are 31 keys: 17 here, 10
    // equaliser bands and 4 room properties.
    std::vector<AudioPropertyKey> keys = {
        capture(prop::kMaxVolume),
        capture(prop::kMinVolume),
        capture(prop::kVolumeStep),
        capture(prop::kVolume, -1),
        capture(prop::kVolumeScalar, -1),
        capture(prop::kMute),
        capture(prop::kMonitorMaxVolume),
        capture(prop::kMonitorMinVolume),
        capture(prop::kMonitorVolumeStep),
        capture(prop::kMonitorVolume, 0),
        capture(prop::kMonitorVolumeScalar, 0),
        capture(prop::kMonitorMute),
        capture(prop::kVoiceChangerEnable),
        capture(prop::kVoiceChangerSelection),
        capture(prop::kMicEchoEnable),
        capture(prop::kNoiseCancelEnable),
        playback(prop::kEqualiserEnable),
    };
    for (int band = 0; band < 10; ++band) keys.push_back(playback(prop::EqualiserBand(band)));
    for (const char* name :
         {prop::kRoomEffectEnable, prop::kRoomEnvironment, prop::kRoomSize, prop::kVirtualSurround}) {
        keys.push_back(playback(name));
    }
    return keys;
}

void ReadAudio(IAudioPropertyBackend& audio, const std::string& physicalDevice, SnapshotAudio& out) {
    // read is set before any property is tried, so it is true even when every property turns out
    // unavailable.
    out.read = true;
    for (const AudioPropertyKey& key : AudioKeys()) {
        const std::string name = (key.endpoint == AudioEndpoint::kCapture ? "capture/" : "playback/") + key.name;
        // Each key ends up in exactly one list: unavailable with the backend's reason, values, or
        // failing.
        const AudioAvailability served = audio.Serves(physicalDevice, key);
        if (!served.available) {
            out.unavailable.emplace_back(name, served.reason);
            continue;
        }
        const AudioRead read = audio.Get(physicalDevice, key);
        if (read.ok) {
            out.values.emplace_back(name, read.value);
        } else {
            out.failing.push_back(name);
        }
    }
    // Features are asked for both endpoints whatever the individual keys gave.
    out.captureFeatures = audio.Features(physicalDevice, AudioEndpoint::kCapture);
    out.playbackFeatures = audio.Features(physicalDevice, AudioEndpoint::kPlayback);
}

class SnapshotReader {
public:
    SnapshotReader(DeviceTransport& transport, DeviceSnapshot& snapshot) : transport_(transport), snapshot_(snapshot) {}

    // True when `code` is success; otherwise the part is listed with why.
    bool Check(SnapshotPart part, int code) {
        if (code == result::kSuccess) return true;
        Fail(part, DescribeResult(code));
        return false;
    }
    void Fail(SnapshotPart part, std::string reason) { snapshot_.failures.push_back({part, std::move(reason)}); }

    void ReadKeys(const KindMemoryReads& plan) {
        // The key table and LED map are read in the session that reads the
        // information block, as the connection does.
        transport_.BeginSession();
        std::array<uint8_t, kInfoBlockSize> info{};
        // The block is stored only when the read succeeded; otherwise info stays all zero.
        const bool infoRead = Check(SnapshotPart::kInfoBlock, transport_.ReadInfoBlock(info.data()));
        if (infoRead) snapshot_.infoBlock = info;
        // Byte 5 of the block is taken as the key count, and both the key table and the LED map
        // are sized from it.
        const size_t keys = info[5];
        const auto sized = [&](SnapshotPart part) {
            if (!infoRead) {
                Fail(part, "its size is in the information block, which could not be read");
                return false;
            }
            // Each key takes 3 table bytes, so 100 keys need 300 bytes, and a limit of 256 would
            // refuse the read.
            if (3 * keys > plan.keyTableLimit) {
                Fail(part, "the device reports " + std::to_string(keys) + " keys, more than its key table holds");
                return false;
            }
            return true;
        };
        if (plan.keyTable && sized(SnapshotPart::kKeyTable)) {
            std::vector<uint8_t> table(3 * keys);
            transport_.SetKeyTableLength(static_cast<uint16_t>(table.size()));
            // With zero keys the empty table is stored without a read being sent.
            if (table.empty() || Check(SnapshotPart::kKeyTable, transport_.ReadKeyTable(table.data()))) {
                snapshot_.keyTable = std::move(table);
            }
        }
        if (plan.ledMap && sized(SnapshotPart::kLedMap)) {
            std::vector<uint8_t> leds(keys);
            // The length given to the transport is the key table's, 3 bytes per key, while the map
            // itself holds one byte per key.
            transport_.SetKeyTableLength(static_cast<uint16_t>(3 * keys));
            if (leds.empty() || Check(SnapshotPart::kLedMap, transport_.ReadLedMap(leds.data()))) {
                snapshot_.ledMap = std::move(leds);
            }
        }
        // The session is ended however the reads above went.
        transport_.EndSession();
    }

    void ReadSettings(const KindMemoryReads& plan) {
        uint8_t slot = 0;
        if (!Check(SnapshotPart::kActiveSlot, transport_.ReadData(&slot, 1, 0))) {
            // The record cannot be located without its slot, so the record is listed as failed
            // too.
            Fail(SnapshotPart::kSettingsRecord, "its slot could not be read");
            return;
        }
        // The slot byte is kept at offset 0 before the record is read, so it survives a failed
        // record read.
        snapshot_.data.push_back({0, {slot}});
        // Records lie at stride intervals: with a stride of 64, slot 2's record starts at offset
        // 128.
        const uint32_t offset = plan.recordStride * slot;
        std::vector<uint8_t> record(plan.recordSize);
        if (Check(SnapshotPart::kSettingsRecord, transport_.ReadData(record.data(), record.size(), offset))) {
            snapshot_.data.push_back({offset, std::move(record)});
        }
    }

    void ReadPower() {
        std::array<uint8_t, kPowerStatusSize> power{};
        if (Check(SnapshotPart::kPower, transport_.ReadPowerStatus(power.data()))) snapshot_.power = power;
    }

private:
    DeviceTransport& transport_;
    DeviceSnapshot& snapshot_;
};

}  // namespace

const char* SnapshotPartName(SnapshotPart part) {
    switch (part) {
        case SnapshotPart::kOpen: return "the command collection";
        case SnapshotPart::kLink: return "the receiver's link";
        case SnapshotPart::kInfoBlock: return "the information block";
        case SnapshotPart::kKeyTable: return "the key table";
        case SnapshotPart::kLedMap: return "the LED map";
        case SnapshotPart::kActiveSlot: return "the active settings slot";
        case SnapshotPart::kSettingsRecord: return "the settings record";
        case SnapshotPart::kPower: return "the power record";
    }
    // Reached only for a value outside the listed parts.
    return "a part";
}

std::optional<SnapshotPlan> SnapshotPlanFor(uint16_t slotKind) {
    const KindTraits* traits = FindKindByCode(slotKind);
    // A code no kind claims gives no plan.
    if (traits == nullptr) return std::nullopt;
    SnapshotPlan plan;
    plan.memory = traits->memoryReads;
    plan.power = traits->needs.power;
    plan.audio = traits->needs.audio;
    return plan;
}

DeviceSnapshot ReadDeviceSnapshot(IHidBackend& backend, const HidInterfaceEntry& entry, uint16_t slotKind,
                                  const std::string& kindName, IAudioPropertyBackend* audio) {
    DeviceSnapshot snapshot;
    snapshot.slotKind = slotKind;
    // Whether the read goes through a receiver follows from the code, and a receiver's snapshot is
    // named with a "-receiver" suffix.
    snapshot.throughReceiver = FactsOfKindCode(slotKind).isReceiver;
    snapshot.kindName = snapshot.throughReceiver ? kindName + "-receiver" : kindName;
    snapshot.attributes = entry.attributes;
    const std::optional<SnapshotPlan> plan = SnapshotPlanFor(slotKind);
    if (!plan) {
        // An unknown code is recorded as an open failure, and nothing is opened.
        snapshot.failures.push_back({SnapshotPart::kOpen, "no device kind has the code " + std::to_string(slotKind)});
        return snapshot;
    }

    DeviceTransport transport(backend);
    const KindTransportParams params = TransportParamsFor(slotKind);
    if (!transport.Open(entry.path, params)) {
        snapshot.openError = transport.LastOpenError();
        snapshot.failures.push_back({SnapshotPart::kOpen, "it could not be opened"});
        return snapshot;
    }
    const HidChannel& channel = params.receiverMode ? transport.channelB : transport.channelA;
    // The entry's version number is replaced by that of the channel commands actually run on.
    snapshot.attributes.versionNumber = channel.Attributes().versionNumber;

    SnapshotReader reader(transport, snapshot);
    if (snapshot.throughReceiver) {
        snapshot.linked = transport.QueryReceiverLink();
        // A lost link ends the read with the transport closed, and no key, settings or power parts
        // are attempted.
        if (!*snapshot.linked) {
            // Behind a lost link nothing of the device answers.
            reader.Fail(SnapshotPart::kLink, "the device behind the receiver did not answer; nothing else was read");
            transport.Close();
            return snapshot;
        }
    }
    // Parts are read in this order, each only when the plan names it.
    if (plan->memory.infoBlock) reader.ReadKeys(plan->memory);
    if (plan->memory.recordSize != 0) reader.ReadSettings(plan->memory);
    if (plan->power) reader.ReadPower();
    transport.Close();
    // Sound is read after the close and only when the plan asks for it and a backend was given;
    // otherwise audio.read stays false.
    if (plan->audio && audio != nullptr) ReadAudio(*audio, entry.physicalDevice, snapshot.audio);
    return snapshot;
}

}  // namespace ivra
