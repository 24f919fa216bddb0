/*
 * Builds the simulated headset on the command device and tracks its LEDs. Reports carrying the LED
 * report id are checked, logged and folded into a per-LED colour array, while every other report
 * goes to the command device. A mask of the twelve driver registers written since the last frame
 * decides when that array is copied out as a complete frame. ledMutex_ guards the array, mask, log
 * and counters, and the accessors read them under it.
 */
#include "SimHeadset.h"

#include <algorithm>

#include "SimDeviceFile.h"
#include "SimReportDescriptors.h"

namespace ivra::sim {

namespace {

constexpr size_t kLogLimit = 1200;
constexpr std::array<uint8_t, 2> kDriverAddresses = {0x22, 0x44};
constexpr uint8_t kFirstRegister = 0xAA;
constexpr size_t kRegisters = 6;
constexpr size_t kFirstHalfLeds = 7;
constexpr size_t kValuesAt = 4;
// Two addresses times six registers gives twelve bits, so the full mask is 0xFFF.
constexpr unsigned kAllRegisters = (1U << (kDriverAddresses.size() * kRegisters)) - 1;

constexpr size_t kSettingsBytes = 21;
constexpr uint8_t kFactoryEffectCode = 2;
constexpr uint8_t kFactoryBrightness = 4;
constexpr uint8_t kFactorySlowness = 2;
constexpr uint8_t kFirmwareBytesFrom = 0x90;

// The factory record is placed at the start of data memory, so byte 0, the active slot, is 0.
SimFirmwareMemory FactoryMemory() {
    SimFirmwareMemory memory;
    const std::vector<uint8_t> record = SimHeadsetFactorySettings();
    std::copy(record.begin(), record.end(), memory.data.begin());
    memory.power = {80, 0, 0, 0, 0, 0};
    return memory;
}

}  // namespace

std::vector<uint8_t> SimHeadsetFactorySettings() {
    std::vector<uint8_t> record(kSettingsBytes, 0);
    record[1] = kFactoryEffectCode;
    record[2] = kFactoryBrightness;
    record[3] = kFactorySlowness;
    record[5] = 0;
    record[6] = 0x00;
    record[7] = 0xFF;
    record[8] = 0xFF;
    // Byte 9 gets 0x90 and byte 20 gets 0x90 + 11 = 0x9B.
    for (size_t b = 9; b < kSettingsBytes; ++b) record[b] = static_cast<uint8_t>(kFirmwareBytesFrom + b - 9);
    return record;
}

SimHeadset::SimHeadset()
    : SimCommandDevice(HidAttributes{kHeadsetVendorId, kHeadsetProductId, kHeadsetVersionNumber},
                       {SimInterface{kHeadsetCommandInterface, MouseInterface1Descriptor()}},
                       kHeadsetCommandInterface) {
    Firmware().SetMemory(FactoryMemory());
}

bool SimHeadset::TakesScriptAction(SimScriptAction action) const {
    return action != SimScriptAction::kKeyPress && action != SimScriptAction::kKeyRelease &&
           action != SimScriptAction::kDpiStage && action != SimScriptAction::kLinkDown &&
           action != SimScriptAction::kLinkUp;
}

void SimHeadset::OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    // Empty reports and other report ids are left to the command device and are not counted here.
    if (length == 0 || data[0] != kSimHeadsetLedReportId) {
        SimCommandDevice::OnOutputReport(interfaceNumber, data, length);
        return;
    }
    std::lock_guard lock(ledMutex_);
    // This is counted before validation, so it includes rejected reports.
    ++counters_.reports;
    const auto address = std::find(kDriverAddresses.begin(), kDriverAddresses.end(), length > 1 ? data[1] : 0);
    // Address and register are read before the length check, hence the guards. A register below
    // 0xAA goes negative and wraps when cast to unsigned, so reg >= kRegisters rejects both ends.
    // For example, 0xAD gives reg 3.
    const unsigned reg = length > 2 ? static_cast<unsigned>(data[2] - kFirstRegister) : kRegisters;
    if (interfaceNumber != kHeadsetCommandInterface || length != kSimHeadsetLedReportSize ||
        address == kDriverAddresses.end() || reg >= kRegisters) {
        ++counters_.rejected;
        return;
    }
    // The oldest report is dropped first, so the log keeps the 1200 newest accepted reports.
    if (reports_.size() >= kLogLimit) reports_.erase(reports_.begin());
    reports_.emplace_back(data, data + length);
    // Registers 0..2: red, green, blue of LEDs 0..6; 3..5: of LEDs 7..12.
    const size_t component = reg % 3;
    const size_t first = reg < 3 ? 0 : kFirstHalfLeds;
    const size_t last = reg < 3 ? kFirstHalfLeds : kSimHeadsetLeds;
    // For example, reg 3 gives component 0 for LEDs 7..12 from bytes 4..9, and reg 0 writes
    // component 0 of LEDs 0..6 from bytes 4..10.
    for (size_t led = first; led < last; ++led) leds_[led][component] = data[kValuesAt + led - first];
    // The address picks the half of the mask: address 0x44 with reg 3 sets bit 1 x 6 + 3 = 9.
    // Writing a register again just sets its bit again.
    writtenRegisters_ |= 1U << ((address - kDriverAddresses.begin()) * kRegisters + reg);
    // Only when all twelve bits are set is the array snapshotted and the mask restarted.
    if (writtenRegisters_ == kAllRegisters) {
        writtenRegisters_ = 0;
        lastFrame_ = leds_;
        ++counters_.frames;
    }
}

std::optional<std::array<SimHeadsetLed, kSimHeadsetLeds>> SimHeadset::LastFrame() const {
    std::lock_guard lock(ledMutex_);
    return lastFrame_;
}

std::vector<std::vector<uint8_t>> SimHeadset::LedReports() const {
    std::lock_guard lock(ledMutex_);
    return reports_;
}

void SimHeadset::ClearLedReports() {
    std::lock_guard lock(ledMutex_);
    reports_.clear();
}

SimHeadsetLedCounters SimHeadset::LedCounters() const {
    std::lock_guard lock(ledMutex_);
    return counters_;
}

std::shared_ptr<SimHeadset> MakeSimHeadset(const std::string& file, std::string& error) {
    auto headset = std::make_shared<SimHeadset>();
    // An empty file name gives the factory headset unchanged.
    if (file.empty()) return headset;
    Json::Value root;
    if (!ReadSimDeviceDocument(file, root, error)) return nullptr;
    if (root.isObject() && root.isMember("audio")) {
        // A copy: the firmware keys are checked first, so a fault there
        // leaves the card as it was.
        const Json::Value audio = root["audio"];
        // The key is removed so ApplySimDeviceJson is handed only the firmware keys.
        root.removeMember("audio");
        if (!ApplySimDeviceJson(root, *headset, headset->Firmware(), error)) {
            error = file + ": " + error;
            return nullptr;
        }
        if (!headset->Card().Load(audio, error)) {
            error = file + ": audio: " + error;
            return nullptr;
        }
        return headset;
    }
    if (!ApplySimDeviceJson(root, *headset, headset->Firmware(), error)) {
        error = file + ": " + error;
        return nullptr;
    }
    return headset;
}

}  // namespace ivra::sim
