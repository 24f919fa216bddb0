// The program's own settings (AppCommands.cpp): app battery-threshold.
#pragma once

#include <string>
#include <vector>

#include "CommandContext.h"

namespace ivra::cli {

int RunAppCommand(CommandContext& context, const std::vector<std::string>& args);

}  // namespace ivra::cli
