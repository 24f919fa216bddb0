/*
 * Decides which kind of screen session the environment offers, makes the X11 source, parses a
 * fixed "RRGGBB" colour, and implements the source that only hands that colour on. The fixed
 * source has no thread: Start reports kRunning and then delivers the colour at once, inside the
 * call, to the sinks it was given. Stop reports the reset state to the same state sink before
 * forgetting it.
 */
#include "companion/ScreenSources.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "companion/XcbScreenSource.h"

namespace ivra::companion {

namespace {

// An empty value counts as unset, so an exported but empty $WAYLAND_DISPLAY falls through to the
// $DISPLAY check.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Reads hexadecimal digits most significant first: "7f" gives 7 x 16 + 15 = 127. Any other
// character, such as a sign or a space, gives none.
std::optional<uint8_t> HexByte(std::string_view two) {
    uint8_t value = 0;
    for (const char c : two) {
        uint8_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint8_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint8_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint8_t>(c - 'A' + 10);
        else return std::nullopt;
        value = static_cast<uint8_t>(value * 16 + digit);
    }
    return value;
}

}  // namespace

ScreenSession DetectScreenSession() {
    if (IsSet("WAYLAND_DISPLAY")) return {ScreenSessionKind::kWaylandPortal, {}};
    if (IsSet("DISPLAY")) return {ScreenSessionKind::kX11, {}};
    return {ScreenSessionKind::kNone, "no display: the screen colour needs an X11 or Wayland session"};
}

std::unique_ptr<light::IScreenColourSource> MakeX11ScreenSource(IClock& clock) {
    return std::make_unique<XcbScreenSource>(clock);
}

std::optional<light::ScreenColour> ParseFixedScreenColour(std::string_view text) {
    // Only exactly six characters are taken, so "#ff0000" and "fff" give none.
    if (text.size() != 6) return std::nullopt;
    const auto red = HexByte(text.substr(0, 2));
    const auto green = HexByte(text.substr(2, 2));
    const auto blue = HexByte(text.substr(4, 2));
    if (!red || !green || !blue) return std::nullopt;
    return light::ScreenColourOf(*red, *green, *blue);
}

FixedScreenColourSource::FixedScreenColourSource(const light::ScreenColour& colour) : colour_(colour) {}

void FixedScreenColourSource::Start(ColourSink colours, StateSink states) {
    // A second Start while running is ignored and keeps the first call's sinks.
    if (state_.phase == light::FeedSourceState::Phase::kRunning) return;
    states_ = std::move(states);
    char name[7];
    std::snprintf(name, sizeof name, "%02X%02X%02X", colour_[0], colour_[4], colour_[8]);
    state_ = {light::FeedSourceState::Phase::kRunning, std::string("fixed colour ") + name};
    // The state goes out before the colour, so a listener sees kRunning before its first colour.
    if (states_) states_(state_);
    if (colours) colours(colour_);
}

void FixedScreenColourSource::Stop() {
    if (state_.phase == light::FeedSourceState::Phase::kStopped) return;
    state_ = {};
    if (states_) states_(state_);
    // The sink is cleared only after the report, so the stopped state is the last thing it gets.
    states_ = {};
}

}  // namespace ivra::companion
