// A kind's profile object bound to the profile its page has selected: the
// one lock every access takes, the selected profile's files, loading,
// loading the factory section, and saving with the outcome remembered.
// `Profile` is the kind's profile class (SetPaths, ProfilePath, Loaded,
// Load, LoadDefaults, Save).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "base/DebugOutput.h"
#include "drivers/ProfileBinding.h"

namespace ivra {

template <typename Profile>
class BoundProfile {
public:
    // `kindText` names the kind in the debug line of a failed save.
    BoundProfile(ProfileBinding& binding, const char* kindText) : binding_(binding), kindText_(kindText) {}

    // The lock every access to the profile object takes (recursive: the
    // kind's operations nest).
    std::recursive_mutex& Mutex() { return mutex_; }
    // The profile object, for a caller that holds Mutex().
    Profile& Held() { return profile_; }

    // Points the profile at the files of the profile selected now.
    void EnsureFiles() {
        const ProfileBinding::ProfileFiles files = binding_.SelectedProfileFiles();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        profile_.SetPaths(files.profile, files.lightConfig, files.defaults);
    }
    std::string Path() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return profile_.ProfilePath().string();
    }
    // The selected profile's file; false when it could not be read.
    bool Load() {
        EnsureFiles();
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return profile_.Load();
    }
    // The factory section in place of the profile's, in memory; false
    // without one.
    bool LoadDefaults() {
        const Json::Value section = binding_.DefaultDeviceSection();
        if (section.isNull()) return false;
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        profile_.LoadDefaults(section);
        return true;
    }
    // Writes the profile; a profile never loaded, or without a file, is
    // not saved (false).
    bool Save() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const bool saved = profile_.Loaded() && !profile_.ProfilePath().empty() && profile_.Save();
        lastSaveOk_ = saved;
        if (!saved)
            DebugLine(std::string(kindText_) + ": the profile could not be saved: " + profile_.ProfilePath().string());
        return saved;
    }
    bool LastSaveSucceeded() const { return lastSaveOk_.load(); }

private:
    ProfileBinding& binding_;
    const char* kindText_;
    std::recursive_mutex mutex_;
    Profile profile_;
    std::atomic<bool> lastSaveOk_{true};
};

}  // namespace ivra
