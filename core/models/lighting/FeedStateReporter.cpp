/*
 * Keeps the last reported feed state under a mutex and tells the sink only of changes, calling it
 * after the lock is released.
 */
#include "models/lighting/FeedStateReporter.h"

#include <utility>

namespace ivra::light {

void FeedStateReporter::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

bool FeedStateReporter::Report(const FeedSourceState& state) {
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An equal state is dropped here, so repeated reports never reach the sink.
        if (state == state_) return false;
        state_ = state;
        sink = sink_;
    }
    if (sink) sink(state);
    return true;
}

FeedSourceState FeedStateReporter::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

}  // namespace ivra::light
