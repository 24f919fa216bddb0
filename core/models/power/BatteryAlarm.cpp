#include "models/power/BatteryAlarm.h"

namespace ivra::power {

bool IsLowBattery(int percent, bool charging, int threshold) {
    return threshold > 0 && !charging && percent < threshold;
}

bool BatteryAlarm::Evaluate(int percent, bool charging, int threshold) {
    // Only a real recharge re-arms: a charger plugged in for a moment at 12 %
    // and pulled again at 13 % is the same low battery.
    if (percent > threshold + kRearmMargin) armed_ = true;
    if (!armed_ || !IsLowBattery(percent, charging, threshold)) return false;
    armed_ = false;
    return true;
}

}  // namespace ivra::power
