// libFuzzer target: any bytes as the update service's reply, read for a hex
// and a decimal item, and the record's invariants checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "models/update/UpdateProtocol.h"

namespace {

void Check(std::string_view reply, uint32_t current, bool hex) {
    using namespace ivra::update;
    const UpdateReply record = ReadReply(reply, current, hex);
    if (record.status != kStatusUpdateAvailable && record.status != kStatusNoUpdate) __builtin_trap();
    if (record.currentVersionText != VersionText(current, hex)) __builtin_trap();
    // Nothing of the reply past the cap reaches the record.
    const size_t limit = kReplyLimitBytes;
    if (record.name.size() > limit || record.versionName.size() > limit || record.downloadUrl.size() > limit ||
        record.latestVersionText.size() > limit + 1) {
        __builtin_trap();
    }
    if (hex && !record.latestVersionText.empty() && record.latestVersionText[0] != 'V') __builtin_trap();
    if (!hex && record.latestVersionText != record.versionName) __builtin_trap();
    // An offered version is a greater one: the same reply against the
    // greatest version never offers anything.
    if (ReadReply(reply, UINT32_MAX, hex).status != kStatusNoUpdate) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    uint32_t current = 0;
    for (size_t i = 0; i < size && i < 4; ++i) current = current << 8 | data[i];
    Check(reply, current, true);
    Check(reply, current, false);
    Check(reply, 0, true);
    (void)ivra::update::ReadVersionNumber(reply, true);
    (void)ivra::update::InstalledVersionNumber(reply);
    return 0;
}
