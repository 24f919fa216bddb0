// The low-battery threshold the user chose, kept in "battery.json" in the
// per-user data root: {"lowBatteryThreshold": N}, N 0 (never notify) or
// 1..50 percent. The window and ivractl both read and change it; a change
// is a read-modify-write under the data root's folder lock with an atomic
// write, and keeps any other member of the file. Readers take it again at
// every battery reading, so a change by one program reaches the other
// without a restart.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "models/profile/FolderLock.h"

namespace ivra::power {

constexpr const char* kThresholdFileName = "battery.json";
constexpr const char* kThresholdMember = "lowBatteryThreshold";

// Whether `percent` may be stored: 0 or 1..kMaxThreshold.
bool ValidThreshold(long percent);

struct ThresholdRead {
    int threshold = 0;  // the stored value, or the default
    bool stored = false;
    std::string error;  // why a present file was not used (the default is then given)
};

// The threshold stored under `dataRoot`; the default when there is no file,
// and the default with the reason when the file or its value is unusable.
ThresholdRead ReadThreshold(const std::filesystem::path& dataRoot);

struct ThresholdWrite {
    bool ok = false;
    std::string error;  // what failed and why
};

// Stores `percent` (checked) under `dataRoot`, which is created when missing.
ThresholdWrite WriteThreshold(const std::filesystem::path& dataRoot, int percent,
                              std::chrono::milliseconds lockWait = FolderLock::kDefaultWait);

}  // namespace ivra::power
