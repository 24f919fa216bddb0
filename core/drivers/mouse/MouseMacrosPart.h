// The mouse's macros as a device part: their folder, the names its button
// labels use and the size of its macro memory.
#pragma once

#include "drivers/parts/MacrosPart.h"

namespace ivra {

class KestrelMouseDevice;

class MouseMacrosPart final : public IMacrosPart {
public:
    explicit MouseMacrosPart(KestrelMouseDevice& mouse) : mouse_(mouse) {}

    std::string MacroFolder() const override;
    std::vector<std::string> MacroNames() override;
    int MemoryBytes() const override;

private:
    KestrelMouseDevice& mouse_;
};

}  // namespace ivra
