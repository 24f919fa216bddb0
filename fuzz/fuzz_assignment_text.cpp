// libFuzzer target: the texts ivractl's key and macro event verbs take (an
// assignment's English name, a delay) and the value checks every change goes
// through; an event the checks pass reaches the device's bytes whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/keys/AssignmentFromName.h"
#include "models/keys/AssignmentName.h"
#include "models/keys/EnglishKeyNames.h"
#include "models/keys/MacroEvent.h"
#include "models/keys/ValueChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> macros = {"macro_1", std::string(text.substr(0, 16))};
    for (const ivra::KeyDeviceFamily family : {ivra::KeyDeviceFamily::kKeyboard, ivra::KeyDeviceFamily::kMouse}) {
        const std::optional<ivra::Assignment> assignment = ivra::AssignmentFromName(text, macros, family);
        if (!assignment) continue;
        (void)ivra::AssignmentProblem(*assignment, macros.size());
        (void)ivra::EnglishAssignmentText(ivra::AssignmentName(*assignment, macros, family));
    }
    (void)ivra::ParseDelayText(text);
    if (size >= 6) {
        // Six bytes as an event: type, button (two bytes, signed), action, delay.
        ivra::MacroEvent event;
        event.type = data[0];
        event.button = static_cast<int16_t>(data[1] | (data[2] << 8));
        event.action = (data[3] & 1) != 0 ? ivra::kActionDown : std::string(text.substr(6, 4));
        event.delay = static_cast<uint16_t>(data[4] | (data[5] << 8));
        if (ivra::MacroEventProblem(event).empty()) {
            // What passes reaches the device whole: its bytes read back.
            const std::array<uint8_t, 4> bytes = ivra::EventToDeviceEvent(event);
            if (bytes[3] != event.button || (bytes[2] & 0x7F) != event.type) __builtin_trap();
        }
    }
    return 0;
}
