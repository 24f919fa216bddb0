// The screen-colour sources a session can have, and the making of them
// outside the user interface: the X11 screen, and a fixed colour (a tool's
// `--source RRGGBB`, and a check of the keyboard without a screen). The
// desktop portal's screen cast needs D-Bus and the user's consent, so the
// graphical program makes that one itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "models/lighting/CompanionSources.h"

namespace ivra::companion {

enum class ScreenSessionKind { kX11, kWaylandPortal, kNone };

struct ScreenSession {
    ScreenSessionKind kind = ScreenSessionKind::kNone;
    std::string detail;  // for kNone, what the panel tells the user
};

// From $WAYLAND_DISPLAY and $DISPLAY: Wayland wins (the X root of Xwayland
// is black), then X11, else none.
ScreenSession DetectScreenSession();

std::unique_ptr<light::IScreenColourSource> MakeX11ScreenSource(IClock& clock);

// "RRGGBB" (hexadecimal, either case) as a colour; none for anything else.
std::optional<light::ScreenColour> ParseFixedScreenColour(std::string_view text);

// Hands one colour on at Start and holds it until Stop.
class FixedScreenColourSource final : public light::IScreenColourSource {
public:
    explicit FixedScreenColourSource(const light::ScreenColour& colour);

    void Start(ColourSink colours, StateSink states) override;
    void Stop() override;
    light::FeedSourceState State() const override { return state_; }

private:
    light::ScreenColour colour_;
    StateSink states_;
    light::FeedSourceState state_;
};

}  // namespace ivra::companion
