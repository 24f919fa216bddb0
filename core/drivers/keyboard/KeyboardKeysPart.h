// The keyboard's keys as a device part: the profile's key list, changed,
// saved and written as the key table, and the table the keyboard reported.
#pragma once

#include "drivers/parts/KeysPart.h"

namespace ivra {

class KestrelKeyboardDevice;

class KeyboardKeysPart final : public IKeysPart {
public:
    explicit KeyboardKeysPart(KestrelKeyboardDevice& keyboard) : keyboard_(keyboard) {}

    std::vector<KeyRecord> KeyList() override;
    ChangeResult SetKeyAssignment(int position, Assignment assignment) override;
    ChangeResult RestoreKeyDefault(int position) override;
    KeyTableView KeyTable() const override;

private:
    KestrelKeyboardDevice& keyboard_;
};

}  // namespace ivra
