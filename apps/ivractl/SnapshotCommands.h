// ivractl device snapshot | device report: what a user attaches to a
// problem report.
#pragma once

#include <string>
#include <vector>

#include "CommandContext.h"
#include "VerbTable.h"

namespace ivra::cli {

// Reads the present device (--kind's, or the only one) and writes it to
// stdout as a simulated device file; a usage error of `deviceVerbs` when
// several kinds are present and none is picked.
int RunDeviceSnapshot(CommandContext& context, const VerbTable& deviceVerbs);

// Prints what a bug report needs about the machine and the devices.
int RunDeviceReport(CommandContext& context);

}  // namespace ivra::cli
