#include "programs/ProcProgramInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/TextHelpers.h"

namespace ivra {
namespace {

constexpr size_t kMaxCommBytes = 64;
// A command line longer than this is cut: the program's name comes first.
constexpr size_t kMaxCommandLineBytes = 32 * 1024;

// Reads at most `limit` bytes of a /proc file; false when it cannot be opened.
bool ReadBounded(const std::filesystem::path& file, size_t limit, std::string& text) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    text.assign(limit, '\0');
    size_t used = 0;
    bool ok = true;
    while (used < limit) {
        const ssize_t got = ::read(fd, text.data() + used, limit - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(used);
    return ok;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string FileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Wine starts its programs through its loader ("wine64-preloader", "wine")
// and names the process after the Windows program ("Game.exe").
bool LooksLikeWine(const ProgramIdentity& identity) {
    return identity.executable.starts_with("wine") || EndsWithIgnoringCase(identity.comm, ".exe");
}

}  // namespace

std::string WindowsExecutableIn(std::string_view commandLine) {
    size_t begin = 0;
    while (begin < commandLine.size()) {
        size_t end = commandLine.find('\0', begin);
        if (end == std::string_view::npos) end = commandLine.size();
        const std::string_view argument = commandLine.substr(begin, end - begin);
        if (EndsWithIgnoringCase(argument, ".exe")) {
            std::string name = FileNameOf(argument);
            if (name.size() > 4) return name;
        }
        begin = end + 1;
    }
    return {};
}

std::optional<ProgramIdentity> ReadProgramIdentity(const std::filesystem::path& procRoot, int pid) {
    if (pid <= 0) return std::nullopt;
    const std::filesystem::path folder = procRoot / std::to_string(pid);
    ProgramIdentity identity;
    identity.pid = pid;
    // comm is readable for every process that exists: without it the
    // process has ended.
    if (!ReadBounded(folder / "comm", kMaxCommBytes, identity.comm)) return std::nullopt;
    while (!identity.comm.empty() && (identity.comm.back() == '\n' || identity.comm.back() == '\0')) {
        identity.comm.pop_back();
    }
    identity.comm = ToValidUtf8(identity.comm);

    // Another user's process keeps its executable to itself: then it stays "".
    std::string target(4096, '\0');
    const ssize_t length = ::readlink((folder / "exe").c_str(), target.data(), target.size());
    if (length > 0 && static_cast<size_t>(length) < target.size()) {
        target.resize(static_cast<size_t>(length));
        // A replaced executable reads "/usr/bin/game (deleted)".
        constexpr std::string_view kDeleted = " (deleted)";
        if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
        identity.executable = ToValidUtf8(FileNameOf(target));
    }

    if (LooksLikeWine(identity)) {
        std::string commandLine;
        if (ReadBounded(folder / "cmdline", kMaxCommandLineBytes, commandLine)) {
            identity.windowsExecutable = ToValidUtf8(WindowsExecutableIn(commandLine));
        }
    }
    return identity;
}

}  // namespace ivra
