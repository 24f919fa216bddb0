/*
 * Starts a pulseaudio daemon in a child process whose runtime, home, config and state folders all
 * lie under a temporary folder, and waits until its native socket accepts connections. While
 * waiting it watches the run folder with inotify for the socket file and a pidfd for the daemon
 * ending, so it neither spins nor waits the whole limit after a crash. Only once the socket
 * answers does it point this process's PulseAudio client variables at the daemon. Stop and the
 * destructor end the daemon and reap it. Pactl runs pactl under timeout and collects its standard
 * output through a pipe.
 */
#include "PrivatePulseAudio.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ivra::sim {

namespace {

// Bounds in milliseconds: the wait for the socket to answer, and the grace after SIGTERM before
// SIGKILL.
constexpr int kStartLimitMs = 10000;
constexpr int kStopLimitMs = 5000;

// True only when a connect on a fresh Unix stream socket succeeds; a socket file that exists but
// is not yet listened on refuses, so this says false. The zeroed address keeps sun_path terminated
// even when strncpy cuts a long path.
bool Answers(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Clamped at 0, so a deadline already 3 ms past gives 0, which the wait loop takes as the end,
// never a negative poll timeout (which would mean wait forever).
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(0, static_cast<int>(left.count()));
}

}  // namespace

// A failed Start can leave a forked daemon running (pid_ set, socket never answered), so Stop
// kills and reaps it here; when the fork itself failed pid_ is negative and Stop does nothing.
PrivatePulseAudio::PrivatePulseAudio() {
    if (!Start()) Stop();
}

PrivatePulseAudio::~PrivatePulseAudio() {
    Stop();
}

// The same path that daemon.pa gives to module-native-protocol-unix as socket=.
std::string PrivatePulseAudio::ServerAddress() const {
    return "unix:" + (Folder() / "run" / "native").string();
}

// Whole log as text; empty when the child could not create it.
std::string PrivatePulseAudio::DaemonLog() const {
    std::ifstream log(Folder() / "daemon.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

bool PrivatePulseAudio::Start() {
    const std::filesystem::path folder = Folder();
    // Existing folders are kept; run is then set to owner read, write and search only.
    for (const char* sub : {"run", "home", "config", "state"}) std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    // The protocol module comes last: its socket appearing says the sink
    // and the source are there.
    std::ofstream(folder / "daemon.pa") << "load-module module-null-sink sink_name=" << kSink << "\n"
                                        << "load-module module-null-source source_name=" << kSource << "\n"
                                        << "load-module module-native-protocol-unix auth-anonymous=1 socket="
                                        << (folder / "run" / "native").string() << "\n";
    // Clients read this through PULSE_CLIENTCONFIG, so pactl and libpulse never spawn a daemon of
    // their own when this one is not answering.
    std::ofstream(folder / "client.conf") << "autospawn = no\n";

    // The watch is made before the fork so an IN_CREATE of the socket cannot happen unseen;
    // non-blocking so the drain loop below stops once the queue is empty.
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify < 0 || ::inotify_add_watch(inotify, (folder / "run").c_str(), IN_CREATE) < 0) {
        error_ = "inotify: " + std::string(std::strerror(errno));
        if (inotify >= 0) ::close(inotify);
        return false;
    }

    // Built in the parent, so the child only needs their c_str() between fork and exec.
    const std::string script = (folder / "daemon.pa").string();
    const std::string log = (folder / "daemon.log").string();
    // In the child: standard output and error go to daemon.log (which DaemonLog reads back), and
    // the XDG and HOME variables point into the private folder before exec.
    pid_ = ::fork();
    if (pid_ == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        // No session bus, no display: nothing of the machine's session.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DISPLAY");
        ::unsetenv("PULSE_SERVER");
        // As root PulseAudio only warns that it is not meant to run so.
        ::execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--exit-idle-time=-1",
                 "--use-pid-file=no", "--system=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
                 "--log-level=warning", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Nothing was started, so there is nothing for Stop to end; only the inotify descriptor needs
    // closing.
    if (pid_ < 0) {
        error_ = "fork: " + std::string(std::strerror(errno));
        ::close(inotify);
        return false;
    }
    // A descriptor that turns readable when the daemon exits; it is -1 when the call fails, which
    // poll ignores and which makes Stop use SIGKILL at once.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));

    // Wait for the socket to answer, or the daemon to end, or the limit.
    const std::filesystem::path socketPath = folder / "run" / "native";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    bool ready = false;
    // Each turn tries to connect first, then sleeps until an inotify event, the daemon's exit or
    // the deadline; with 10000 ms left and no socket file yet, one poll can wait all 10000 ms and
    // is woken by IN_CREATE.
    while (!(ready = Answers(socketPath))) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) break;
        pollfd fds[2] = {{inotify, POLLIN, 0}, {pidFd_, POLLIN, 0}};
        // The socket is made and then listened on: when it is there but
        // does not answer yet, look again shortly.
        const bool socketThere = std::filesystem::exists(socketPath);
        // EINTR only ends this turn; any other poll failure ends the wait, and ready stays false.
        if (::poll(fds, 2, socketThere ? std::min(left, 5) : left) < 0 && errno != EINTR) break;
        // The pidfd is readable: the daemon ended before answering, and waiting longer would not
        // help.
        if ((fds[1].revents & POLLIN) != 0) break;  // the daemon ended
        char events[4096];
        // Drain all queued events so the next poll sleeps instead of returning at once for events
        // already seen.
        while (::read(inotify, events, sizeof events) > 0) {}
    }
    ::close(inotify);
    // The daemon may still be running; the constructor's Stop ends it, and the log text goes into
    // Error().
    if (!ready) {
        error_ = "pulseaudio did not start: " + DaemonLog();
        return false;
    }

    // Set only after the socket answers, so a failed start leaves the process's PulseAudio
    // environment untouched.
    const std::pair<const char*, std::string> client[] = {{"PULSE_SERVER", ServerAddress()},
                                                          {"PULSE_COOKIE", (folder / "cookie").string()},
                                                          {"PULSE_CLIENTCONFIG", (folder / "client.conf").string()}};
    for (const auto& [name, value] : client) environment_.Set(name, value);
    return true;
}

// pid_ <= 0 makes repeated calls and a daemon that never started no-ops.
void PrivatePulseAudio::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, pidFd_ >= 0 ? SIGTERM : SIGKILL);
    if (pidFd_ >= 0) {
        pollfd fd{pidFd_, POLLIN, 0};
        // A poll of 0 means the daemon outlived the grace period; SIGKILL then lets waitpid below
        // return.
        if (::poll(&fd, 1, kStopLimitMs) <= 0) ::kill(pid_, SIGKILL);
        ::close(pidFd_);
        pidFd_ = -1;
    }
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// The pipe is close-on-exec, but dup2 clears that flag on the new standard output, so only the
// child's stdout stays open across exec; pactl's standard error is inherited.
std::optional<std::string> PrivatePulseAudio::Pactl(const std::vector<std::string>& arguments) const {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    // pactl waits for the server without a limit of its own.
    std::vector<std::string> copies = {"timeout", "10", "pactl"};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // argv points into copies, built before the fork so the child only calls dup2 and exec.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execvp("timeout", argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // Reads to end of file, which comes once every write end is closed, that is when the child and
    // anything holding its stdout have exited; EINTR retries.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // A failed fork, a timeout kill (timeout exits 124), a failed exec (127) or any nonzero pactl
    // status all give nullopt and discard the output.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return output;
}

}  // namespace ivra::sim
