// Merging a device section saved by this process with the one another
// process wrote meanwhile, part by part: a part is a member of the section
// (the light record "LightInfo", the settings "SystemStages", ...) and, in a
// list member of unchanged length such as "KeyList", each element.
//
// `saved` is the section as the file held it when this process last read
// or wrote it, `mine` the section this process wants to save, `onDisk` the
// section the file holds now. A part this process changed (mine differs
// from saved) is taken from `mine`, every other part from `onDisk`; so a
// part that only the other process changed keeps its newer value, and where
// both changed the same part, this save's value wins.
#pragma once

#include <json/value.h>

namespace ivra {

Json::Value MergeSectionParts(const Json::Value& saved, const Json::Value& mine, const Json::Value& onDisk);

}  // namespace ivra
