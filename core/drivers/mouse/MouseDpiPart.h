// The mouse's DPI stages as a device part: the profile's stages, the
// current stage and the range the mouse reported; every change is stored,
// saved and written in the settings record.
#pragma once

#include "drivers/parts/DpiPart.h"

namespace ivra {

class KestrelMouseDevice;

class MouseDpiPart final : public IDpiPart {
public:
    explicit MouseDpiPart(KestrelMouseDevice& mouse) : mouse_(mouse) {}

    DpiView Dpi() override;
    ChangeResult SetStageEnabled(int stage, bool enabled) override;
    ChangeResult SetStageLevel(int stage, int level) override;
    ChangeResult SetStageDpi(int stage, int dpi) override;
    ChangeResult SelectStage(int stage) override;

private:
    KestrelMouseDevice& mouse_;
};

}  // namespace ivra
