/*
 * Picks the screen-colour source for the session that DetectScreenSession finds. X11 gets the X11
 * source and Wayland gets the portal screen cast, both on the default system clock. Anything else
 * gets a source that runs nothing and only reports the detection's reason as unavailable.
 */
#include "companion/SessionScreenSource.h"

#include <string>
#include <utility>

#include "base/Clock.h"
#include "companion/PortalScreenSource.h"
#include "companion/ScreenSources.h"

namespace ivra::companion {

namespace {

// No screen to sample: Start reports why, and nothing runs.
class UnavailableScreenSource final : public light::IScreenColourSource {
public:
    explicit UnavailableScreenSource(std::string why) : why_(std::move(why)) {}
    // No colours are ever produced. Each Start stores the kUnavailable state with the reason and
    // reports it, so every start attempt repeats the reason; a null state sink only skips the
    // report.
    void Start(ColourSink /*colours*/, StateSink states) override {
        state_ = {light::FeedSourceState::Phase::kUnavailable, why_};
        if (states) states(state_);
    }
    // Stop returns the state to its default, which State reads until the next Start.
    void Stop() override { state_ = {}; }
    light::FeedSourceState State() const override { return state_; }

private:
    std::string why_;
    light::FeedSourceState state_;
};

}  // namespace

std::unique_ptr<light::IScreenColourSource> MakeSessionScreenSource() {
    const ScreenSession session = DetectScreenSession();
    switch (session.kind) {
        case ScreenSessionKind::kX11: return MakeX11ScreenSource(DefaultSystemClock());
        case ScreenSessionKind::kWaylandPortal: return std::make_unique<PortalScreenSource>(DefaultSystemClock());
        case ScreenSessionKind::kNone: break;
    }
    // kNone, and any kind the switch does not name, ends here with the detection's detail as the
    // reason.
    return std::make_unique<UnavailableScreenSource>(session.detail);
}

}  // namespace ivra::companion
