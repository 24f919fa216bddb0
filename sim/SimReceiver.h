// A simulated 2.4 GHz receiver: a USB device of its own (its own product
// id) with the interfaces of the wireless device behind it. While the link
// is up it forwards command frames to the device's firmware and returns the
// answers, and passes on the reports the device sends; while it is down
// both are lost. It answers the 0xAA link query itself from its scriptable
// link state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "SimCommandFirmware.h"
#include "SimDevice.h"
#include "SimWirelessDevice.h"

namespace ivra::sim {

// The keyboard's receiver's product id.
constexpr uint16_t kReceiverProductId = 0x506B;

class SimReceiver final : public SimDevice {
public:
    // `device` must not be null; the receiver becomes its relay.
    explicit SimReceiver(std::shared_ptr<SimWirelessDevice> device, uint16_t productId = kReceiverProductId);
    ~SimReceiver() override;

    // "<device kind>-receiver", e.g. "keyboard-receiver".
    const char* Kind() const override { return kind_.c_str(); }

    SimWirelessDevice& Wireless() const { return *device_; }

    void SetLinked(bool linked);
    bool Linked() const { return linked_.load(); }
    // Sends a consumer event (and its release) on the receiver's command
    // interface.
    bool EmitEvent(uint16_t code);
    uint64_t ForwardedFrames() const { return forwarded_.load(); }
    // Link queries the receiver answered itself.
    uint64_t LinkQueries() const { return linkFirmware_.Counters().framesReceived; }

    void OnOutputReport(uint16_t interfaceNumber, const uint8_t* data, size_t length) override;

private:
    // The receiver as the device's relay sees it: cleared when the receiver
    // goes, so a report the device sends then is lost instead of reaching a
    // destroyed receiver.
    struct RelayTarget {
        std::mutex mutex;
        SimReceiver* receiver = nullptr;
    };
    bool PassOn(uint16_t interfaceNumber, const uint8_t* data, size_t length);

    const std::shared_ptr<SimWirelessDevice> device_;
    const std::string kind_;
    const std::shared_ptr<RelayTarget> relayTarget_;
    SimCommandFirmware linkFirmware_;  // answers the link query
    std::atomic<bool> linked_{true};
    std::atomic<uint64_t> forwarded_{0};
};

}  // namespace ivra::sim
