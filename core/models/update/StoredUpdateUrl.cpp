/*
 * Reads the stored update address from a settings file, one line at a time. It tracks whether the
 * current section is [General] and returns the first UPDATEURL value found there, trimmed and
 * unquoted. Any read failure, including a file larger than 64 KiB, gives an empty string.
 */
#include "models/update/StoredUpdateUrl.h"

#include <cstddef>

#include "base/JsonHelpers.h"

namespace ivra::update {

namespace {

constexpr size_t kMaxSettingsBytes = 64 * 1024;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string StoredUpdateUrl(const std::filesystem::path& path) {
    if (path.empty()) return {};
    std::string content;
    std::string error;
    if (!ReadRegularFileText(path, kMaxSettingsBytes, content, error)) return {};
    bool general = false;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string line = Trimmed(content.substr(start, end - start));
        start = end + 1;
        // Any line that starts with '[' is a section header. Only an exact "[General]" turns
        // matching on, so "[general]" turns it off.
        if (!line.empty() && line.front() == '[') {
            general = line == "[General]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!general || equals == std::string::npos || Trimmed(line.substr(0, equals)) != "UPDATEURL") continue;
        std::string value = Trimmed(line.substr(equals + 1));
        // Only a pair of enclosing quotes is removed: "\"a\"" gives a, while a lone quote stays.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace ivra::update
