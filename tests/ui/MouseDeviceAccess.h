// What the mouse page's tests ask of the mouse's own driver object, kept out
// of the test files: the driver's header cannot share a file with the
// window's headers (both name a ScreenSize and a MouseButton).
#pragma once

#include <string>

namespace ivra {
class KestrelUSBDevice;
}

namespace ivra::testing {

// The profile file the mouse's driver keeps its settings in; empty for a
// device that is no mouse.
std::string MouseProfilePath(KestrelUSBDevice& device);

}  // namespace ivra::testing
