// The values a device keeps among its settings, by name (the names and
// ranges are the device's capabilities' settings): read from the profile,
// changed, saved and, where the device keeps the value, written.
#pragma once

#include <optional>
#include <string>

#include "drivers/parts/ChangeResult.h"

namespace ivra {

class ISettingsPart {
public:
    virtual ~ISettingsPart() = default;
    // The stored value, or nothing for a name the device does not have.
    virtual std::optional<int> Value(const std::string& name) = 0;
    // A value outside the setting's range, or a name it does not have, is
    // refused and changes nothing.
    virtual ChangeResult Change(const std::string& name, int value) = 0;
};

}  // namespace ivra
