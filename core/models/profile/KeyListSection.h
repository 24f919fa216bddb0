// The "KeyList" member of a device section as a list of key records: element
// i holds key i's current ("Assignment") and default ("DefaultAssignment")
// assignments. Shared by every device kind's settings model.
#pragma once

#include <vector>

#include <json/value.h>

#include "models/keys/KeyRecord.h"

namespace ivra {

// One record per element; a missing list reads as none.
std::vector<KeyRecord> ReadKeyListSection(const Json::Value& section);

// Stores both assignments of every record, keeping the elements' other
// members and any elements past the list. An empty list writes nothing, so a
// section without a key list does not gain an empty one.
void WriteKeyListSection(Json::Value& section, const std::vector<KeyRecord>& keys);

}  // namespace ivra
