// The mouse's pointer settings and report rate as a device part, by name:
// the report rate is written to the mouse in its settings record; pointer
// speed, precision, double-click time and wheel scrolling are the
// computer's and kept in the profile only.
#pragma once

#include "drivers/parts/SettingsPart.h"

namespace ivra {

class KestrelMouseDevice;

class MouseSettingsPart final : public ISettingsPart {
public:
    explicit MouseSettingsPart(KestrelMouseDevice& mouse) : mouse_(mouse) {}

    std::optional<int> Value(const std::string& name) override;
    ChangeResult Change(const std::string& name, int value) override;

private:
    KestrelMouseDevice& mouse_;
};

}  // namespace ivra
