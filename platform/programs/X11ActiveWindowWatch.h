// The program watch of an X11 session: the window manager names the focused
// window in the root window's _NET_ACTIVE_WINDOW; the window's _NET_WM_PID
// and WM_CLASS say which program it belongs to. The watch has an X
// connection of its own and a thread that waits on it (and on a wake
// descriptor for Stop), so nothing runs while the focus stays.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/ChangeSignal.h"
#include "models/programs/ProgramWatch.h"

namespace ivra {

class X11ActiveWindowWatch final : public IProgramWatch {
public:
    explicit X11ActiveWindowWatch(std::string display, std::filesystem::path procRoot = "/proc");
    ~X11ActiveWindowWatch() override;

    // Whether an X server answers on `display` (the factory's test).
    static bool Reachable(const std::string& display);

    ProgramWatchMode Mode() const override { return ProgramWatchMode::kActiveWindow; }
    std::string Description() const override;
    bool Start(IProgramWatchSink& sink) override;
    void Stop() override;
    // The window watch reports every program; the names are not needed.
    void SetLinkedNames(std::vector<std::string>) override {}

private:
    struct Connection;
    void Run(IProgramWatchSink& sink);
    void SetState(std::string state);

    const std::string display_;
    const std::filesystem::path procRoot_;
    std::unique_ptr<Connection> connection_;
    ChangeSignal wake_;
    mutable std::mutex mutex_;
    std::string state_;  // what Description says
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ivra
