/*
 * Turns JSON arrays from a device file into timed script steps. ParseStep checks a single object:
 * it allows only known keys, requires an atMs of at most one day and a "do" that names a row of
 * kActions, and accepts only the argument keys that this row lists. It then range-checks each
 * argument into the step. ParseSimScript and ParseSimLinkScript stop at the first bad entry, with
 * an error that names the entry's path and key. Both stable-sort the result by time, so steps that
 * share a time keep their written order. SimScriptActionName maps an action back to its script
 * name through the same table.
 */
#include "SimScript.h"

#include <algorithm>
#include <optional>
#include <set>

#include <json/value.h>

#include "SimFirmwareMemory.h"
#include "SimHexText.h"

namespace ivra::sim {

namespace {

// 24 × 3600 × 1000 = 86,400,000 ms, one day, which fits the uint32_t atMs.
constexpr uint32_t kLongestScriptMs = 24u * 3600u * 1000u;

// Each row pairs an action with its script name and the argument keys it accepts; which of those
// keys are required is decided by ParseStep's switch.
struct ActionName {
    SimScriptAction action;
    const char* name;
    // The further keys the step takes, if any.
    const char* argument = nullptr;
    const char* secondArgument = nullptr;
    // A key the step may leave out.
    const char* optionalArgument = nullptr;
};

// A power step takes battery and charge and may also take phone; unplug, plug, linkDown and linkUp
// take no argument.
constexpr ActionName kActions[] = {
    {SimScriptAction::kUnplug, "unplug"},
    {SimScriptAction::kPlug, "plug"},
    {SimScriptAction::kEvent, "event", "code"},
    {SimScriptAction::kLinkDown, "linkDown"},
    {SimScriptAction::kLinkUp, "linkUp"},
    {SimScriptAction::kKeyPress, "keyPress", "key"},
    {SimScriptAction::kKeyRelease, "keyRelease", "key"},
    {SimScriptAction::kDeviceSettings, "deviceSettings", "hex"},
    {SimScriptAction::kSlot, "slot", "slot"},
    {SimScriptAction::kDpiStage, "dpiStage", "stage"},
    {SimScriptAction::kPower, "power", "battery", "charge", "phone"},
};

// This text is kept apart from kActions, so a new action has to be added to both for the error
// message to list it.
constexpr const char kActionList[] =
    "unplug, plug, event, linkDown, linkUp, keyPress, keyRelease, deviceSettings, slot, dpiStage, power";

// The further keys, and who may give them.
struct Argument {
    const char* key;
    const char* onlyWith;
};

// Every key here must also appear in ParseStep's kAllowed set; onlyWith becomes the error text
// when an action that does not list the key is given it.
constexpr Argument kArguments[] = {
    {"code", "only an event takes a code"},
    {"key", "only keyPress and keyRelease take a key"},
    {"hex", "only deviceSettings takes hex"},
    {"slot", "only a slot step takes a slot"},
    {"stage", "only a dpiStage step takes a stage"},
    {"battery", "only a power step takes a battery level"},
    {"charge", "only a power step takes a charge state"},
    {"phone", "only a power step takes a phone type"},
};

// The highest DPI stage an event can carry (4 bits).
constexpr int64_t kLastEventStage = 15;

// A missing member reads as a null value, which is not integral, so a single call checks both that
// the key is present and that it is in range.
std::optional<int64_t> IntegerIn(const Json::Value& value, int64_t min, int64_t max) {
    if (!value.isIntegral() || !value.isInt64() || value.asInt64() < min || value.asInt64() > max) {
        return std::nullopt;
    }
    return value.asInt64();
}

// Errors carry the entry's path and key, as in key "script[2].code": must be an integer between 1
// and 65535.
bool ParseStep(const Json::Value& item, const std::string& where, SimScriptStep& step, std::string& error) {
    const auto fail = [&](const std::string& key, const std::string& what) {
        error = "key \"" + where + (key.empty() ? "" : "." + key) + "\": " + what;
        return false;
    };
    if (!item.isObject()) return fail("", "must be an object");
    // Unknown keys are rejected before anything else, so a misspelt "atms" is reported as an
    // unknown key rather than as a missing atMs.
    static const std::set<std::string> kAllowed = {"atMs", "do",    "code",    "key",    "hex",
                                                   "slot", "stage", "battery", "charge", "phone"};
    for (const std::string& name : item.getMemberNames()) {
        if (kAllowed.count(name) == 0) return fail(name, "unknown key");
    }
    const std::optional<int64_t> at = IntegerIn(item["atMs"], 0, kLongestScriptMs);
    if (!at) return fail("atMs", "must be an integer between 0 and " + std::to_string(kLongestScriptMs));
    step.atMs = static_cast<uint32_t>(*at);

    const Json::Value& action = item["do"];
    // A "do" that is not a string becomes an empty name, which matches no row and gets the same
    // error as an unknown action.
    const std::string name = action.isString() ? action.asString() : std::string();
    const ActionName* found = nullptr;
    for (const ActionName& a : kActions) {
        if (name == a.name) found = &a;
    }
    if (found == nullptr) return fail("do", std::string("must be one of ") + kActionList);
    step.action = found->action;

    // Any argument key the action does not list is refused if present: {"do":"plug","code":5}
    // fails with "only an event takes a code".
    for (const Argument& argument : kArguments) {
        const auto named = [&](const char* key) { return key != nullptr && std::string(argument.key) == key; };
        const bool takes = named(found->argument) || named(found->secondArgument) || named(found->optionalArgument);
        if (!takes && item.isMember(argument.key)) return fail(argument.key, argument.onlyWith);
    }
    switch (step.action) {
        case SimScriptAction::kEvent: {
            // Code 0 is refused; any value from 1 through 65535 is accepted here, whatever range
            // the device's event collection covers.
            const std::optional<int64_t> code = IntegerIn(item["code"], 1, 0xFFFF);
            if (!code) return fail("code", "must be an integer between 1 and 65535");
            step.code = static_cast<uint16_t>(*code);
            break;
        }
        case SimScriptAction::kKeyPress:
        case SimScriptAction::kKeyRelease: {
            const std::optional<int64_t> key = IntegerIn(item["key"], 0, 255);
            if (!key) return fail("key", "must be an integer between 0 and 255");
            step.key = static_cast<uint8_t>(*key);
            break;
        }
        case SimScriptAction::kDeviceSettings: {
            const Json::Value& hex = item["hex"];
            if (!hex.isString()) return fail("hex", "must be a hex string");
            std::string why;
            // The device's own record size is checked when the script is
            // given to a device (SimDeviceFile).
            if (!ParseHexBytes(hex.asString(), SimFirmwareMemory::kMaxSettingsRecordSize, step.settings, why)) {
                return fail("hex", why);
            }
            break;
        }
        case SimScriptAction::kSlot: {
            // Slots are numbered from 0, so the highest allowed is kSettingsSlots - 1.
            const std::optional<int64_t> slot = IntegerIn(item["slot"], 0, SimFirmwareMemory::kSettingsSlots - 1);
            if (!slot) {
                return fail("slot", "must be an integer between 0 and " +
                                        std::to_string(SimFirmwareMemory::kSettingsSlots - 1));
            }
            step.slot = static_cast<uint8_t>(*slot);
            break;
        }
        case SimScriptAction::kDpiStage: {
            // The stage is capped at 15 because an event carries it in 4 bits.
            const std::optional<int64_t> stage = IntegerIn(item["stage"], 0, kLastEventStage);
            if (!stage) return fail("stage", "must be an integer between 0 and " + std::to_string(kLastEventStage));
            step.stage = static_cast<uint8_t>(*stage);
            break;
        }
        case SimScriptAction::kPower: {
            // Battery and charge are required; a missing key fails its range check.
            const std::optional<int64_t> battery = IntegerIn(item["battery"], 0, 100);
            if (!battery) return fail("battery", "must be an integer between 0 and 100");
            const std::optional<int64_t> charge = IntegerIn(item["charge"], 0, 255);
            if (!charge) return fail("charge", "must be an integer between 0 and 255");
            step.battery = static_cast<uint8_t>(*battery);
            step.charge = static_cast<uint8_t>(*charge);
            // phone is optional and stays nullopt when absent, but a phone key given with a bad
            // value is still an error.
            if (item.isMember("phone")) {
                const std::optional<int64_t> phone = IntegerIn(item["phone"], 0, 255);
                if (!phone) return fail("phone", "must be an integer between 0 and 255");
                step.phone = static_cast<uint8_t>(*phone);
            }
            break;
        }
        // These actions take no argument; each enumerator has its own case, so no value falls
        // through unhandled.
        case SimScriptAction::kUnplug:
        case SimScriptAction::kPlug:
        case SimScriptAction::kLinkDown:
        case SimScriptAction::kLinkUp: break;
    }
    return true;
}

}  // namespace

// Steps are cleared first and filled only on success, so a failed parse leaves them empty.
bool ParseSimScript(const Json::Value& script, std::vector<SimScriptStep>& steps, std::string& error) {
    steps.clear();
    if (!script.isArray()) {
        error = "key \"script\": must be an array";
        return false;
    }
    std::vector<SimScriptStep> parsed;
    for (Json::ArrayIndex i = 0; i < script.size(); ++i) {
        SimScriptStep step;
        if (!ParseStep(script[i], "script[" + std::to_string(i) + "]", step, error)) return false;
        parsed.push_back(std::move(step));
    }
    // The sort is stable: a keyPress and a keyRelease both at 100 ms are applied in the order they
    // were written.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const SimScriptStep& a, const SimScriptStep& b) { return a.atMs < b.atMs; });
    steps = std::move(parsed);
    return true;
}

// Each entry becomes a LinkUp when linked is true and a LinkDown when it is false, timed at
// afterMs.
bool ParseSimLinkScript(const Json::Value& link, std::vector<SimScriptStep>& steps, std::string& error) {
    steps.clear();
    if (!link.isArray()) {
        error = "key \"link\": must be an array";
        return false;
    }
    std::vector<SimScriptStep> parsed;
    for (Json::ArrayIndex i = 0; i < link.size(); ++i) {
        const std::string where = "link[" + std::to_string(i) + "]";
        const Json::Value& item = link[i];
        if (!item.isObject()) {
            error = "key \"" + where + "\": must be an object";
            return false;
        }
        for (const std::string& name : item.getMemberNames()) {
            if (name != "afterMs" && name != "linked") {
                error = "key \"" + where + "." + name + "\": unknown key";
                return false;
            }
        }
        // afterMs is required and has the same one-day bound as a script step's atMs.
        const std::optional<int64_t> after = IntegerIn(item["afterMs"], 0, kLongestScriptMs);
        if (!after) {
            error =
                "key \"" + where + ".afterMs\": must be an integer between 0 and " + std::to_string(kLongestScriptMs);
            return false;
        }
        if (!item["linked"].isBool()) {
            error = "key \"" + where + ".linked\": must be true or false";
            return false;
        }
        SimScriptStep step;
        step.atMs = static_cast<uint32_t>(*after);
        step.action = item["linked"].asBool() ? SimScriptAction::kLinkUp : SimScriptAction::kLinkDown;
        parsed.push_back(step);
    }
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const SimScriptStep& a, const SimScriptStep& b) { return a.atMs < b.atMs; });
    steps = std::move(parsed);
    return true;
}

// Returns "?" only for a value that no row of kActions holds.
const char* SimScriptActionName(SimScriptAction action) {
    for (const ActionName& a : kActions) {
        if (a.action == action) return a.name;
    }
    return "?";
}

}  // namespace ivra::sim
