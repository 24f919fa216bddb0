// Watches the battery of every battery-powered device (the description
// says batteryPowered, or its power part reports a battery) through the
// power records the devices already read (at the connection and on the
// power timer; nothing is read for it). It keeps the level list the front
// ends show (the tray, D-Bus) and decides when to tell the user that a
// battery is low, with one BatteryAlarm per device identity.
//
// A device's identity is its kind name and its catalogue option row: the
// program has one device object per row, whatever port or receiver it comes
// through, and the devices report no serial number. The alarms live as long
// as this object (the program), so a device that goes and comes back, or
// wakes, still low is not told about again.
//
// The threshold is read from the data root's battery.json at every
// reading, so a change made by ivractl takes effect at the next reading.
//
// Thread-safe: readings may come from any thread. The presenter is called
// on the thread of the reading (or of the call that changed the list),
// outside the watch's lock.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "models/power/BatteryAlarm.h"
#include "services/DeviceDiscoveryObserver.h"

namespace ivra {

struct BatteryLevel {
    std::string kindName;     // "mouse", "HD", "keyboard"
    std::string nameTextKey;  // the language text naming the kind ("ms_device_name_text")
    int optionRow = -1;       // with the kind name, the device's identity
    int percent = 0;
    ChargeState charge = ChargeState::kUnknown;
    bool charging = false;  // charging, or full on the charger
    bool low = false;       // below the threshold and not charging

    bool operator==(const BatteryLevel&) const = default;
};

// What the front end tells the user when a battery falls below the threshold.
struct BatteryNotice {
    std::string kindName;
    std::string nameTextKey;
    int optionRow = -1;
    int percent = 0;
    int threshold = 0;
};

class IBatteryPresenter {
public:
    virtual ~IBatteryPresenter() = default;
    // A battery fell below the threshold (once per crossing).
    virtual void OnLowBattery(const BatteryNotice& notice) = 0;
    // The present devices' levels, in option-row order, whenever a level, a
    // charging state, a low mark, the threshold or the set of devices changed.
    virtual void OnBatteryLevels(const std::vector<BatteryLevel>& levels, int threshold) = 0;
};

class BatteryWatch final : public IDeviceDiscoveryObserver {
public:
    BatteryWatch(std::filesystem::path dataRoot, IBatteryPresenter& presenter);

    // A power record read by a device; ignored for devices without a battery.
    void OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) override;
    // A device's entry withdrawn: it leaves the list (its alarm stays).
    void OnEntryChanged(const DeviceScheduler& entry, bool shown, bool selected) override;
    // Reads the threshold again and marks the present levels with it (the
    // user changed it in this program); no notice is given until the next
    // reading.
    void ReloadThreshold();

    std::vector<BatteryLevel> Levels() const;
    int Threshold() const;

    // Whether the device's power is watched here.
    static bool HasBattery(const KestrelUSBDevice& device);

private:
    using Identity = std::pair<std::string, int>;
    // The threshold stored now (the default when the file is unusable, with
    // one debug line per new reason).
    int ReadThresholdLocked();
    std::vector<BatteryLevel> LevelsLocked() const;
    // Marks every present level low or not by `threshold`.
    void MarkLowLocked(int threshold);

    const std::filesystem::path dataRoot_;
    IBatteryPresenter& presenter_;
    mutable std::mutex mutex_;
    int threshold_ = power::kDefaultThreshold;
    std::string lastThresholdError_;
    std::map<Identity, power::BatteryAlarm> alarms_;
    std::map<Identity, BatteryLevel> levels_;
};

}  // namespace ivra
