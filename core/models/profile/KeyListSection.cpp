/*
 * Uses BasicProfileData's key-list format: the section is placed in a scratch object, read or
 * changed there, and, when writing, moved back.
 */
#include "models/profile/KeyListSection.h"

#include <utility>

#include "models/profile/BasicProfileData.h"

namespace ivra {

std::vector<KeyRecord> ReadKeyListSection(const Json::Value& section) {
    BasicProfileData data;
    data.MutableDeviceSection() = section;
    return data.GetKeyList();
}

void WriteKeyListSection(Json::Value& section, const std::vector<KeyRecord>& keys) {
    if (keys.empty()) return;
    BasicProfileData data;
    // Moving the section in and back out keeps its other members without a copy.
    data.MutableDeviceSection() = std::move(section);
    data.SetKeyList(keys);
    section = std::move(data.MutableDeviceSection());
    // SetKeyList has made the list and its first keys.size() elements objects.
    Json::Value& list = section["KeyList"];
    for (size_t i = 0; i < keys.size(); ++i)
        list[static_cast<Json::ArrayIndex>(i)]["DefaultAssignment"] = keys[i].defaults.Encoded();
}

}  // namespace ivra
