/*
 * Turns a buffer of packed colours into the headset's LED output reports and decides when to send
 * them. HeadsetLedValuesOf scales the first 13 entries by their brightness into a flat
 * red-green-blue array. HeadsetLedReports lays that array out as twelve fixed-size reports.
 * HeadsetLedReporter::Offer chains both and compares the values with the last ones it sent before
 * pushing each report through its send callback. The remembered values and send time are the
 * reporter's only state; a refused send clears the values, so the next offer counts as a change.
 */
#include "drivers/headset/HeadsetLedReports.h"

#include <algorithm>

#include "models/lighting/LightTables.h"

namespace ivra {

namespace {

constexpr std::array<uint8_t, 2> kDriverAddresses = {0x22, 0x44};
constexpr size_t kFirstHalfLeds = 7;  // LEDs 0..6 on the first register of a colour
constexpr uint8_t kFirstRegister = 0xAA;
// LED values start at byte 4. Bytes 0..2 get the id, address and register, and byte 3 keeps the
// zero of the zero-initialised frame.
constexpr size_t kValuesAt = 4;

uint8_t Capped(uint8_t component, uint8_t brightness) {
    // Anything the brightness scaling yields above kHeadsetLedCap comes out as 247.
    return std::min(light::Scale(component, brightness), kHeadsetLedCap);
}

}  // namespace

HeadsetLedValues HeadsetLedValuesOf(const std::vector<uint32_t>& colours) {
    HeadsetLedValues values{};
    // Values start zeroed, so an LED with no colour entry stays dark, and entries past the
    // thirteenth are ignored.
    for (size_t led = 0; led < kHeadsetLeds && led < colours.size(); ++led) {
        const light::Rgb colour = light::LedColour(colours[led]);
        const uint8_t brightness = light::LedBrightness(colours[led]);
        values[3 * led] = Capped(colour.red, brightness);
        values[3 * led + 1] = Capped(colour.green, brightness);
        values[3 * led + 2] = Capped(colour.blue, brightness);
    }
    return values;
}

HeadsetLedFrame HeadsetLedReports(const HeadsetLedValues& values) {
    HeadsetLedFrame frame{};
    size_t next = 0;
    for (const uint8_t address : kDriverAddresses) {
        // Registers 0xAA..0xAC: red, green, blue of LEDs 0..6; 0xAD..0xAF the
        // same of LEDs 7..12.
        for (size_t half = 0; half < 2; ++half) {
            for (size_t component = 0; component < 3; ++component) {
                HeadsetLedReport& report = frame[next++];
                report[0] = kHeadsetLedReportId;
                report[1] = address;
                // For example, half 1 and component 2 give 0xAA + 3 + 2 = 0xAF, the blue register
                // of LEDs 7..12.
                report[2] = static_cast<uint8_t>(kFirstRegister + 3 * half + component);
                const size_t first = half == 0 ? 0 : kFirstHalfLeds;
                const size_t last = half == 0 ? kFirstHalfLeds : kHeadsetLeds;
                for (size_t led = first; led < last; ++led) {
                    report[kValuesAt + led - first] = values[3 * led + component];
                }
                // The second register's last byte repeats LED 6.
                if (half == 1) report[kValuesAt + 6] = values[3 * (kFirstHalfLeds - 1) + component];
            }
        }
    }
    return frame;
}

void HeadsetLedReporter::Offer(const std::vector<uint32_t>& colours, uint64_t nowMs) {
    const HeadsetLedValues values = HeadsetLedValuesOf(colours);
    const bool changed = !lastSent_ || *lastSent_ != values;
    // Example: with the last send at 1000 ms, an unchanged offer at 1400 only counts as unchanged,
    // while one at 1500 resends the frame.
    const bool keepAlive = !changed && nowMs >= lastSendMs_ + kKeepAliveMs;
    if (!changed && !keepAlive) {
        ++counters_.unchanged;
        return;
    }
    for (const HeadsetLedReport& report : HeadsetLedReports(values)) {
        if (!send_(report.data(), report.size())) {
            ++counters_.failed;
            // Reports before the refused one already went out. Clearing lastSent_ makes the next
            // offer a change, and KeepAliveDueMs gives nullopt until a frame gets through.
            lastSent_.reset();
            return;
        }
    }
    ++counters_.framesSent;
    if (keepAlive) ++counters_.keptAlive;
    lastSent_ = values;
    lastSendMs_ = nowMs;
}

std::optional<uint64_t> HeadsetLedReporter::KeepAliveDueMs() const {
    if (!lastSent_) return std::nullopt;
    return lastSendMs_ + kKeepAliveMs;
}

void HeadsetLedReporter::Forget() {
    lastSent_.reset();
}

}  // namespace ivra
