// When a battery-powered device's reading is a low-battery notice: once
// when the level falls below the threshold while not charging, and not
// again until the battery has been charged above the threshold plus a
// margin. A device whose first reading is already low gets one notice (the
// alarm starts armed). Charging or full batteries are never low; a
// threshold of 0 turns the notices off.
//
// One alarm per device identity, kept for the life of the program, so a
// device that reconnects or wakes still low gets no second notice.
#pragma once

namespace ivra::power {

// The threshold's range: 0 (never notify) or 1..kMaxThreshold percent.
constexpr int kDefaultThreshold = 15;
constexpr int kMaxThreshold = 50;
// How far above the threshold a battery must charge before a new fall
// below it is told again.
constexpr int kRearmMargin = 5;

// Whether a reading counts as low: below a non-zero threshold and not charging.
bool IsLowBattery(int percent, bool charging, int threshold);

class BatteryAlarm {
public:
    // Takes one reading; true when it is the one to tell the user about.
    bool Evaluate(int percent, bool charging, int threshold);
    // False from a notice until the battery is charged above the margin.
    bool Armed() const { return armed_; }

private:
    bool armed_ = true;
};

}  // namespace ivra::power
