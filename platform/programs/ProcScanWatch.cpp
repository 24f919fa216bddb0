/*
 * Runs the /proc scan on a thread of its own. SetLinkedNames and Stop change the shared state
 * under mutex_ and wake the thread through changed_. Run applies new names, rescans through
 * LinkedProcesses only while names are linked, and hands each change to the sink. The mutex is let
 * go around the rescan and around the sink call, so neither of them holds up a caller of
 * SetLinkedNames or Stop.
 */
#include "programs/ProcScanWatch.h"

#include <chrono>
#include <utility>

#include "programs/LinkedProcesses.h"

namespace ivra {

ProcScanWatch::ProcScanWatch(std::filesystem::path procRoot, unsigned intervalMs)
    : procRoot_(std::move(procRoot)), intervalMs_(intervalMs) {}

ProcScanWatch::~ProcScanWatch() {
    Stop();
}

std::string ProcScanWatch::Description() const {
    // For example, 3000 ms is whole seconds and reads "3 s", while 2500 ms is not and reads "2500
    // ms".
    const unsigned seconds = intervalMs_ / 1000;
    const std::string every =
        intervalMs_ % 1000 == 0 ? std::to_string(seconds) + " s" : std::to_string(intervalMs_) + " ms";
    return "a look at the running programs every " + every + " while a profile is linked";
}

bool ProcScanWatch::Start(IProgramWatchSink& sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Start while the thread runs keeps the first thread and the sink it was given.
    if (thread_.joinable()) return true;
    stopping_ = false;
    thread_ = std::thread([this, &sink] { Run(sink); });
    return true;
}

void ProcScanWatch::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Stop may be called from the sink on the watch's own thread, and that thread cannot join
    // itself: std::thread::join would throw there.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ProcScanWatch::SetLinkedNames(std::vector<std::string> names) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        names_ = std::move(names);
        namesChanged_ = true;
    }
    changed_.notify_all();
}

void ProcScanWatch::Run(IProgramWatchSink& sink) {
    LinkedProcesses processes(procRoot_);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Names reach LinkedProcesses only here, on the watch thread, so that object is used by
        // one thread alone.
        if (namesChanged_) {
            processes.SetNames(names_);
            namesChanged_ = false;
        }
        if (processes.HasNames()) {
            lock.unlock();
            processes.Rescan();
            scans_.fetch_add(1);
            lock.lock();
        } else {
            // With no names left, Clear drops what was matched before, so TakeChange below can
            // report it.
            processes.Clear();
        }
        if (processes.TakeChange()) {
            lock.unlock();
            sink.OnRunningPrograms(processes.Matching());
            lock.lock();
        }
        // The predicate covers spurious wake-ups and a notify sent before the wait began, because
        // both flags are set under the same mutex.
        const auto woken = [this] { return stopping_ || namesChanged_; };
        if (processes.HasNames()) {
            changed_.wait_for(lock, std::chrono::milliseconds(intervalMs_), woken);
        } else {
            // Nothing linked: nothing to look for until a name comes.
            changed_.wait(lock, woken);
        }
    }
}

}  // namespace ivra
