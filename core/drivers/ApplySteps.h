// The steps of applying a profile to a device, in the order a caller gives
// them: the orders differ (selecting a profile writes the settings, macros
// and keys; the defaults button the keys before the settings and no
// macros; a key panel's save the macros and then the keys), and every
// frame a device receives must stay where it was.
#pragma once

#include <chrono>
#include <vector>

#include "models/profile/FolderLock.h"

namespace ivra {

enum class ApplyStep {
    kLoadProfile,    // read the selected profile into the device's model
    kLoadDefaults,   // the factory defaults in its place (the file is not changed)
    kReloadNames,    // the macro and light-effect names again
    kShowKeys,       // the key labels on the page
    kShowPage,       // the page shows the settings again
    kWriteSettings,  // the settings record
    kWriteMacros,    // the macro image
    kWriteKeys,      // the key assignments
    kSaveProfile,    // the profile file written from the model
};

// The screen a device scales its pointer moves to (a mouse); 0 x 0 when
// unknown.
struct ScreenSize {
    int width = 0;
    int height = 0;
    bool Known() const { return width > 0 && height > 0; }
    bool operator==(const ScreenSize&) const = default;
};

struct ApplyRequest {
    std::vector<ApplyStep> steps;
    // How long a step waits for another program's hold of the kind folder's
    // lock (a window keeps this short, so it never hangs on a busy folder).
    std::chrono::milliseconds lockWait = FolderLock::kDefaultWait;
    ScreenSize screen{};  // for devices that scale to the screen
};

}  // namespace ivra
