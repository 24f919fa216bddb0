// The mouse's ten buttons as a device part: the profile's key list, changed,
// saved and written as the key table, and the key table the mouse reported
// with each button's place in it (position b = button b).
#pragma once

#include "drivers/parts/KeysPart.h"

namespace ivra {

class KestrelMouseDevice;

class MouseKeysPart final : public IKeysPart {
public:
    explicit MouseKeysPart(KestrelMouseDevice& mouse) : mouse_(mouse) {}

    std::vector<KeyRecord> KeyList() override;
    ChangeResult SetKeyAssignment(int position, Assignment assignment) override;
    ChangeResult RestoreKeyDefault(int position) override;
    KeyTableView KeyTable() const override;

private:
    KestrelMouseDevice& mouse_;
};

}  // namespace ivra
