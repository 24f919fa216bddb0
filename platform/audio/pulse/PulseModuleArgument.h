// A PulseAudio module's argument as the server lists it
// ("sink_name=x sink_properties='device.description=\"A b\"'"): its keys
// and values, quotes taken off.
#pragma once

#include <map>
#include <string>

namespace ivra {

std::map<std::string, std::string> ParseModuleArgument(const std::string& argument);

}  // namespace ivra
