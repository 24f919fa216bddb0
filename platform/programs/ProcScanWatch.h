// The program watch of last resort: a look at the running programs every
// kProcessScanMs, only while a profile is linked (the thread sleeps without
// a time-out otherwise).
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "models/programs/ProgramWatch.h"

namespace ivra {

class ProcScanWatch final : public IProgramWatch {
public:
    explicit ProcScanWatch(std::filesystem::path procRoot = "/proc", unsigned intervalMs = kProcessScanMs);
    ~ProcScanWatch() override;

    ProgramWatchMode Mode() const override { return ProgramWatchMode::kProcessScan; }
    std::string Description() const override;
    bool Start(IProgramWatchSink& sink) override;
    void Stop() override;
    void SetLinkedNames(std::vector<std::string> names) override;

    // How many looks at /proc were made (tests: none while nothing is linked).
    uint64_t Scans() const { return scans_.load(); }

private:
    void Run(IProgramWatchSink& sink);

    const std::filesystem::path procRoot_;
    const unsigned intervalMs_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
    bool namesChanged_ = false;
    bool stopping_ = false;
    std::atomic<uint64_t> scans_{0};
    std::thread thread_;
};

}  // namespace ivra
