// A timed script of things that happen to a simulated device while a
// program runs: unplug, plug, an event, the receiver link going down or up,
// and what the user does on the device (keys pressed and released, settings
// changed with the device's own buttons, another settings slot or DPI stage
// chosen) or what its battery does.
// Given as the "script" key of a device file (sim/README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace ivra::sim {

enum class SimScriptAction {
    kUnplug,
    kPlug,
    kEvent,
    kLinkDown,
    kLinkUp,
    kKeyPress,
    kKeyRelease,
    kDeviceSettings,
    kSlot,
    kDpiStage,
    kPower,
};

struct SimScriptStep {
    uint32_t atMs = 0;  // from the start of the run
    SimScriptAction action = SimScriptAction::kEvent;
    uint16_t code = 0;              // for Event
    uint8_t key = 0;                // for KeyPress and KeyRelease: the keyboard's key index
    std::vector<uint8_t> settings;  // for DeviceSettings: the settings record
    uint8_t slot = 0;               // for Slot
    uint8_t stage = 0;              // for DpiStage
    uint8_t battery = 0;            // for Power: percent
    uint8_t charge = 0;             // for Power: charge state
    std::optional<uint8_t> phone;   // for Power: the phone on a pad's charging surface, when given
};

// Parses the "script" array (steps are sorted by time, stable). On failure
// `error` names the step and the key.
bool ParseSimScript(const Json::Value& script, std::vector<SimScriptStep>& steps, std::string& error);

// Parses a receiver's "link" array, [{"afterMs": N, "linked": BOOL}, ...],
// into LinkDown and LinkUp steps at those times (sorted, stable). On failure
// `error` names the entry and the key.
bool ParseSimLinkScript(const Json::Value& link, std::vector<SimScriptStep>& steps, std::string& error);

const char* SimScriptActionName(SimScriptAction action);

}  // namespace ivra::sim
