/*
 * Runs a private session bus, PipeWire and WirePlumber under a temporary folder, with the
 * environment pointed there so clients reach only these daemons. Start writes the configuration,
 * redirects the environment and then starts the daemons in order, all under one deadline. It waits
 * for the bus to print its address, for PipeWire to create its socket and for WirePlumber to
 * choose the test sink as the default. Daemons are recorded as they start, and Stop terminates
 * them in reverse order, so after a failed start the constructor or Restart stops whatever came
 * up. The static helpers read a pw-dump array.
 */
#include "PrivatePipeWire.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

namespace ivra::sim {

namespace {

using Clock = std::chrono::steady_clock;
// One deadline covers the whole startup, not each daemon separately.
constexpr std::chrono::seconds kStartTimeout{10};
// How long a daemon has after SIGTERM before it gets SIGKILL.
constexpr int kStopTimeoutMs = 3000;

// All of these are unset before Start sets its own values, so ones it does not set, such as
// PIPEWIRE_REMOTE or the config folders, cannot point clients or daemons elsewhere.
const char* const kEnvironment[] = {"XDG_RUNTIME_DIR",     "PIPEWIRE_RUNTIME_DIR",   "PIPEWIRE_REMOTE",
                                    "PIPEWIRE_CONFIG_DIR", "WIREPLUMBER_CONFIG_DIR", "HOME",
                                    "XDG_CONFIG_HOME",     "XDG_STATE_HOME",         "DBUS_SESSION_BUS_ADDRESS"};

// Clamps at zero so that a passed deadline makes poll return at once; a negative timeout would
// make it wait without limit.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads lines from `fd` until one satisfies `wanted`, the writer closes it
// or the deadline passes.
bool AwaitLine(int fd, Clock::time_point deadline, const std::function<bool(const std::string&)>& wanted,
               std::string& seen) {
    std::string pending;
    while (true) {
        // Buffered complete lines are checked before polling again, so a read holding several
        // lines, or ending in a partial one, loses nothing. Every line is also added to seen for
        // error messages.
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            seen += line + "\n";
            if (wanted(line)) return true;
        }
        pollfd polled{fd, POLLIN, 0};
        // A timeout or a poll error fails. A closed writer polls as readable, and read then
        // returns 0, which also fails.
        if (::poll(&polled, 1, RemainingMs(deadline)) != 1) return false;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

// Waits until `file` exists in `folder`, watching the folder.
bool AwaitFile(const std::filesystem::path& folder, const std::string& file, Clock::time_point deadline) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0) return false;
    ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    // The watch exists before this check, so a file created between the two still raises an event.
    bool found = std::filesystem::exists(folder / file);
    while (!found) {
        pollfd polled{watch, POLLIN, 0};
        if (::poll(&polled, 1, RemainingMs(deadline)) != 1) break;
        char buffer[4096];
        // Events are not parsed; any create or rename in the folder just triggers another
        // existence check.
        if (::read(watch, buffer, sizeof buffer) <= 0) break;
        found = std::filesystem::exists(folder / file);
    }
    ::close(watch);
    return found;
}

std::string Tail(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the last 2000 characters of a log go into error messages.
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

PrivatePipeWire::PrivatePipeWire() {
    // A failed start stops whatever daemons did come up, while error_ keeps the reason.
    if (!Start()) Stop();
}

PrivatePipeWire::~PrivatePipeWire() {
    Stop();
}

std::filesystem::path PrivatePipeWire::Scratch() const {
    return folder_.Path() / "scratch";
}

bool PrivatePipeWire::WriteConfiguration() {
    const std::filesystem::path root = folder_.Path();
    // Sockets of daemons that ran before are gone with them.
    std::filesystem::remove_all(root / "run");
    for (const char* sub : {"run", "home", "state", "scratch", "log", "config/pipewire/pipewire.conf.d",
                            "config/wireplumber/main.lua.d", "config/wireplumber/bluetooth.lua.d"}) {
        std::filesystem::create_directories(root / sub);
    }
    // The XDG base directory specification requires the runtime folder to be accessible only to
    // its owner.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    // A null source is only linked by the session manager as a virtual
    // source: as a plain Audio/Source its ports are never configured.
    std::ofstream(root / "config/pipewire/pipewire.conf.d/50-test-headset.conf")
        << "context.objects = [\n"
           "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \""
        << kSink
        << "\" node.description = \"Test headset\" media.class = \"Audio/Sink\" audio.position = [ FL FR ] } }\n"
           "  { factory = adapter args = { factory.name = support.null-audio-sink node.name = \""
        << kSource
        << "\" node.description = \"Test headset microphone\" media.class = \"Audio/Source/Virtual\""
           " audio.position = [ MONO ] } }\n"
           "]\n";
    // No sound cards, cameras or Bluetooth: the tests' session manager must
    // leave the machine's devices to the machine's own.
    std::ofstream(root / "config/wireplumber/main.lua.d/51-test-no-devices.lua")
        << "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n";
    std::ofstream(root / "config/wireplumber/bluetooth.lua.d/51-test-no-devices.lua")
        << "bluez_monitor.enabled = false\n";
    return true;
}

std::optional<PrivatePipeWire::Daemon> PrivatePipeWire::Spawn(const std::vector<std::string>& arguments, int outputFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Each program's stderr goes to log/<program>.log, for example log/pipewire.log, and Start's
    // error messages quote the tails of these logs.
    const std::string log = (folder_.Path() / "log" / (arguments[0] + ".log")).string();
    // The child tells an exec failure through this pipe; a successful exec
    // closes it.
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        error_ = "no pipe to start " + arguments[0];
        return std::nullopt;
    }
    // The parent's pid is taken before fork so that the child can tell whether the parent died
    // before PR_SET_PDEATHSIG took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A test that crashes takes its daemons with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, no death signal will ever come, so the child exits
        // instead of running on.
        if (::getppid() != parent) ::_exit(127);
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (::dup2(outputFd, STDOUT_FILENO) < 0 || logFd < 0 || ::dup2(logFd, STDERR_FILENO) < 0) ::_exit(127);
        ::execvp(argv[0], argv.data());
        // errno is saved before write can change it, and the parent reads exactly one int of it.
        const int error = errno;
        (void)!::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(failure[1]);
    int error = 0;
    // The parent closes its write end first, so read sees end of file once the child's copy closes
    // on exec. A full int read means exec failed.
    const bool failed = pid < 0 || ::read(failure[0], &error, sizeof error) == sizeof error;
    ::close(failure[0]);
    if (failed) {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        // With pid < 0, fork itself failed and errno is fork's; otherwise the code comes from the
        // child's execvp.
        error_ = arguments[0] + " could not be started: " + std::strerror(pid < 0 ? errno : error);
        return std::nullopt;
    }
    return Daemon{arguments[0], pid};
}

bool PrivatePipeWire::Start() {
    WriteConfiguration();
    const std::filesystem::path root = folder_.Path();
    const std::string run = (root / "run").string();
    const std::map<std::string, std::string> environment = {
        {"XDG_RUNTIME_DIR", run},
        {"PIPEWIRE_RUNTIME_DIR", run},
        {"HOME", (root / "home").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_STATE_HOME", (root / "state").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + run + "/bus"},
    };
    // Unsetting every listed name first also makes environment_ remember each original value for
    // restoring later.
    for (const char* name : kEnvironment) environment_.Unset(name);
    for (const auto& [name, value] : environment) environment_.Set(name, value);
    const Clock::time_point deadline = Clock::now() + kStartTimeout;

    const int logFd = ::open((root / "log/daemons.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    int pipeFds[2];
    if (logFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "no pipe or log for the daemons";
        return false;
    }
    std::string seen;
    // The bus prints its address once it listens.
    std::optional<Daemon> bus =
        Spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + run + "/bus", "--print-address=1"},
              pipeFds[1]);
    // The bus is recorded as soon as it is spawned, so Stop ends it even if it never prints
    // anything.
    if (bus) daemons_.push_back(*bus);
    ::close(pipeFds[1]);
    // With the parent's write end closed, a bus that exits gives end of file instead of a wait
    // until the deadline. Any first line counts, since the bus prints only its address.
    const bool busUp = bus && AwaitLine(
                                  pipeFds[0], deadline, [](const std::string&) { return true; }, seen);
    ::close(pipeFds[0]);
    if (!busUp) {
        if (error_.empty()) error_ = "the session bus did not start: " + Tail(root / "log/dbus-daemon.log");
        ::close(logFd);
        return false;
    }

    std::optional<Daemon> pipewire = Spawn({"pipewire"}, logFd);
    if (!pipewire) {
        ::close(logFd);
        return false;
    }
    daemons_.push_back(*pipewire);
    // pipewire-0 in the runtime folder is PipeWire's default socket name, so its appearance means
    // clients can connect.
    if (!AwaitFile(root / "run", "pipewire-0", deadline)) {
        error_ = "pipewire did not open its socket: " + Tail(root / "log/pipewire.log");
        ::close(logFd);
        return false;
    }

    // The session manager is ready once it has chosen the test sink as the
    // default; pw-metadata reports that as it happens.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "no pipe for pw-metadata";
        ::close(logFd);
        return false;
    }
    // stdbuf -oL makes pw-metadata flush each line into the pipe instead of buffering it. The
    // monitor starts before WirePlumber so the choice of default is seen as it happens.
    std::optional<Daemon> monitor =
        Spawn({"stdbuf", "-oL", "pw-metadata", "--monitor", "--name", "default"}, pipeFds[1]);
    ::close(pipeFds[1]);
    std::optional<Daemon> sessionManager = Spawn({"wireplumber"}, logFd);
    ::close(logFd);
    if (sessionManager) daemons_.push_back(*sessionManager);
    // Matched as a substring of the line pw-metadata prints when WirePlumber sets the default sink
    // to kSink.
    const std::string wanted = std::string("key:'default.audio.sink' value:'{\"name\":\"") + kSink + "\"}'";
    const bool chosen =
        monitor && sessionManager &&
        AwaitLine(
            pipeFds[0], deadline, [&wanted](const std::string& line) { return line.find(wanted) != std::string::npos; },
            seen);
    ::close(pipeFds[0]);
    // The monitor is not kept in daemons_, so it is ended here whether or not the wait succeeded.
    if (monitor) Terminate(*monitor);
    if (!chosen) {
        if (error_.empty()) {
            // The message holds every line pw-metadata printed, followed by the tails of both
            // daemon logs.
            error_ = "the session manager did not choose " + std::string(kSink) + " as the default: " + seen +
                     Tail(root / "log/wireplumber.log") + Tail(root / "log/pipewire.log");
        }
        return false;
    }
    return true;
}

void PrivatePipeWire::Terminate(Daemon& daemon) {
    // A pid of -1 marks a daemon already terminated, so a second Stop does nothing for it.
    if (daemon.pid <= 0) return;
    ::kill(daemon.pid, SIGTERM);
    // Wait for the exit on the process's descriptor, bounded; then kill.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, daemon.pid, 0));
    bool exited = false;
    if (pidFd >= 0) {
        pollfd polled{pidFd, POLLIN, 0};
        // A pidfd becomes readable when its process exits, so poll returning 1 means the daemon
        // left within kStopTimeoutMs.
        exited = ::poll(&polled, 1, kStopTimeoutMs) == 1;
        ::close(pidFd);
    }
    // Either way, waitpid then reaps the child; it is a child because Spawn forked it here.
    if (!exited) ::kill(daemon.pid, SIGKILL);
    ::waitpid(daemon.pid, nullptr, 0);
    daemon.pid = -1;
}

bool PrivatePipeWire::Restart() {
    Stop();
    // Start sets some messages only while error_ is empty, so clearing it keeps the previous run's
    // message from hiding a new one.
    error_.clear();
    if (Start()) return true;
    Stop();
    return false;
}

void PrivatePipeWire::Stop() {
    // Stops the daemons in the reverse order of starting: WirePlumber, then PipeWire, then the
    // bus.
    for (auto daemon = daemons_.rbegin(); daemon != daemons_.rend(); ++daemon) Terminate(*daemon);
    daemons_.clear();
}

int PrivatePipeWire::Run(const std::string& command) const {
    // Runs through the shell with output discarded and a ten-second limit. A command killed by a
    // signal gives -1, while timeout's own code 124 passes through.
    const int status = std::system(("timeout 10 " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json::Value PrivatePipeWire::Dump() const {
    FILE* pipe = ::popen("timeout 10 pw-dump 2>/dev/null", "r");
    if (pipe == nullptr) return Json::Value();
    std::string text;
    char buffer[8192];
    for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    ::pclose(pipe);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Anything but a parsed JSON array gives a null value, including empty output when pw-dump
    // fails.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isArray()) {
        return Json::Value();
    }
    return root;
}

// Looks for the metadata object named default, then for an entry with subject 0 and the key. The
// value may be an object or a JSON string to parse: "{\"name\":\"x\"}" gives x. Returns empty when
// nothing matches.
std::string PrivatePipeWire::DefaultName(const Json::Value& dump, const std::string& key) {
    for (const Json::Value& object : dump) {
        if (object["type"].asString() != "PipeWire:Interface:Metadata" ||
            object["props"]["metadata.name"].asString() != "default") {
            continue;
        }
        for (const Json::Value& entry : object["metadata"]) {
            if (entry["subject"].asInt() != 0 || entry["key"].asString() != key) continue;
            const Json::Value& value = entry["value"];
            if (value.isObject()) return value["name"].asString();
            Json::Value parsed;
            Json::CharReaderBuilder builder;
            const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            const std::string text = value.asString();
            std::string errors;
            if (reader->parse(text.data(), text.data() + text.size(), &parsed, &errors) && parsed.isObject()) {
                return parsed["name"].asString();
            }
        }
    }
    return {};
}

Json::Value PrivatePipeWire::NodeNamed(const Json::Value& dump, const std::string& name) {
    for (const Json::Value& object : dump) {
        if (object["type"].asString() == "PipeWire:Interface:Node" &&
            object["info"]["props"]["node.name"].asString() == name) {
            return object;
        }
    }
    return Json::Value();
}

std::map<std::string, double> PrivatePipeWire::FilterParams(const Json::Value& dump, const std::string& name) {
    std::map<std::string, double> params;
    const Json::Value node = NodeNamed(dump, name);
    // A missing node gives an empty map, because indexing a null value yields null and iterating
    // null visits nothing.
    for (const Json::Value& props : node["info"]["params"]["Props"]) {
        const Json::Value& list = props["params"];
        // Each params array alternates names and values. For ["a", 0.5, "b", 1], a maps to 0.5 and
        // b to 1. Pairs with a non-string name or non-numeric value are skipped, an odd last
        // element is ignored, and later entries overwrite earlier ones.
        for (Json::ArrayIndex i = 0; i + 1 < list.size(); i += 2) {
            if (list[i].isString() && list[i + 1].isNumeric()) params[list[i].asString()] = list[i + 1].asDouble();
        }
    }
    return params;
}

}  // namespace ivra::sim
