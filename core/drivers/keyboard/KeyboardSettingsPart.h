// The keyboard's system settings as a device part, by name: repeat rate and
// delay (kept in the profile only), the three switches and the report rate
// (written to the keyboard in its settings record).
#pragma once

#include "drivers/parts/SettingsPart.h"

namespace ivra {

class KestrelKeyboardDevice;

class KeyboardSettingsPart final : public ISettingsPart {
public:
    explicit KeyboardSettingsPart(KestrelKeyboardDevice& keyboard) : keyboard_(keyboard) {}

    std::optional<int> Value(const std::string& name) override;
    ChangeResult Change(const std::string& name, int value) override;

private:
    KestrelKeyboardDevice& keyboard_;
};

}  // namespace ivra
