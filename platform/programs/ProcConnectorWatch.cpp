#include "programs/ProcConnectorWatch.h"

#include <arpa/inet.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/DebugOutput.h"
#include "programs/LinkedProcesses.h"

namespace ivra {
namespace {

constexpr size_t kReceiveBytes = 8192;

// One connector message holding a process event (at least that long).
void HandleEvent(const uint8_t* data, LinkedProcesses& processes) {
    cn_msg message{};
    std::memcpy(&message, data, sizeof(message));
    if (message.id.idx != CN_IDX_PROC || message.id.val != CN_VAL_PROC) return;
    proc_event event{};
    std::memcpy(&event, data + sizeof(cn_msg), sizeof(event));
    switch (event.what) {
        case proc_event::PROC_EVENT_EXEC: processes.Recheck(event.event_data.exec.process_tgid); break;
        case proc_event::PROC_EVENT_COMM: processes.Recheck(event.event_data.comm.process_tgid); break;
        case proc_event::PROC_EVENT_EXIT:
            // A thread's end is not the process's.
            if (event.event_data.exit.process_pid == event.event_data.exit.process_tgid) {
                processes.Drop(event.event_data.exit.process_tgid);
            }
            break;
        default: break;
    }
}

}  // namespace

ProcConnectorWatch::ProcConnectorWatch(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

ProcConnectorWatch::~ProcConnectorWatch() {
    Stop();
    CloseSocket();
}

void ProcConnectorWatch::CloseSocket() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

bool ProcConnectorWatch::Subscribe(bool listen, std::string& error) {
    // One netlink message holding one connector message holding the operation.
    std::array<uint8_t, NLMSG_SPACE(sizeof(cn_msg) + sizeof(uint32_t))> buffer{};
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof(uint32_t));
    header.nlmsg_type = NLMSG_DONE;
    cn_msg message{};
    message.id.idx = CN_IDX_PROC;
    message.id.val = CN_VAL_PROC;
    message.len = sizeof(uint32_t);
    const uint32_t operation = listen ? PROC_CN_MCAST_LISTEN : PROC_CN_MCAST_IGNORE;
    std::memcpy(buffer.data(), &header, sizeof(header));
    std::memcpy(buffer.data() + NLMSG_HDRLEN, &message, sizeof(message));
    std::memcpy(buffer.data() + NLMSG_HDRLEN + sizeof(message), &operation, sizeof(operation));
    if (::send(socket_, buffer.data(), header.nlmsg_len, 0) < 0) {
        error = std::string("the process connector refused to send events: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool ProcConnectorWatch::Open(std::string& error) {
    if (socket_ >= 0) return true;
    socket_ = ::socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_CONNECTOR);
    if (socket_ < 0) {
        error = std::string("the process connector cannot be opened: ") + std::strerror(errno);
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        error = std::string("the process connector cannot be joined: ") + std::strerror(errno);
        CloseSocket();
        return false;
    }
    KeepOnlyUsedEvents();
    if (!Subscribe(true, error)) {
        CloseSocket();
        return false;
    }
    return true;
}

void ProcConnectorWatch::KeepOnlyUsedEvents() {
    // The kernel sends every fork, exec, thread exit and more of the whole
    // machine. A socket filter lets only what the watch acts on wake the
    // thread: an exec, a new comm, and the end of a whole process (its
    // thread group leader). A load in the filter reads in network order, so
    // the constants are too; the pid and tgid compare alike either way.
    constexpr uint32_t kEvent = NLMSG_HDRLEN + offsetof(cn_msg, data);
    constexpr uint32_t kWhat = kEvent + offsetof(proc_event, what);
    constexpr uint32_t kExitPid = kEvent + offsetof(proc_event, event_data.exit.process_pid);
    constexpr uint32_t kExitTgid = kEvent + offsetof(proc_event, event_data.exit.process_tgid);
    std::array<sock_filter, 11> code{{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kWhat),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_EXEC), 8, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_COMM), 7, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_EXIT), 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kExitTgid),
        BPF_STMT(BPF_ST, 0),
        BPF_STMT(BPF_LDX | BPF_W | BPF_MEM, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kExitPid),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_X, 0, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, 0),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFF),
    }};
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    // Without the filter the watch works the same, only woken more often.
    if (::setsockopt(socket_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) != 0) {
        DebugLine(std::string("process watch: no event filter: ") + std::strerror(errno));
    }
}

std::string ProcConnectorWatch::Description() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_.empty()) return failure_;
    return "programs starting and ending (process events)";
}

bool ProcConnectorWatch::Start(IProgramWatchSink& sink) {
    if (thread_.joinable()) return true;
    std::string error;
    if (!Open(error) || wake_.Descriptor() < 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = wake_.Descriptor() < 0 ? "no event descriptor for the process watch" : error;
        return false;
    }
    stopping_ = false;
    thread_ = std::thread([this, &sink] { Run(sink); });
    return true;
}

void ProcConnectorWatch::Stop() {
    stopping_ = true;
    wake_.Raise();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    wake_.Clear();
}

void ProcConnectorWatch::SetLinkedNames(std::vector<std::string> names) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        names_ = std::move(names);
        namesChanged_ = true;
    }
    wake_.Raise();
}

void ProcConnectorWatch::Run(IProgramWatchSink& sink) {
    LinkedProcesses processes(procRoot_);
    std::vector<uint8_t> buffer(kReceiveBytes);
    bool listening = true;
    std::string error;
    while (!stopping_.load()) {
        bool rescan = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (namesChanged_) {
                processes.SetNames(names_);
                namesChanged_ = false;
                rescan = true;
            }
        }
        // With nothing linked the kernel is asked to keep its events: the
        // thread then wakes only for a new name or the stop.
        if (processes.HasNames() != listening) {
            listening = processes.HasNames();
            if (!Subscribe(listening, error)) {
                std::lock_guard<std::mutex> lock(mutex_);
                failure_ = error;
            }
        }
        if (rescan) processes.Rescan();
        if (!processes.HasNames()) processes.Clear();
        if (processes.TakeChange()) sink.OnRunningPrograms(processes.Matching());

        std::array<pollfd, 2> waits{{{wake_.Descriptor(), POLLIN, 0}, {socket_, POLLIN, 0}}};
        const nfds_t count = listening ? 2 : 1;
        if (::poll(waits.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::string("the process watch stopped: ") + std::strerror(errno);
            return;
        }
        if ((waits[0].revents & POLLIN) != 0) wake_.Clear();
        if (!listening || (waits[1].revents & POLLIN) == 0) {
            continue;
        }
        // Take every queued event; a lost one (the socket's buffer ran
        // over) is made good by a look at every process.
        for (;;) {
            const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
            if (got < 0) {
                if (errno == ENOBUFS) {
                    processes.Rescan();
                    continue;
                }
                break;  // EAGAIN: all read
            }
            // The messages are copied out of the buffer: they need not be aligned.
            const size_t received = static_cast<size_t>(got);
            size_t offset = 0;
            while (offset + sizeof(nlmsghdr) <= received) {
                nlmsghdr header{};
                std::memcpy(&header, buffer.data() + offset, sizeof(header));
                if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > received - offset) break;
                if (header.nlmsg_type != NLMSG_ERROR && header.nlmsg_type != NLMSG_NOOP &&
                    header.nlmsg_len >= NLMSG_LENGTH(sizeof(cn_msg) + sizeof(proc_event))) {
                    HandleEvent(buffer.data() + offset + NLMSG_HDRLEN, processes);
                }
                offset += NLMSG_ALIGN(header.nlmsg_len);
            }
        }
        if (processes.TakeChange()) sink.OnRunningPrograms(processes.Matching());
    }
}

}  // namespace ivra
