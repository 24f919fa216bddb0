/*
 * Works out where LADSPA plugins are looked for. A non-empty LADSPA_PATH is split on colons and
 * used alone. Otherwise two fixed folders are used, plus the ladspa folder of each multiarch
 * directory under /usr/lib that has one.
 */
#include "SoundServerOptions.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace ivra {

std::vector<std::filesystem::path> DefaultLadspaFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("LADSPA_PATH"); path != nullptr && *path != '\0') {
        std::stringstream parts(path);
        std::string folder;
        // Empty pieces are dropped, so "/a::/b:" gives /a and /b.
        while (std::getline(parts, folder, ':')) {
            if (!folder.empty()) folders.emplace_back(folder);
        }
        return folders;
    }
    folders.emplace_back("/usr/lib/ladspa");
    folders.emplace_back("/usr/local/lib/ladspa");
    // Debian installs plugins of other architectures under the multiarch folder.
    std::error_code ec;
    // The error code makes a missing or unreadable /usr/lib yield no entries instead of throwing;
    // the two fixed folders are kept whether they exist or not.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec)) {
        if (entry.is_directory(ec) && std::filesystem::exists(entry.path() / "ladspa", ec) &&
            entry.path().filename().string().find("-linux-") != std::string::npos) {
            folders.push_back(entry.path() / "ladspa");
        }
    }
    return folders;
}

}  // namespace ivra
