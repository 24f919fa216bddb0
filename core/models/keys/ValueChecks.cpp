/*
 * Each check returns at its first failing rule, so a caller gets one reason at a time and an empty
 * string means the value passed.
 */
#include "models/keys/ValueChecks.h"

namespace ivra {

std::string MacroEventProblem(const MacroEvent& event) {
    namespace t = macro_event_type;
    const bool knownType = event.type == t::kMouseButton || event.type == t::kHorizontalMove ||
                           event.type == t::kVerticalMove || event.type == t::kModifier || event.type == t::kKey;
    // The type is checked before button and action, so an event with several bad fields is
    // reported by its type first.
    if (!knownType) {
        return "event type " + std::to_string(event.type) +
               " is not one of 1 (mouse button), 4, 5 (pointer move), 9 (modifier), 10 (key)";
    }
    if (event.button < 0 || event.button > kMaxMacroEventButton) {
        return "button " + std::to_string(event.button) + " is out of range 0.." + std::to_string(kMaxMacroEventButton);
    }
    if (event.action != kActionDown && event.action != kActionUp) {
        return "action \"" + event.action + "\" is not down or up";
    }
    return {};
}

std::string AssignmentProblem(Assignment assignment, std::size_t macroCount) {
    // Assignments that are not macros always pass; a macro index passes only when it is below the
    // count.
    if (!IsMacroAssignment(assignment) || assignment.byte1 < macroCount) return {};
    const std::string which = "macro " + std::to_string(assignment.byte1) + " does not exist";
    // With no macros every macro index fails, and `macroCount - 1` would wrap round, so this case
    // gets its own text; with 3 macros, index 5 reads "macro 5 does not exist (valid: 0..2)".
    if (macroCount == 0) return which + " (there are no macros)";
    return which + " (valid: 0.." + std::to_string(macroCount - 1) + ")";
}

}  // namespace ivra
