/*
 * Reads and writes the user's low-battery threshold file. A read never fails: it falls back to the
 * default and gives the reason in error. A write checks the value first, creates the data root,
 * and then holds the folder lock while it reads the current file and writes it back. Members
 * written meanwhile by another program are therefore not lost.
 */
#include "models/power/BatteryThresholdFile.h"

#include <system_error>

#include <json/value.h>

#include "base/JsonHelpers.h"
#include "models/power/BatteryAlarm.h"

namespace ivra::power {
namespace {

// The file holds one small object; anything larger is not ours.
constexpr size_t kMaxFileBytes = 64 * 1024;

}  // namespace

// -1 and 51 fail; 0 and 50 pass.
bool ValidThreshold(long percent) {
    return percent >= 0 && percent <= kMaxThreshold;
}

ThresholdRead ReadThreshold(const std::filesystem::path& dataRoot) {
    ThresholdRead read;
    read.threshold = kDefaultThreshold;
    const std::filesystem::path path = dataRoot / kThresholdFileName;
    const JsonFileRead file = ReadJsonFile(path, kMaxFileBytes);
    if (file.state == JsonFileState::kMissing) return read;
    if (file.state == JsonFileState::kUnreadable) {
        read.error = path.string() + ": " + file.error;
        return read;
    }
    const Json::Value& member = MemberOf(file.value, kThresholdMember);
    // An absent member is no error: the default is given, with stored left false.
    if (member.isNull()) return read;
    const std::optional<int> value = IntMember(file.value, kThresholdMember);
    // A value that IntMember does not give as an int, or one outside 0..kMaxThreshold such as 60,
    // gets the default and this message.
    if (!value || !ValidThreshold(*value)) {
        read.error =
            path.string() + ": " + kThresholdMember + " must be a whole number 0.." + std::to_string(kMaxThreshold);
        return read;
    }
    read.threshold = *value;
    read.stored = true;
    return read;
}

ThresholdWrite WriteThreshold(const std::filesystem::path& dataRoot, int percent, std::chrono::milliseconds lockWait) {
    ThresholdWrite result;
    if (!ValidThreshold(percent)) {
        result.error = "the threshold must be 0 (never notify) or 1.." + std::to_string(kMaxThreshold) + ", not " +
                       std::to_string(percent);
        return result;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataRoot, ec);
    if (ec) {
        result.error = "cannot create " + dataRoot.string() + ": " + ec.message();
        return result;
    }
    // Taking the lock for a change can also fail after the folder is tidied; that error is passed
    // on as it is.
    const FolderLock lock(dataRoot, FolderLock::Purpose::kChange, lockWait);
    if (!lock) {
        result.error = lock.Error();
        return result;
    }
    const std::filesystem::path path = dataRoot / kThresholdFileName;
    const JsonFileRead file = ReadJsonFile(path, kMaxFileBytes);
    // Other members of a readable file are kept; a broken file is replaced
    // rather than leaving the user unable to set the value at all.
    Json::Value root =
        file.state == JsonFileState::kParsed && file.value.isObject() ? file.value : Json::Value(Json::objectValue);
    root[kThresholdMember] = percent;
    const FileWriteResult written = WriteJson(path, root);
    if (!written) {
        result.error = "cannot write " + path.string() + ": " + written.error;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace ivra::power
