/*
 * Reads a simulated device's JSON file and applies it to a SimDevice and its SimCommandFirmware.
 * Text is first parsed as strict JSON. ReadDocument then walks the keys in a fixed order through
 * small readers that share one Checker, writing into a Pending copy of the firmware memory along
 * with the staged identity values, faults and script. ApplySimDeviceJson hands the Pending values
 * to the firmware and device only after every key has passed, so a failing file leaves both
 * unchanged. Each check stops at the first problem, and the message names the key path, such as
 * data[1].hex.
 */
#include "SimDeviceFile.h"

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "base/JsonHelpers.h"
#include "SimCommandDevice.h"
#include "SimCommandFirmware.h"
#include "SimDevice.h"
#include "SimFaultScript.h"
#include "SimHexText.h"
#include "SimKeyboardLayout.h"
#include "SimulatedKinds.h"

namespace ivra::sim {

namespace {

// Collects the first problem found; every check returns false once one is.
class Checker {
public:
    // Keeps only the first message, so a later failure cannot hide the key that went wrong first.
    // It always returns false, so callers can write return check.Fail(...).
    bool Fail(const std::string& key, const std::string& what) {
        if (message_.empty()) message_ = "key \"" + key + "\": " + what;
        return false;
    }
    const std::string& Message() const { return message_; }

    // `where` is the path of the object, empty at the top level. An unknown member foo inside
    // snapshot is therefore reported as snapshot.foo, and one at the top level as plain foo.
    bool OnlyKeys(const Json::Value& object, const std::string& where, const std::set<std::string>& allowed) {
        for (const std::string& name : object.getMemberNames()) {
            if (allowed.count(name) == 0) {
                return Fail(where.empty() ? name : where + "." + name, "unknown key");
            }
        }
        return true;
    }

    // Accepts only integral JSON numbers in [min, max], inclusive. A value like 2.5 fails as not
    // an integer. An integral value too big for int64 fails the range check because isInt64 is
    // false. `out` is set only on success.
    bool Integer(const Json::Value& value, const std::string& key, int64_t min, int64_t max, int64_t& out) {
        if (!value.isIntegral()) return Fail(key, "must be an integer");
        if (!value.isInt64() || value.asInt64() < min || value.asInt64() > max) {
            return Fail(key, "must be between " + std::to_string(min) + " and " + std::to_string(max));
        }
        out = value.asInt64();
        return true;
    }

    bool Bool(const Json::Value& value, const std::string& key, bool& out) {
        if (!value.isBool()) return Fail(key, "must be true or false");
        out = value.asBool();
        return true;
    }

    // Hex digits, two per byte; spaces between bytes are allowed.
    bool Hex(const Json::Value& value, const std::string& key, size_t maxBytes, std::vector<uint8_t>& out) {
        // maxBytes goes to ParseHexBytes, and that parser's own reason becomes the message for
        // this key.
        if (!value.isString()) return Fail(key, "must be a hex string");
        std::string why;
        if (!ParseHexBytes(value.asString(), maxBytes, out, why)) return Fail(key, why);
        return true;
    }

private:
    std::string message_;
};

// Has no bounds check of its own. Each caller keeps offset plus size within the area, either
// through the maxBytes it gives Hex or, for data parts, through an explicit sum check.
template <typename Area>
void Place(Area& area, size_t offset, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Reads one data part: an optional offset that defaults to 0 and a required hex string. Example:
// offset 4090 with 8 bytes reaches 4098, which is past 4096 and refused. The same offset with 6
// bytes ends exactly at 4096 and passes.
bool ReadDataPart(Checker& check, const Json::Value& part, const std::string& key, SimFirmwareMemory& memory) {
    using M = SimFirmwareMemory;
    if (!part.isObject()) return check.Fail(key, "must be an object with offset and hex");
    if (!check.OnlyKeys(part, key, {"offset", "hex"})) return false;
    int64_t offset = 0;
    if (part.isMember("offset") && !check.Integer(part["offset"], key + ".offset", 0, M::kDataSize - 1, offset)) {
        return false;
    }
    if (!part.isMember("hex")) return check.Fail(key + ".hex", "missing");
    std::vector<uint8_t> bytes;
    if (!check.Hex(part["hex"], key + ".hex", M::kDataSize, bytes)) return false;
    // The offset is at most kDataSize-1 and the bytes at most kDataSize, so this sum cannot
    // overflow.
    if (static_cast<size_t>(offset) + bytes.size() > M::kDataSize) {
        return check.Fail(key, "offset " + std::to_string(offset) + " + " + std::to_string(bytes.size()) +
                                   " bytes run past " + std::to_string(M::kDataSize));
    }
    Place(memory.data, static_cast<size_t>(offset), bytes);
    return true;
}

// command and kind are required. occurrence keeps the default 0 (every frame) when absent, and
// status keeps its default unless given.
bool ReadFault(Checker& check, const Json::Value& item, const std::string& key, SimFault& fault) {
    if (!item.isObject()) return check.Fail(key, "must be an object");
    if (!check.OnlyKeys(item, key, {"command", "occurrence", "kind", "status"})) return false;
    int64_t number = 0;
    if (!item.isMember("command")) return check.Fail(key + ".command", "missing");
    if (!check.Integer(item["command"], key + ".command", 0, 255, number)) return false;
    fault.command = static_cast<uint8_t>(number);
    if (item.isMember("occurrence")) {
        if (!check.Integer(item["occurrence"], key + ".occurrence", 0, UINT32_MAX, number)) {
            return false;
        }
        fault.occurrence = static_cast<uint32_t>(number);
    }
    if (!item.isMember("kind")) return check.Fail(key + ".kind", "missing");
    const Json::Value& kind = item["kind"];
    // A non-string kind is treated like an unknown name and gets the same message listing the
    // accepted names.
    const std::optional<SimFaultKind> parsed = kind.isString() ? SimFaultKindFromName(kind.asString()) : std::nullopt;
    if (!parsed) {
        return check.Fail(key + ".kind", "must be one of noAnswer, staleEcho, status, receiverAnswer, "
                                         "unplugDuringRead");
    }
    fault.kind = *parsed;
    // status is allowed only with kind status and must be 1..255, so 0 is refused.
    if (item.isMember("status")) {
        if (fault.kind != SimFaultKind::kStatus) {
            return check.Fail(key + ".status", "only allowed with kind \"status\"");
        }
        if (!check.Integer(item["status"], key + ".status", 1, 255, number)) return false;
        fault.status = static_cast<uint8_t>(number);
    }
    return true;
}

// Array index i goes to slot i, so slots past the array's length keep their current bytes. Each
// record may hold at most settingsRecordSize bytes, the same limit StoreSettingsRecord enforces.
bool ReadSettings(Checker& check, const Json::Value& settings, SimFirmwareMemory& memory) {
    using M = SimFirmwareMemory;
    if (!settings.isObject()) return check.Fail("settings", "must be an object");
    if (!check.OnlyKeys(settings, "settings", {"activeSlot", "slots"})) return false;
    if (settings.isMember("slots")) {
        const Json::Value& slots = settings["slots"];
        if (!slots.isArray()) return check.Fail("settings.slots", "must be an array");
        if (slots.size() > M::kSettingsSlots) {
            return check.Fail("settings.slots", std::to_string(slots.size()) + " records, at most " +
                                                    std::to_string(M::kSettingsSlots) + " slots");
        }
        for (Json::ArrayIndex i = 0; i < slots.size(); ++i) {
            std::vector<uint8_t> record;
            if (!check.Hex(slots[i], "settings.slots[" + std::to_string(i) + "]", memory.settingsRecordSize, record)) {
                return false;
            }
            // StoreSettingsRecord skips each record's byte 0. A record therefore never changes the
            // active slot or the previous slot's last byte.
            memory.StoreSettingsRecord(i, record);
        }
    }
    if (settings.isMember("activeSlot")) {
        int64_t slot = 0;
        if (!check.Integer(settings["activeSlot"], "settings.activeSlot", 0, M::kSettingsSlots - 1, slot)) {
            return false;
        }
        // The active slot is data[0], which StoreSettingsRecord never writes, so the records above
        // cannot disturb it.
        memory.data[0] = static_cast<uint8_t>(slot);
    }
    return true;
}

// The keys that size and lay out the device: "keyCount" (laid out the way
// `device` numbers its keys; the keyboard's way for any other device),
// "macroMemory", "lightGroups", then "keyTable" and "ledMap" over the layout.
bool ReadDeviceShape(Checker& check, const Json::Value& root, const SimCommandDevice* device,
                     SimFirmwareMemory& memory) {
    using M = SimFirmwareMemory;
    int64_t number = 0;
    if (root.isMember("keyCount")) {
        if (!check.Integer(root["keyCount"], "keyCount", 0, M::kMaxKeys, number)) return false;
        if (device != nullptr) {
            device->LayOutKeys(memory, static_cast<size_t>(number));
        } else {
            LayOutSimKeyboard(memory, static_cast<size_t>(number));
        }
    }
    if (root.isMember("macroMemory")) {
        if (!check.Integer(root["macroMemory"], "macroMemory", 0, 255, number)) return false;
        memory.infoBlock[M::kMacroUnitsByte] = static_cast<uint8_t>(number);
    }
    if (root.isMember("lightGroups")) {
        if (!check.Integer(root["lightGroups"], "lightGroups", 0, M::kMaxLightGroups, number)) {
            return false;
        }
        memory.SetLightGroups(static_cast<size_t>(number));
    }
    std::vector<uint8_t> bytes;
    // The limit comes from KeyTableSize(), which follows infoBlock byte 5 as keyCount left it.
    // With 170 keys or fewer it is 512 bytes; with 200 keys it is 600.
    if (root.isMember("keyTable")) {
        if (!check.Hex(root["keyTable"], "keyTable", memory.KeyTableSize(), bytes)) return false;
        Place(memory.keyTable, 0, bytes);
    }
    if (root.isMember("ledMap")) {
        if (!check.Hex(root["ledMap"], "ledMap", M::kLedMapCapacity, bytes)) return false;
        // One LED number per key is required. With 10 keys, for example, the string must hold
        // exactly 10 bytes.
        if (bytes.size() != memory.KeyCount()) {
            return check.Fail("ledMap", std::to_string(bytes.size()) + " bytes for " +
                                            std::to_string(memory.KeyCount()) + " keys: one byte per key");
        }
        Place(memory.ledMap, 0, bytes);
    }
    return true;
}

// "kind" names the kind the file was made for (a snapshot's); a file of one
// kind would set up another kind's device with memory of the wrong layout,
// so it is refused there. "snapshot" says which program took it and when,
// and changes nothing.
bool ReadProvenance(Checker& check, const Json::Value& root, const SimDevice& device) {
    if (root.isMember("kind")) {
        const Json::Value& kind = root["kind"];
        // A non-string kind gives nullptr and is reported like an unknown name.
        const SimulatedKind* row = kind.isString() ? FindSimulatedKind(kind.asString()) : nullptr;
        if (row == nullptr) return check.Fail("kind", "must be one of " + SimulatedKindNamesText());
        // This compares the kind named in the file with the kind of the device being set up, not
        // with any name given on a command line.
        if (row->deviceKind != device.Kind()) {
            return check.Fail("kind", "the file is of a " + kind.asString() + "; it cannot set up a " +
                                          std::string(device.Kind()));
        }
    }
    if (root.isMember("snapshot")) {
        const Json::Value& stamp = root["snapshot"];
        if (!stamp.isObject()) return check.Fail("snapshot", "must be an object with program and taken");
        if (!check.OnlyKeys(stamp, "snapshot", {"program", "taken"})) return false;
        // Both keys are optional, and each must be a string when present. Their text is not used
        // otherwise.
        for (const char* key : {"program", "taken"}) {
            if (stamp.isMember(key) && !stamp[key].isString()) {
                return check.Fail(std::string("snapshot.") + key, "must be a string");
            }
        }
    }
    return true;
}

// Holds everything read from the document until the whole of it has passed. Each optional stays
// empty when the file leaves its key out, so the device keeps its current value.
struct Pending {
    SimFirmwareMemory memory;
    std::vector<SimFault> faults;
    std::optional<uint16_t> versionNumber;
    std::optional<uint16_t> productId;
    std::optional<bool> permissionDenied;
    std::optional<std::vector<SimScriptStep>> script;
};

// A script step the device cannot play, or a settings record longer than
// its slots hold, is refused when the file is read, not skipped at run time.
// `script` has been parsed already; its steps are looked at in file order.
bool CheckScriptForDevice(Checker& check, const Json::Value& script, const SimCommandDevice* device,
                          const SimFirmwareMemory& memory) {
    // Each entry is wrapped in a one-element array and parsed alone, so a problem can be reported
    // with that entry's index. Entries that do not give exactly one step are skipped here, because
    // ParseSimScript has already accepted the whole script.
    for (Json::ArrayIndex i = 0; i < script.size(); ++i) {
        Json::Value one(Json::arrayValue);
        one.append(script[i]);
        std::vector<SimScriptStep> parsed;
        std::string why;
        if (!ParseSimScript(one, parsed, why) || parsed.size() != 1) continue;
        const SimScriptStep& step = parsed.front();
        const std::string where = "script[" + std::to_string(i) + "]";
        // Without a SimCommandDevice there is no action check, only the settings length check
        // below.
        if (device != nullptr && !device->TakesScriptAction(step.action)) {
            return check.Fail(where + ".do",
                              std::string("a ") + device->Kind() + " has no " + SimScriptActionName(step.action));
        }
        // The limit is the settingsRecordSize the memory holds at this point. A record that fits
        // one device's slots may therefore be refused on another.
        if (step.action == SimScriptAction::kDeviceSettings && step.settings.size() > memory.settingsRecordSize) {
            return check.Fail(where + ".hex", std::to_string(step.settings.size()) + " bytes, at most " +
                                                  std::to_string(memory.settingsRecordSize) + " fit");
        }
    }
    return true;
}

bool ReadDocument(Checker& check, const Json::Value& root, const SimDevice& simDevice, const SimCommandDevice* device,
                  Pending& out) {
    using M = SimFirmwareMemory;
    // The order below matters. Provenance is checked before any memory is read. infoBlock comes
    // before the shape keys, so macroMemory overrides byte 6 and keyTable and ledMap are measured
    // after keyCount. settings come after data, so records and activeSlot overwrite bytes that
    // data also set. The script is checked against the memory built so far.
    if (!root.isObject()) return check.Fail("(top level)", "must be an object");
    if (!check.OnlyKeys(root, "",
                        {"kind", "snapshot", "infoBlock", "keyCount", "macroMemory", "lightGroups", "keyTable",
                         "ledMap", "data", "settings", "power", "versionNumber", "productId", "permissionDenied",
                         "receiverLinked", "faults", "script"})) {
        return false;
    }
    if (!ReadProvenance(check, root, simDevice)) return false;
    std::vector<uint8_t> bytes;
    // A shorter hex string replaces only that many leading bytes; the rest keep their values.
    if (root.isMember("infoBlock")) {
        if (!check.Hex(root["infoBlock"], "infoBlock", M::kInfoBlockSize, bytes)) return false;
        Place(out.memory.infoBlock, 0, bytes);
    }
    if (!ReadDeviceShape(check, root, device, out.memory)) return false;
    // Hex caps power at kPowerRecordSize bytes, and the check below then requires exactly that
    // many.
    if (root.isMember("power")) {
        if (!check.Hex(root["power"], "power", M::kPowerRecordSize, bytes)) return false;
        if (bytes.size() != M::kPowerRecordSize) {
            return check.Fail("power", "must be exactly 6 bytes");
        }
        Place(out.memory.power, 0, bytes);
    }
    if (root.isMember("data")) {
        const Json::Value& data = root["data"];
        // data may be one part object or an array of parts. Parts apply in order, so a later part
        // overwrites bytes an earlier one set.
        if (data.isArray()) {
            for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
                if (!ReadDataPart(check, data[i], "data[" + std::to_string(i) + "]", out.memory)) {
                    return false;
                }
            }
        } else if (!ReadDataPart(check, data, "data", out.memory)) {
            return false;
        }
    }
    if (root.isMember("settings") && !ReadSettings(check, root["settings"], out.memory)) {
        return false;
    }
    int64_t number = 0;
    if (root.isMember("versionNumber")) {
        if (!check.Integer(root["versionNumber"], "versionNumber", 0, 0xFFFF, number)) {
            return false;
        }
        out.versionNumber = static_cast<uint16_t>(number);
    }
    if (root.isMember("productId")) {
        if (!check.Integer(root["productId"], "productId", 0, 0xFFFF, number)) return false;
        out.productId = static_cast<uint16_t>(number);
    }
    bool flag = false;
    if (root.isMember("permissionDenied")) {
        if (!check.Bool(root["permissionDenied"], "permissionDenied", flag)) return false;
        out.permissionDenied = flag;
    }
    if (root.isMember("receiverLinked")) {
        if (!check.Bool(root["receiverLinked"], "receiverLinked", flag)) return false;
        out.memory.receiverLinked = flag;
    }
    if (root.isMember("script")) {
        std::vector<SimScriptStep> steps;
        std::string why;
        if (!ParseSimScript(root["script"], steps, why)) {
            // The parser names the step's key as `key "script[2].do": ...`.
            const size_t open = why.find('"');
            // Example: for the text key "script[2].do": bad, the quotes sit at 4 and 17. The key
            // becomes script[2].do, and the reason starts at 20, past the quote, colon and space.
            // std::min keeps substr's start within the string.
            const size_t close = why.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos) {
                return check.Fail("script", why);
            }
            const size_t text = std::min(why.size(), close + 3);
            return check.Fail(why.substr(open + 1, close - open - 1), why.substr(text));
        }
        // The parsed steps are kept only once the per-device check has passed.
        if (!CheckScriptForDevice(check, root["script"], device, out.memory)) return false;
        out.script = std::move(steps);
    }
    if (root.isMember("faults")) {
        const Json::Value& faults = root["faults"];
        if (!faults.isArray()) return check.Fail("faults", "must be an array");
        // Faults keep file order. OnFrame later takes the first matching non-stale fault as the
        // replacement.
        for (Json::ArrayIndex i = 0; i < faults.size(); ++i) {
            SimFault fault;
            if (!ReadFault(check, faults[i], "faults[" + std::to_string(i) + "]", fault)) {
                return false;
            }
            out.faults.push_back(fault);
        }
    }
    return true;
}

}  // namespace

bool ApplySimDeviceJson(const Json::Value& root, SimDevice& device, SimCommandFirmware& firmware, std::string& error) {
    Checker check;
    Pending pending;
    // The memory starts from what the device holds, so a file may set only
    // some of it.
    pending.memory = firmware.Memory();
    // jsoncpp accessors can throw Json::Exception. The catch turns that into an error before
    // anything is applied.
    try {
        // dynamic_cast gives null for a device that is not a SimCommandDevice. ReadDeviceShape
        // then uses the keyboard layout, and the script action check is skipped.
        if (!ReadDocument(check, root, device, dynamic_cast<const SimCommandDevice*>(&device), pending)) {
            error = check.Message();
            return false;
        }
    } catch (const Json::Exception& e) {
        error = std::string("malformed document: ") + e.what();
        return false;
    }
    // Reached only when the whole document has passed. Faults are appended to those already
    // scripted, not substituted for them.
    firmware.SetMemory(pending.memory);
    for (const SimFault& fault : pending.faults) firmware.Faults().Add(fault);
    if (pending.versionNumber) device.SetVersionNumber(*pending.versionNumber);
    if (pending.productId) device.SetProductId(*pending.productId);
    if (pending.permissionDenied) device.SetPermissionDenied(*pending.permissionDenied);
    if (pending.script) device.SetScript(std::move(*pending.script));
    // Clearing on success means a caller's leftover message cannot be mistaken for a failure.
    error.clear();
    return true;
}

namespace {

// jsoncpp's strict mode rejects comments, duplicate keys and trailing text. Trailing newlines are
// trimmed from the parser's report so it reads as one line after the prefix.
bool ParseSimDeviceText(const std::string& text, Json::Value& root, std::string& error) {
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::string parseErrors;
    try {
        std::istringstream stream(text);
        if (!Json::parseFromStream(builder, stream, &root, &parseErrors)) {
            while (!parseErrors.empty() && (parseErrors.back() == '\n')) parseErrors.pop_back();
            error = "not valid JSON: " + parseErrors;
            return false;
        }
    } catch (const Json::Exception& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace

bool LoadSimDeviceText(const std::string& text, SimDevice& device, SimCommandFirmware& firmware, std::string& error) {
    Json::Value root;
    // The && skips applying when parsing fails; both steps report through the same `error`.
    return ParseSimDeviceText(text, root, error) && ApplySimDeviceJson(root, device, firmware, error);
}

bool ReadSimDeviceDocument(const std::string& path, Json::Value& root, std::string& error) {
    // Checked like every file the program reads: a FIFO would block the
    // start and a huge file would be read whole.
    std::string text;
    std::string why;
    bool missing = false;
    // `missing` decides between "cannot be opened" and a read error that carries the reason.
    if (!ReadRegularFileText(path, kMaxSimDeviceFileBytes, text, why, &missing)) {
        error = path + (missing ? ": cannot be opened" : ": cannot be read: " + why);
        return false;
    }
    if (!ParseSimDeviceText(text, root, error)) {
        // The path prefix matches the one LoadSimDeviceFile adds to apply errors.
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool LoadSimDeviceFile(const std::string& path, SimDevice& device, SimCommandFirmware& firmware, std::string& error) {
    Json::Value root;
    if (!ReadSimDeviceDocument(path, root, error)) return false;
    // Read and parse errors already start with the path from ReadSimDeviceDocument; only apply
    // errors are prefixed here.
    if (!ApplySimDeviceJson(root, device, firmware, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace ivra::sim
