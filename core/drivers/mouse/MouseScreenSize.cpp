/*
 * Reads and writes the remembered screen size as a JSON file in a folder, accepting only 1 to
 * 65535 in each dimension on both paths.
 */
#include "drivers/mouse/MouseScreenSize.h"

#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"

namespace ivra {

namespace {

constexpr int kLargestSize = 0xFFFF;

bool InRange(const std::optional<int>& value) {
    return value && *value > 0 && *value <= kLargestSize;
}

}  // namespace

ScreenSize ReadStoredScreenSize(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    const Json::Value stored = ReadJson(folder / kScreenSizeFileName);
    const std::optional<int> width = IntMember(stored, "width");
    const std::optional<int> height = IntMember(stored, "height");
    // An absent member, zero, a negative value or one above 65535 in either dimension gives the
    // unknown size, never half a size.
    if (!InRange(width) || !InRange(height)) return {};
    return {*width, *height};
}

bool StoreScreenSize(const std::filesystem::path& folder, ScreenSize size, std::chrono::milliseconds lockWait) {
    if (folder.empty() || size.width <= 0 || size.height <= 0 || size.width > kLargestSize ||
        size.height > kLargestSize) {
        return false;
    }
    // Takes the folder's change lock before writing. If it is not had within lockWait, the result
    // is false with nothing written.
    FolderLock lock(folder, FolderLock::Purpose::kChange, lockWait);
    if (!lock) return false;
    Json::Value value(Json::objectValue);
    value["width"] = size.width;
    value["height"] = size.height;
    return WriteFileAtomically(folder / kScreenSizeFileName, StyledJson(value)).ok;
}

}  // namespace ivra
