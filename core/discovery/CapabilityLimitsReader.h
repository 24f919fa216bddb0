// Reads an option row's "capabilities" member: what this model offers of
// its protocol. For example
//   "capabilities": {"effects": [1, 2, 3], "perLedColours": false,
//                    "maxBrightness": 4, "maxSpeed": 4}
// Every member is optional; a member of the wrong type or out of range is
// refused with its name, and nothing is taken from the row.
#pragma once

#include <string>

#include <json/value.h>

#include "discovery/CapabilityLimits.h"

namespace ivra {

// The most effects a row may list.
constexpr size_t kMaxLimitedEffects = 256;

// False with the fault in `error` ("effects: not an array of effect indices").
bool ReadCapabilityLimits(const Json::Value& member, CapabilityLimits& limits, std::string& error);

}  // namespace ivra
