/*
 * Finds the applications the desktop menus list by walking folders of .desktop files, reading each
 * file's [Desktop Entry] group and reducing its Exec= value to a program's file name.
 * ListDesktopPrograms walks each folder to a limited depth, derives a desktop file id for each
 * file and reads only the first file of each id through ReadDesktopFile. ReadDesktopFile relies on
 * ExecutableOfExec and its ExecWords splitter. DefaultApplicationFolders builds the folder list
 * from the XDG variables.
 */
#include "programs/DesktopPrograms.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "base/TextHelpers.h"

namespace ivra {
namespace {

constexpr std::uintmax_t kMaxDesktopFileBytes = 64 * 1024;
constexpr int kMaxFolderDepth = 4;

// The words of an Exec= value, with its double quotes and their
// backslash escapes taken out.
std::vector<std::string> ExecWords(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // Quotes may sit inside a word and join with it, and an empty pair still makes a word: a"b c"d
    // "" gives "ab cd" and an empty word. Outside quotes a backslash is kept as it is.
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // A trailing backslash with nothing after it falls to the else branch and is kept as
            // itself.
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::optional<DesktopProgram> ReadDesktopFile(const std::filesystem::path& file) {
    std::error_code error;
    // The size is checked before opening, so an oversized or unsizable file is never read.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxDesktopFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    DesktopProgram program;
    program.desktopFile = file.string();
    std::string type;
    std::string exec;
    bool inEntry = false;
    bool hidden = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header ends the entry, so keys under later groups such as [Desktop
            // Action ...] are ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Keys are compared whole, so localised ones like Name[fr] never match and only the plain
        // Name= is used.
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(equals + 1);
        value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
        if (key == "Name") {
            program.name = ToValidUtf8(value);
        } else if (key == "Exec") {
            exec = value;
        } else if (key == "StartupWMClass") {
            program.windowClass = ToValidUtf8(value);
        } else if (key == "Type") {
            type = value;
        } else if ((key == "NoDisplay" || key == "Hidden") && value == "true") {
            hidden = true;
        }
    }
    if (hidden || type != "Application") return std::nullopt;
    program.executable = ToValidUtf8(ExecutableOfExec(exec));
    if (program.executable.empty()) return std::nullopt;
    if (program.name.empty()) program.name = program.executable;
    return program;
}

}  // namespace

std::string ExecutableOfExec(const std::string& exec) {
    const std::vector<std::string> words = ExecWords(exec);
    size_t first = 0;
    // With "env LANG=C -i /usr/bin/foo %U", words 0 to 2 are skipped and "foo" is returned.
    if (first < words.size() && (words[first] == "env" || words[first].ends_with("/env"))) {
        ++first;
        while (first < words.size() && (words[first].find('=') != std::string::npos || words[first].starts_with("-"))) {
            ++first;
        }
    }
    // A line of nothing but env and its settings gives an empty result, which makes
    // ReadDesktopFile drop the entry.
    if (first >= words.size()) return {};
    const std::string& program = words[first];
    const size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

std::vector<DesktopProgram> ListDesktopPrograms(const std::vector<std::filesystem::path>& applicationFolders) {
    std::vector<DesktopProgram> programs;
    std::set<std::string> ids;  // desktop file ids: the path below the folder, "/" as "-"
    for (const std::filesystem::path& folder : applicationFolders) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        // An error ends the walk of this folder only; the remaining folders are still read.
        for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            // Depth is 0 for entries directly in the folder; entries at depth 4 are still read,
            // but directories there are not entered.
            if (it.depth() >= kMaxFolderDepth) it.disable_recursion_pending();
            if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) continue;
            // A file kde/foo.desktop below the folder gets the id kde-foo.desktop.
            std::string id = it->path().lexically_relative(folder).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the file is read, so an earlier file that is hidden or
            // rejected still hides later files with the same id.
            if (!ids.insert(id).second) continue;
            if (std::optional<DesktopProgram> program = ReadDesktopFile(it->path())) {
                programs.push_back(std::move(*program));
            }
        }
    }
    // Stable, so programs with the same name keep their folder and walk order; names compare byte
    // by byte.
    std::stable_sort(programs.begin(), programs.end(),
                     [](const DesktopProgram& a, const DesktopProgram& b) { return a.name < b.name; });
    return programs;
}

std::vector<std::filesystem::path> DefaultApplicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Only absolute paths count; a relative XDG_DATA_HOME falls back to HOME.
    if (dataHome != nullptr && *dataHome == '/') {
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (home != nullptr && *home == '/') {
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    size_t begin = 0;
    // The <= lets the piece after the last colon be read: "/a::/b" gives /a, an empty piece and
    // /b, and the empty one is skipped.
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(begin, end - begin);
        // Relative entries are invalid and ignored.
        if (!dir.empty() && dir.front() == '/') folders.emplace_back(std::filesystem::path(dir) / "applications");
        begin = end + 1;
    }
    return folders;
}

}  // namespace ivra
