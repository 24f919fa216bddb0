// A feed source's state as any thread reads it, told to the sink the source
// was started with whenever it changes. The sink is called outside the lock,
// so it may read the state back.
#pragma once

#include <functional>
#include <mutex>

#include "models/lighting/CompanionSources.h"

namespace ivra::light {

class FeedStateReporter {
public:
    using Sink = std::function<void(const FeedSourceState&)>;

    // Start and Stop set it, while the source's thread does not run.
    void SetSink(Sink sink);
    // The new state, told to the sink when it differs from the last; true
    // when it did.
    bool Report(const FeedSourceState& state);
    FeedSourceState State() const;

private:
    mutable std::mutex mutex_;
    FeedSourceState state_;
    Sink sink_;
};

}  // namespace ivra::light
