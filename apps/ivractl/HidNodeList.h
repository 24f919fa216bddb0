// The HID nodes present, grouped by node: what `hid list` prints and what a
// bug report (`device report`) includes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <json/value.h>

#include "hid/HidBackend.h"

namespace ivra::cli {

// The node part of an entry's path: what stands before the markers.
std::string HidNodeOf(const std::string& path);

// {"nodes":[{"node":PATH,"vendorId":N,"productId":N,"interface":N,
// "collections":[{"collection":N,"usagePage":N,"usage":N}]}]}
Json::Value HidNodesJson(const std::vector<HidInterfaceEntry>& entries);

// One line per node (ids and interface), one per collection under it;
// "no HID devices" when there are none.
void PrintHidNodes(std::ostream& out, const std::vector<HidInterfaceEntry>& entries);

}  // namespace ivra::cli
