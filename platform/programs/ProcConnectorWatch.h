// The program watch without a display where the kernel allows it: the
// process connector (netlink) says when a process starts a program or ends,
// so a linked program is seen at once without looking at /proc in turn.
// Listening needs privileges (CAP_NET_ADMIN): Open says whether it can.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/ChangeSignal.h"
#include "models/programs/ProgramWatch.h"

namespace ivra {

class ProcConnectorWatch final : public IProgramWatch {
public:
    explicit ProcConnectorWatch(std::filesystem::path procRoot = "/proc");
    ~ProcConnectorWatch() override;

    // Opens the connector and subscribes to process events; false with the
    // reason in `error` when the kernel refuses (no privileges, another
    // network namespace). The socket is kept for Start.
    bool Open(std::string& error);

    ProgramWatchMode Mode() const override { return ProgramWatchMode::kProcessEvents; }
    std::string Description() const override;
    bool Start(IProgramWatchSink& sink) override;
    void Stop() override;
    void SetLinkedNames(std::vector<std::string> names) override;

private:
    void Run(IProgramWatchSink& sink);
    // Tells the kernel to send (or stop sending) process events.
    bool Subscribe(bool listen, std::string& error);
    // Lets only the events the watch acts on through to the socket.
    void KeepOnlyUsedEvents();
    void CloseSocket();

    const std::filesystem::path procRoot_;
    int socket_ = -1;
    ChangeSignal wake_;
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    bool namesChanged_ = false;
    std::string failure_;  // why events stopped coming
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ivra
