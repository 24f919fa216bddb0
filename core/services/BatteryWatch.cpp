/*
 * Turns the power readings devices already make into a per-device battery list and low-battery
 * notices, all under one mutex. Each reading rereads the threshold, rebuilds that device's
 * BatteryLevel and lets its BatteryAlarm decide on a notice. When the threshold has moved, every
 * level is marked again. The presenter is called only after the lock is released.
 */
#include "services/BatteryWatch.h"

#include "base/DebugOutput.h"
#include "drivers/KestrelUSBDevice.h"
#include "models/power/BatteryThresholdFile.h"
#include "services/DeviceScheduler.h"
#include "services/KindRegistry.h"

namespace ivra {
namespace {

bool Charging(ChargeState charge) {
    // A full battery counts as charging, so a device sitting on its charger is never marked low.
    return charge == ChargeState::kCharging || charge == ChargeState::kFull;
}

// The language text that names a kind in the selector strip.
std::string NameTextKey(const std::string& kindName) {
    const KindTraits* traits = FindKindByName(kindName);
    // Only the first icon's name text is used; an unknown kind falls back to a generic key.
    return traits != nullptr ? std::string(traits->icons[0].nameText) : std::string("unknow_device_name_text");
}

}  // namespace

BatteryWatch::BatteryWatch(std::filesystem::path dataRoot, IBatteryPresenter& presenter)
    : dataRoot_(std::move(dataRoot)), presenter_(presenter) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stored threshold is read at construction, so Threshold() is right before the first
    // reading.
    ReadThresholdLocked();
}

bool BatteryWatch::HasBattery(const KestrelUSBDevice& device) {
    return device.Description().batteryPowered || device.Capabilities().power.battery;
}

int BatteryWatch::ReadThresholdLocked() {
    const power::ThresholdRead read = power::ReadThreshold(dataRoot_);
    // A reason is logged only when it differs from the last one, so a broken file logs once. A
    // good read stores an empty error, so the same fault logs again later.
    if (!read.error.empty() && read.error != lastThresholdError_) {
        DebugLine("battery: " + read.error + "; the default threshold " + std::to_string(read.threshold) +
                  " % is used");
    }
    lastThresholdError_ = read.error;
    threshold_ = read.threshold;
    return threshold_;
}

void BatteryWatch::MarkLowLocked(int threshold) {
    for (auto& entry : levels_) {
        BatteryLevel& level = entry.second;
        level.low = power::IsLowBattery(level.percent, level.charging, threshold);
    }
}

std::vector<BatteryLevel> BatteryWatch::LevelsLocked() const {
    std::vector<BatteryLevel> levels;
    levels.reserve(levels_.size());
    for (const auto& [identity, level] : levels_) levels.push_back(level);
    // The copy is sorted by option row because the map orders by kind name first.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const BatteryLevel& a, const BatteryLevel& b) { return a.optionRow < b.optionRow; });
    return levels;
}

void BatteryWatch::OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) {
    if (!status.known || !HasBattery(device)) return;
    const Identity identity{device.Description().kindName, device.Description().optionRow};
    std::optional<BatteryNotice> notice;
    std::optional<std::vector<BatteryLevel>> changed;
    int threshold = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int before = threshold_;
        threshold = ReadThresholdLocked();
        BatteryLevel level;
        level.kindName = identity.first;
        level.optionRow = identity.second;
        level.nameTextKey = NameTextKey(level.kindName);
        level.percent = status.batteryPercent;
        level.charge = status.charge;
        level.charging = Charging(status.charge);
        level.low = power::IsLowBattery(level.percent, level.charging, threshold);
        // operator[] creates the device's alarm on its first reading. The alarm keeps its state
        // across readings and says whether this reading is a new crossing.
        if (alarms_[identity].Evaluate(level.percent, level.charging, threshold)) {
            notice = BatteryNotice{level.kindName, level.nameTextKey, level.optionRow, level.percent, threshold};
        }
        // A threshold that moved changes other devices' low marks too, so the whole list is marked
        // again and reported.
        bool listChanged = before != threshold;
        if (listChanged) MarkLowLocked(threshold);
        const auto found = levels_.find(identity);
        // A level equal to the stored one leaves the list unreported, so repeated identical
        // readings cause no presenter call.
        if (found == levels_.end() || !(found->second == level)) {
            levels_[identity] = level;
            listChanged = true;
        }
        if (listChanged) changed = LevelsLocked();
    }
    if (changed) presenter_.OnBatteryLevels(*changed, threshold);
    if (notice) presenter_.OnLowBattery(*notice);
}

void BatteryWatch::OnEntryChanged(const DeviceScheduler& entry, bool shown, bool /*selected*/) {
    if (shown) return;
    const DeviceDescription& description = entry.Device().Description();
    std::vector<BatteryLevel> levels;
    int threshold = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Withdrawing a device that was never listed reports nothing. The alarm map is untouched,
        // so a device that comes back still low gives no second notice.
        if (levels_.erase({description.kindName, description.optionRow}) == 0) return;
        levels = LevelsLocked();
        threshold = threshold_;
    }
    presenter_.OnBatteryLevels(levels, threshold);
}

void BatteryWatch::ReloadThreshold() {
    std::vector<BatteryLevel> levels;
    int threshold = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int before = threshold_;
        threshold = ReadThresholdLocked();
        // An unchanged threshold returns without calling the presenter.
        if (threshold == before) return;
        MarkLowLocked(threshold);
        levels = LevelsLocked();
    }
    presenter_.OnBatteryLevels(levels, threshold);
}

std::vector<BatteryLevel> BatteryWatch::Levels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LevelsLocked();
}

int BatteryWatch::Threshold() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threshold_;
}

}  // namespace ivra
