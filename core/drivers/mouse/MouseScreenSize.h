// The screen size the mouse's settings record carries, remembered in the
// mouse's data folder ("ScreenSize.json": {"width": W, "height": H}) so that
// a writer that does not know the screen (the command line) sends the size
// the window last gave.
#pragma once

#include <chrono>
#include <filesystem>

#include "drivers/mouse/MouseSettingsRecord.h"
#include "models/profile/FolderLock.h"

namespace ivra {

constexpr const char* kScreenSizeFileName = "ScreenSize.json";

// The stored size; unknown (0 x 0) when the file is missing, does not parse
// or holds sizes outside 1..65535.
ScreenSize ReadStoredScreenSize(const std::filesystem::path& folder);

// Stores `size` atomically under the folder's lock; false when the lock was
// not had or the write failed.
bool StoreScreenSize(const std::filesystem::path& folder, ScreenSize size,
                     std::chrono::milliseconds lockWait = FolderLock::kDefaultWait);

}  // namespace ivra
