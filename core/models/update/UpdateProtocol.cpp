/*
 * Builds the update check's request body and reads its reply, writing and reading every version in
 * hexadecimal or in decimal as the hex flag chooses. ReadReply cuts the reply at kReplyLimitBytes
 * and at its first zero byte, then parses it as JSON. It reads the offered version with
 * ReadVersionNumber and compares it with the current one to set the status.
 */
#include "models/update/UpdateProtocol.h"

#include <cstdio>
#include <limits>

#include "base/JsonHelpers.h"
#include "base/ProgramVersion.h"

namespace ivra::update {

namespace {

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A member as text: strings as they are, anything else empty.
std::string TextOf(const Json::Value& object, const char* key) {
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

std::string BuildAppKey(const UpdateItem& item) {
    if (item.currentVersion == 0) return "NULL";
    return item.brand + "_" + std::to_string(item.versionFormat) + "_" + item.modelCode + "_" + item.productName + "_" +
           std::to_string(item.appKeyNumber);
}

std::string RequestBody(const std::string& appKey, uint32_t version, bool hex) {
    // Sixteen bytes hold any uint32_t: at most 8 hex digits or 10 decimal digits, plus the
    // terminator.
    char number[16];
    std::snprintf(number, sizeof number, hex ? "%x" : "%u", version);
    std::string body = "app_key=" + appKey + "&version=" + number;
    body.push_back('\0');  // sent, and counted in the length
    return body;
}

std::string VersionText(uint32_t version, bool hex) {
    char text[16];
    std::snprintf(text, sizeof text, hex ? "V%04x" : "V%u", version);
    return text;
}

uint32_t ReadVersionNumber(std::string_view text, bool hex) {
    const uint64_t base = hex ? 16 : 10;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = DigitValue(c, hex);
        // Reading stops at the first non-digit, so "12a" in decimal gives 12, and "0x1f" in
        // hexadecimal gives 0 because the 'x' ends it.
        if (digit < 0) break;
        value = value * base + static_cast<uint64_t>(digit);
        // The check runs after every digit, so the uint64_t value exceeds the uint32_t range by at
        // most one step and never overflows itself.
        if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

UpdateReply ReadReply(std::string_view reply, uint32_t currentVersion, bool hex) {
    UpdateReply record;
    record.currentVersionText = VersionText(currentVersion, hex);
    if (reply.size() > kReplyLimitBytes) reply = reply.substr(0, kReplyLimitBytes);
    const size_t end = reply.find('\0');
    if (end != std::string_view::npos) reply = reply.substr(0, end);
    bool ok = false;
    const Json::Value root = ParseJson(reply, &ok);
    if (!ok || !root.isObject()) return record;
    record.downloadUrl = TextOf(root, "path");
    record.name = TextOf(root, "name");
    record.versionName = TextOf(root, "version_name");
    const std::string version = TextOf(root, "version");
    const Json::Value& id = root["device_id"];
    record.deviceId = id.isInt() ? id.asInt() : 0;
    // In hexadecimal the latest text comes from the raw "version" member ("1a2" gives "V1a2"); in
    // decimal it is version_name as sent.
    record.latestVersionText = hex ? "V" + version : record.versionName;
    const uint32_t latest = ReadVersionNumber(version, hex);
    // Equal versions mean no update. For example, current 0x105 and an offered hexadecimal "106"
    // read as 0x106, which is greater, so an update is offered.
    record.status = latest > currentVersion ? kStatusUpdateAvailable : kStatusNoUpdate;
    return record;
}

uint32_t InstalledVersionNumber(std::string_view versionText) {
    std::string digits;
    for (char c : versionText) {
        if (c != '.') digits.push_back(c);
    }
    return ReadVersionNumber(digits, false);
}

uint32_t InstalledProgramVersion() {
    return InstalledVersionNumber(ProgramVersionText());
}

}  // namespace ivra::update
