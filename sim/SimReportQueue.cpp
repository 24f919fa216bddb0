/*
 * A bounded queue of input reports, each stamped with the moment it becomes readable once the
 * backend's report latency has passed. Push appends under the mutex and wakes waiters. Read hands
 * out the front report once its time has come, and otherwise blocks until that time, until the
 * deadline or indefinitely. Abort clears the queue and makes Read return aborted at once. Fail
 * makes Read return failed only after the queued reports are drained. PassWriteLatency makes a
 * writer sit out the same latency, and the backend state is told when a reader blocks on an empty
 * queue and when it wakes.
 */
#include "SimReportQueue.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace ivra::sim {

SimReportQueue::SimReportQueue(std::shared_ptr<SimBackendState> backendState)
    : backendState_(std::move(backendState)) {}

bool SimReportQueue::Push(const uint8_t* data, size_t length) {
    // The latency is read before taking the queue's lock, so the backend state is never queried
    // while the mutex is held.
    const uint32_t latencyMs = backendState_->ReportLatencyMs();
    // Without latency the report is readable at once: no clock call.
    const SteadyClock::time_point readableAt =
        latencyMs == 0 ? SteadyClock::time_point{} : SteadyClock::now() + std::chrono::milliseconds(latencyMs);
    {
        std::lock_guard lock(mutex_);
        // Once aborted or failed, a push is refused without counting it as dropped.
        if (aborted_ || failed_) return false;
        // A full queue drops the new report rather than an old one, and counts it so DroppedCount
        // can show the loss.
        if (reports_.size() >= kCapacity) {
            ++dropped_;
            return false;
        }
        // The bytes are copied, so the caller's buffer may be reused as soon as Push returns; a
        // zero length queues an empty report.
        reports_.push_back(Report{std::vector<uint8_t>(data, data + length), readableAt});
    }
    cv_.notify_all();
    return true;
}

// A negative timeoutMs waits without a deadline, zero only polls, and a positive value waits up to
// that many milliseconds; got is zeroed first, so every result except kOk leaves it at 0.
HidIoResult SimReportQueue::Read(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) {
    got = 0;
    const bool finite = timeoutMs >= 0;
    // A negative timeout is clamped to 0 here; the deadline is only consulted when finite is true.
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock lock(mutex_);
    while (true) {
        if (aborted_) return HidIoResult::kAborted;
        const bool empty = reports_.empty();
        // A zero readableAt marks a report pushed without latency, and a zero now is not earlier
        // than it, so such a report passes the check below without reading the clock.
        const SteadyClock::time_point now = empty || reports_.front().readableAt == SteadyClock::time_point{}
                                                ? SteadyClock::time_point{}
                                                : SteadyClock::now();
        if (!empty && reports_.front().readableAt <= now) {
            const std::vector<uint8_t>& report = reports_.front().bytes;
            // A report longer than the buffer is cut to capacity and its tail is lost, since the
            // report is popped anyway: a 64-byte report read into 8 bytes gives got = 8.
            got = std::min(capacity, report.size());
            if (got > 0) std::memcpy(buffer, report.data(), got);
            reports_.pop_front();
            return HidIoResult::kOk;
        }
        // A failure surfaces only once the queue is empty, so reports pushed before Fail are still
        // delivered.
        if (empty && failed_) return HidIoResult::kFailed;
        // A zero timeout never waits, even for a report that becomes readable a moment later.
        if (timeoutMs == 0) return HidIoResult::kTimeout;
        const bool instant = finite && backendState_->InstantTimeouts();
        // Under instant timeouts, a finite read of an empty queue returns at once instead of
        // waiting for its deadline.
        if (empty && instant) return HidIoResult::kTimeout;

        // Wake for the report on the wire, or at the deadline, whichever
        // comes first; a report on the wire is awaited even under instant
        // timing.
        std::optional<SteadyClock::time_point> until;
        if (!empty) until = reports_.front().readableAt;
        if (finite && !instant) {
            // Once the deadline has passed, the read times out even though a report is still due
            // to become readable.
            if (SteadyClock::now() >= deadline) return HidIoResult::kTimeout;
            until = until ? std::min(*until, deadline) : deadline;
        }
        if (empty) {
            const auto ready = [this] { return aborted_ || failed_ || !reports_.empty(); };
            // ReaderBlocked and ReaderWoke bracket only the wait on an empty queue, not the wait
            // for a report still in flight.
            backendState_->ReaderBlocked();
            if (until) {
                cv_.wait_until(lock, *until, ready);
            } else {
                cv_.wait(lock, ready);
            }
            backendState_->ReaderWoke();
        } else {
            // Only an abort ends this wait early; a push does not, because the front report is
            // already known and the loop re-checks it when the wait ends.
            cv_.wait_until(lock, *until, [this] { return aborted_; });
        }
    }
}

// Returns false only on abort: a failure ends the wait early but still returns true.
bool SimReportQueue::PassWriteLatency() {
    const uint32_t latencyMs = backendState_->ReportLatencyMs();
    std::unique_lock lock(mutex_);
    if (latencyMs > 0) {
        cv_.wait_for(lock, std::chrono::milliseconds(latencyMs), [this] { return aborted_ || failed_; });
    }
    return !aborted_;
}

// Drops the queued reports but leaves the abort and fail flags and the drop count as they are.
void SimReportQueue::Discard() {
    std::lock_guard lock(mutex_);
    reports_.clear();
}

void SimReportQueue::Abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        reports_.clear();
    }
    cv_.notify_all();
}

void SimReportQueue::Fail() {
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
    }
    cv_.notify_all();
}

bool SimReportQueue::IsAborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
}

bool SimReportQueue::IsFailed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

size_t SimReportQueue::Size() const {
    std::lock_guard lock(mutex_);
    return reports_.size();
}

size_t SimReportQueue::DroppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

}  // namespace ivra::sim
