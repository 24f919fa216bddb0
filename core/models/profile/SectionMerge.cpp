#include "models/profile/SectionMerge.h"

#include <string>

namespace ivra {
namespace {

// One part: ours when we changed it, the file's otherwise.
const Json::Value& PickPart(const Json::Value& saved, const Json::Value& mine, const Json::Value& onDisk) {
    return mine == saved ? onDisk : mine;
}

// A list whose length nobody changed is merged element by element.
Json::Value MergeMember(const Json::Value& saved, const Json::Value& mine, const Json::Value& onDisk) {
    if (!saved.isArray() || !mine.isArray() || !onDisk.isArray() || saved.size() != mine.size() ||
        mine.size() != onDisk.size()) {
        return PickPart(saved, mine, onDisk);
    }
    Json::Value merged(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < mine.size(); ++i) merged.append(PickPart(saved[i], mine[i], onDisk[i]));
    return merged;
}

}  // namespace

Json::Value MergeSectionParts(const Json::Value& saved, const Json::Value& mine, const Json::Value& onDisk) {
    if (!saved.isObject() || !mine.isObject() || !onDisk.isObject()) return mine;
    Json::Value merged = onDisk;  // members only the file has stay
    for (const std::string& key : mine.getMemberNames()) {
        const Json::Value& ours = mine[key];
        if (saved.isMember(key) && saved[key] == ours) continue;  // not changed here: the file's stays
        merged[key] = saved.isMember(key) && onDisk.isMember(key) ? MergeMember(saved[key], ours, onDisk[key]) : ours;
    }
    // A member removed here goes, unless the file has a newer one.
    for (const std::string& key : saved.getMemberNames()) {
        if (!mine.isMember(key) && onDisk.isMember(key) && onDisk[key] == saved[key]) merged.removeMember(key);
    }
    return merged;
}

}  // namespace ivra
