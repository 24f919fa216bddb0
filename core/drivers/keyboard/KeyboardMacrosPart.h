// The keyboard's macros as a device part: their folder, the names its key
// labels use and the size of its macro memory.
#pragma once

#include "drivers/parts/MacrosPart.h"

namespace ivra {

class KestrelKeyboardDevice;

class KeyboardMacrosPart final : public IMacrosPart {
public:
    explicit KeyboardMacrosPart(KestrelKeyboardDevice& keyboard) : keyboard_(keyboard) {}

    std::string MacroFolder() const override;
    std::vector<std::string> MacroNames() override;
    int MemoryBytes() const override;

private:
    KestrelKeyboardDevice& keyboard_;
};

}  // namespace ivra
