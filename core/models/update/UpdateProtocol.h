// The update service's protocol: the request a check sends for one update
// item (its app key and body), the reply it reads back into an UpdateReply,
// the version numbers and texts on both sides, and the installed program's
// version number. Plain computation; the HTTP exchange is IHttpClient's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ivra::update {

// What a failed exchange leaves in the reply.
inline constexpr const char* kNoLinkServer = "NO_LINK_SERVER";
// A reply's status: a greater version is offered, or not (also: no usable
// reply).
inline constexpr int32_t kStatusUpdateAvailable = 1;
inline constexpr int32_t kStatusNoUpdate = 7;
// The most reply bytes read; the rest is not read.
inline constexpr size_t kReplyLimitBytes = 102400;

// An update item as the check needs it (the catalogue's update item row).
struct UpdateItem {
    int32_t versionFormat = 0;  // nonzero: hexadecimal versions ("V%04x"), 0: decimal ("V%d")
    int32_t appKeyNumber = 0;
    uint32_t currentVersion = 0;  // 0: unknown
    std::string brand;
    std::string modelCode;
    std::string productName;
    bool Hex() const { return versionFormat != 0; }
};

struct UpdateReply {
    int32_t status = kStatusNoUpdate;
    int32_t deviceId = 0;
    std::string name;                // the reply's "name"; without a reply, kNoLinkServer or empty
    std::string currentVersionText;  // "V%04x" / "V%d" of the current version
    std::string versionName;         // "version_name"
    std::string latestVersionText;   // hexadecimal: "V" + "version"; decimal: versionName
    std::string downloadUrl;         // "path"
};

// brand "_" versionFormat "_" modelCode "_" productName "_" appKeyNumber;
// "NULL" when the current version is unknown.
std::string BuildAppKey(const UpdateItem& item);
// "app_key=KEY&version=V" (V in hexadecimal or decimal) and one zero byte,
// which the body's length counts.
std::string RequestBody(const std::string& appKey, uint32_t version, bool hex);
// "V%04x" or "V%d".
std::string VersionText(uint32_t version, bool hex);
// An unsigned number in base 16 or 10 read up to the first character that
// is not a digit of the base; empty or no digits read 0; a number too large
// saturates instead of overflowing.
uint32_t ReadVersionNumber(std::string_view text, bool hex);
// The reply (at most kReplyLimitBytes, read up to its first zero byte) read
// into the record: members of the wrong type read as empty or 0, a reply
// that is not a JSON object leaves the status at kStatusNoUpdate; the status
// is kStatusUpdateAvailable when the offered version is greater.
UpdateReply ReadReply(std::string_view reply, uint32_t currentVersion, bool hex);
// The program's version number from its version text: every "." deleted and
// the rest read as a decimal number ("1.0.5" gives 105, "2.10" 210);
// saturates; no digits give 0.
uint32_t InstalledVersionNumber(std::string_view versionText);
// This program's version number (its build version read as above).
uint32_t InstalledProgramVersion();

}  // namespace ivra::update
