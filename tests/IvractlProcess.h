// ivractl processes started in the background, for the tests that run
// several at once or kill them: each in its own process group (so a shell
// loop and the ivractl it runs go together), its output in files of its own.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace ivra::testing {

// The shell words that run the built ivractl on the data root `dataRoot`.
inline std::string IvractlCommand(const std::filesystem::path& dataRoot) {
    return "IVRA_HOME='" IVRA_SOURCE_DIR "' '" + std::string(IVRACTL_PATH) + "' --data-dir '" + dataRoot.string() + "'";
}

class BackgroundShell {
public:
    // Runs `script` with /bin/sh; its stdout and stderr go to the files given.
    BackgroundShell(const std::string& script, const std::filesystem::path& out, const std::filesystem::path& err) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const std::string command = "exec >'" + out.string() + "' 2>'" + err.string() + "' </dev/null; " + script;
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ > 0) ::setpgid(pid_, pid_);  // also here, so a kill right away finds the group
    }
    ~BackgroundShell() {
        if (pid_ > 0 && !reaped_) {
            Kill();
        }
    }
    BackgroundShell(const BackgroundShell&) = delete;
    BackgroundShell& operator=(const BackgroundShell&) = delete;

    bool Started() const { return pid_ > 0; }

    // The shell's exit status; -1 when it did not end within `limit` (it is
    // then killed) or ended by a signal. Sleeps until the shell ends (a
    // pidfd becomes readable then) or the limit passes.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (const std::optional<int> status = Poll()) return *status;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0) {
            // No pidfd (a kernel before 5.3): wait without the limit; ctest's
            // own time-out still bounds the test.
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        pollfd ended{pidfd, POLLIN, 0};
        const int ready = ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(limit).count()));
        ::close(pidfd);
        if (ready <= 0) {
            Kill();
            return -1;
        }
        return Poll().value_or(-1);
    }

    // The exit status once the shell has ended (-1 for a signal); nothing
    // while it runs.
    std::optional<int> Poll() {
        if (reaped_) return status_;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    // SIGKILL to the whole group (the shell and the ivractl it runs).
    void Kill() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace ivra::testing
