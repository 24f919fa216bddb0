/*
 * Hands hot-plug reports from notifying threads to a waiter through a mutex, a condition variable
 * and two flags: Raise sets pending, Fail sets failed, and WaitForChange sleeps until either flag
 * is set, a stop arrives or the timeout ends.
 */
#include "discovery/HotPlugSignal.h"

#include <chrono>

namespace ivra {

void HotPlugSignal::Raise() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
    }
    changed_.notify_all();
}

void HotPlugSignal::Fail() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failed_ = true;
    }
    changed_.notify_all();
}

HotPlugWait HotPlugSignal::WaitForChange(int timeoutMs, std::stop_token stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto ready = [this] { return pending_ || failed_; };
    if (timeoutMs < 0) {
        changed_.wait(lock, stop, ready);
    } else {
        changed_.wait_for(lock, stop, std::chrono::milliseconds(timeoutMs), ready);
    }
    // Stop is checked before failure and failure before a change; only a reported change clears
    // pending, while failed stays set, so every later wait returns failure at once.
    if (stop.stop_requested()) return HotPlugWait::kStopped;
    if (failed_) return HotPlugWait::kFailed;
    if (!pending_) return HotPlugWait::kTimedOut;
    pending_ = false;
    return HotPlugWait::kChanged;
}

}  // namespace ivra
