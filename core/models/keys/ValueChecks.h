// The rules a macro event and a key assignment must meet before they are
// stored or sent to a device. The command-line tool and the window's editors
// ask the same functions, so both refuse the same values for the same
// reason. Each answer is "" for a value that is fine, else the reason,
// naming the valid range.
#pragma once

#include <cstddef>
#include <string>

#include "models/keys/Assignment.h"
#include "models/keys/MacroEvent.h"

namespace ivra {

// The event's "Button" travels as one byte.
constexpr int kMaxMacroEventButton = 255;

// Type 1 (mouse button), 4 or 5 (pointer move), 9 (modifier) or 10 (key);
// button 0..255; action "down" or "up".
std::string MacroEventProblem(const MacroEvent& event);

// A macro assignment (types 0x70 and 0x71) must name one of the kind's
// `macroCount` macros by its index (byte 1).
std::string AssignmentProblem(Assignment assignment, std::size_t macroCount);

}  // namespace ivra
