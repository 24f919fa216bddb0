// Samples a PipeWire video stream (a screen cast) into one colour: a
// stream of our own consumes the node's raw video in a 32-bit RGB layout
// (BGRx, RGBx, xRGB, xBGR and their alpha variants), keeps only the newest
// frame, reads at most ten frames a second into the screen grid and hands
// the reduced colour on when it changed (and the first one). Frames between
// samples are given back untouched.
//
// PipeWire's own loop thread runs the stream; Stop ends it without waiting
// for the daemon, and nothing is handed on after it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Clock.h"
#include "models/lighting/ScreenColourReducer.h"

namespace ivra::companion {

class PipeWireVideoSampler {
public:
    static constexpr uint32_t kSamplePeriodMs = 100;
    static constexpr uint32_t kAnyNode = 0xffffffff;

    using ColourSink = std::function<void(const light::RgbCell&)>;  // the stream's thread
    using EndSink = std::function<void(const std::string& why)>;    // the stream's thread; once

    explicit PipeWireVideoSampler(IClock& clock);
    ~PipeWireVideoSampler();
    PipeWireVideoSampler(const PipeWireVideoSampler&) = delete;
    PipeWireVideoSampler& operator=(const PipeWireVideoSampler&) = delete;

    // Connects through `remoteFd` (a remote the desktop portal opened; taken
    // over and closed by the sampler), or to the session's daemon for -1,
    // and consumes node `nodeId`. `ended` is told when the stream or the
    // connection fails or ends. False with `error` when it cannot begin.
    bool Start(int remoteFd, uint32_t nodeId, ColourSink colours, EndSink ended, std::string& error);
    void Stop();

    uint64_t SamplesTaken() const { return samples_.load(); }

    struct State;

private:
    IClock& clock_;
    std::unique_ptr<State> state_;
    std::atomic<uint64_t> samples_{0};
};

}  // namespace ivra::companion
