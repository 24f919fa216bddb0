// The headset's LED colours as the output reports its LED drivers take:
// one 17-byte report per driver address (0x22, 0x44) and colour register,
// twelve per frame.
//
//   byte 0   0xFF
//   1        driver address 0x22 or 0x44
//   2        register: 0xAA/0xAB/0xAC red/green/blue of LEDs 0..6,
//                      0xAD/0xAE/0xAF red/green/blue of LEDs 7..12
//   3        0
//   4..10    LEDs 0..6; for the second register LEDs 7..12 in 4..9 and the
//            value of LED 6 again in 10
//   11..16   0
//
// A value is the colour component times the entry's brightness / 256,
// capped at 247. Only LEDs 0..12 exist: colour buffer entries past them are
// not sent, missing ones are sent dark. Both driver addresses get the same
// registers.
//
// HeadsetLedReporter sends a frame only when its values changed, and the
// last frame again as a keep-alive once kKeepAliveMs went by without a send.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ivra {

constexpr size_t kHeadsetLeds = 13;
constexpr size_t kHeadsetLedReportSize = 17;
constexpr size_t kHeadsetLedReportsPerFrame = 12;
constexpr uint8_t kHeadsetLedReportId = 0xFF;
constexpr uint8_t kHeadsetLedCap = 247;

using HeadsetLedReport = std::array<uint8_t, kHeadsetLedReportSize>;
using HeadsetLedFrame = std::array<HeadsetLedReport, kHeadsetLedReportsPerFrame>;

// The value each LED shows (red, green, blue of LEDs 0..12).
using HeadsetLedValues = std::array<uint8_t, 3 * kHeadsetLeds>;

HeadsetLedValues HeadsetLedValuesOf(const std::vector<uint32_t>& colours);
HeadsetLedFrame HeadsetLedReports(const HeadsetLedValues& values);

class HeadsetLedReporter {
public:
    static constexpr uint64_t kKeepAliveMs = 500;

    struct Counters {
        uint64_t framesSent = 0;  // whole frames that went out (keep-alives included)
        uint64_t keptAlive = 0;   // of them, repeats of an unchanged frame
        uint64_t unchanged = 0;   // offers not sent because nothing changed
        uint64_t failed = 0;      // frames a report of which was refused
    };

    // `send` hands one report to the device; false when it was refused.
    explicit HeadsetLedReporter(std::function<bool(const uint8_t*, size_t)> send) : send_(std::move(send)) {}

    // Sends the frame of `colours` when it differs from the last one sent
    // or the keep-alive is due at `nowMs`. A frame a report of which failed
    // counts as not sent, so the next offer sends it again.
    void Offer(const std::vector<uint32_t>& colours, uint64_t nowMs);
    // When the keep-alive falls due; nullopt before the first frame went out.
    std::optional<uint64_t> KeepAliveDueMs() const;
    // The next frame is sent whatever it holds (the device came back).
    void Forget();
    Counters Stats() const { return counters_; }

private:
    std::function<bool(const uint8_t*, size_t)> send_;
    std::optional<HeadsetLedValues> lastSent_;
    uint64_t lastSendMs_ = 0;
    Counters counters_;
};

}  // namespace ivra
