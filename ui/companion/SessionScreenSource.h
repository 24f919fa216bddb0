// The screen-colour source of the desktop session the window runs in: the
// X11 screen, the desktop portal's screen cast on Wayland, or, with no
// display at all, a source that says so whenever it is asked to start.
#pragma once

#include <memory>

#include "models/lighting/CompanionSources.h"

namespace ivra::companion {

std::unique_ptr<light::IScreenColourSource> MakeSessionScreenSource();

}  // namespace ivra::companion
