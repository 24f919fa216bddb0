// The simulated headset: on interface 1 the consumer event collection
// (collection 1) and the vendor command collection (collection 2), as the
// simulated mouse's cable, under the shipped headset ids 0x0C76:0x1630.
//
// Its command firmware keeps the light settings record in data memory
// (byte 0 the active slot; slot s written at 64 x s, read as 26 bytes at
// 25 x s; the host uses slot 0) and a power record (battery, charge state).
// Output reports with report id 0xFF are the LED drivers' reports (17
// bytes: id, driver address, register, 0, seven values, six zeros); the
// headset keeps the values they set, so tests can read the last full frame
// of its 13 LEDs. Its sound card (SimAudioCard) serves the audio properties
// to the simulated audio backend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "SimAudioCard.h"
#include "SimCommandDevice.h"

namespace ivra::sim {

constexpr uint16_t kHeadsetVendorId = 0x0C76;
constexpr uint16_t kHeadsetProductId = 0x1630;
constexpr uint16_t kHeadsetVersionNumber = 0x0100;
constexpr uint16_t kHeadsetCommandInterface = 1;
constexpr uint16_t kHeadsetEventCollection = 1;
constexpr uint16_t kHeadsetCommandCollection = 2;

constexpr size_t kSimHeadsetLeds = 13;
constexpr size_t kSimHeadsetLedReportSize = 17;
constexpr uint8_t kSimHeadsetLedReportId = 0xFF;

// Red, green, blue of one LED as the LED drivers last set them.
using SimHeadsetLed = std::array<uint8_t, 3>;

struct SimHeadsetLedCounters {
    uint64_t reports = 0;   // LED reports taken
    uint64_t frames = 0;    // complete frames (all twelve registers written since the last)
    uint64_t rejected = 0;  // reports with a wrong length, address or register
};

class SimHeadset final : public SimCommandDevice {
public:
    SimHeadset();

    const char* Kind() const override { return "headset"; }

    // The headset has no key table.
    void LayOutKeys(SimFirmwareMemory& /*memory*/, size_t /*keyCount*/) const override {}
    bool TakesScriptAction(SimScriptAction action) const override;

    void OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) override;
    SimAudioCard* AudioCard() override { return &audioCard_; }
    SimAudioCard& Card() { return audioCard_; }

    // The LEDs as the last complete frame left them; nullopt before one.
    std::optional<std::array<SimHeadsetLed, kSimHeadsetLeds>> LastFrame() const;
    // Every LED report taken, in order (at most the last 1200).
    std::vector<std::vector<uint8_t>> LedReports() const;
    void ClearLedReports();
    SimHeadsetLedCounters LedCounters() const;

private:
    SimAudioCard audioCard_;
    mutable std::mutex ledMutex_;
    std::array<SimHeadsetLed, kSimHeadsetLeds> leds_{};
    std::optional<std::array<SimHeadsetLed, kSimHeadsetLeds>> lastFrame_;
    unsigned writtenRegisters_ = 0;  // bit per driver address and register since the last frame
    std::vector<std::vector<uint8_t>> reports_;
    SimHeadsetLedCounters counters_;
};

// The settings record of slot 0 as shipped: effect code 2 (breathing) in
// cyan, brightness 4, medium speed, bytes 9..20 the firmware's own (0x90..0x9B).
std::vector<uint8_t> SimHeadsetFactorySettings();

// A simulated headset from its device file (empty: none): the firmware keys
// of sim/README.md plus "audio" (SimAudioCard.h). Null with `error` set when
// the file is at fault.
std::shared_ptr<SimHeadset> MakeSimHeadset(const std::string& file, std::string& error);

}  // namespace ivra::sim
