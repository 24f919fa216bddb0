// What each light position of a device's page shows, so that painting a
// frame touches (and repaints) only the positions whose colour or level
// changed. Owner thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/DeviceView.h"
#include "models/lighting/LightTables.h"

namespace ivra {

class PaintedLights {
public:
    // The page was built again: nothing on it is known.
    void Forget() { painted_.clear(); }
    // Shows each colour buffer entry (red, green, blue, brightness) on the
    // page's light position of the same number, where the page shows one.
    void Paint(IDeviceView& page, const std::vector<uint32_t>& colours);

private:
    struct Shown {
        bool known = false;
        light::Rgb colour;
        uint8_t level = 0;
    };
    std::vector<Shown> painted_;
};

}  // namespace ivra
