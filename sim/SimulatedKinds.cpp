#include "SimulatedKinds.h"

#include <algorithm>
#include <array>
#include <vector>

#include <json/value.h>

#include "SimDeviceFile.h"
#include "SimHeadset.h"
#include "SimKeyboard.h"
#include "SimMouse.h"
#include "SimMousePad.h"
#include "SimReceiver.h"
#include "SimScript.h"

namespace ivra::sim {
namespace {

std::shared_ptr<SimDevice> MakeKeyboard(const std::string& file, std::string& error) {
    auto keyboard = std::make_shared<SimKeyboard>();
    if (!file.empty() && !LoadSimDeviceFile(file, *keyboard, keyboard->Firmware(), error)) return nullptr;
    return keyboard;
}

// The 7210 model: the keyboard's firmware under the model's own product id
// (the catalogue's rows for it), so its page and default data are served.
constexpr uint16_t kKeyboard7210ProductId = 0x0000;

std::shared_ptr<SimDevice> MakeKeyboard7210(const std::string& file, std::string& error) {
    auto keyboard = std::make_shared<SimKeyboard>();
    keyboard->SetProductId(kKeyboard7210ProductId);
    if (!file.empty() && !LoadSimDeviceFile(file, *keyboard, keyboard->Firmware(), error)) return nullptr;
    return keyboard;
}

// Without a file the link is lost after 800 ms and regained at 2800 ms.
std::vector<SimScriptStep> DefaultLinkScript() {
    SimScriptStep down;
    down.atMs = 800;
    down.action = SimScriptAction::kLinkDown;
    SimScriptStep up;
    up.atMs = 2800;
    up.action = SimScriptAction::kLinkUp;
    return {down, up};
}

// A device behind its receiver. The file is the device's own device file
// whose "link" key scripts the link; its "script" runs on the receiver (the
// device on the bus), the device's own actions reaching the host through it.
template <typename Device>
std::shared_ptr<SimDevice> MakeReceiverFor(uint16_t receiverProductId, const std::string& file, std::string& error) {
    auto device = std::make_shared<Device>();
    auto receiver = std::make_shared<SimReceiver>(device, receiverProductId);
    std::vector<SimScriptStep> link = DefaultLinkScript();
    if (!file.empty()) {
        Json::Value root;
        if (!ReadSimDeviceDocument(file, root, error)) return nullptr;
        if (root.isObject() && root.isMember("link")) {
            if (!ParseSimLinkScript(root["link"], link, error)) {
                error = file + ": " + error;
                return nullptr;
            }
            root.removeMember("link");
        } else {
            link.clear();
        }
        if (!ApplySimDeviceJson(root, *device, device->Firmware(), error)) {
            error = file + ": " + error;
            return nullptr;
        }
    }
    std::vector<SimScriptStep> script = device->Script();
    script.insert(script.end(), link.begin(), link.end());
    std::stable_sort(script.begin(), script.end(),
                     [](const SimScriptStep& a, const SimScriptStep& b) { return a.atMs < b.atMs; });
    device->SetScript({});
    receiver->SetScript(std::move(script));
    return receiver;
}

std::shared_ptr<SimDevice> MakeKeyboardReceiver(const std::string& file, std::string& error) {
    return MakeReceiverFor<SimKeyboard>(kReceiverProductId, file, error);
}

std::shared_ptr<SimDevice> MakeMouse(const std::string& file, std::string& error) {
    auto mouse = std::make_shared<SimMouse>();
    if (!file.empty() && !LoadSimDeviceFile(file, *mouse, mouse->Firmware(), error)) return nullptr;
    return mouse;
}

std::shared_ptr<SimDevice> MakeHeadset(const std::string& file, std::string& error) {
    return MakeSimHeadset(file, error);
}

std::shared_ptr<SimDevice> MakeMouseReceiver(const std::string& file, std::string& error) {
    return MakeReceiverFor<SimMouse>(kMouseReceiverProductId, file, error);
}

std::shared_ptr<SimDevice> MakeMousePad(const std::string& file, std::string& error) {
    auto pad = std::make_shared<SimMousePad>();
    if (!file.empty() && !LoadSimDeviceFile(file, *pad, pad->Firmware(), error)) return nullptr;
    return pad;
}

// The receiver's own slot rows, paired by name with the keyboard's cable
// rows of the shipped catalogue.
constexpr const char kKeyboardReceiverRows[] = R"({"slots": [
  {"name": "keyboard-receiver-commands", "vendorId": "0x320F", "productId": "0x506B", "interface": 1,
   "collection": 4, "kind": "keyboard-receiver", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092",
   "partner": "keyboard-commands"},
  {"name": "keyboard-receiver-events", "vendorId": "0x320F", "productId": "0x506B", "interface": 1,
   "collection": 3, "kind": "keyboard-receiver", "role": "event", "usagePage": "0x000C", "usage": "0x0001",
   "partner": "keyboard-events"}
]})";

// The mouse's rows, which no shipped catalogue holds: its slot rows by cable
// and through its receiver, partners of each other, and its page. One
// document for both kinds, so that simulating both adds it once.
constexpr const char kMouseRows[] = R"({"slots": [
  {"name": "sim-mouse-commands", "vendorId": "0x3151", "productId": "0x4011", "interface": 1,
   "collection": 2, "kind": "mouse", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092",
   "partner": "sim-mouse-receiver-commands"},
  {"name": "sim-mouse-events", "vendorId": "0x3151", "productId": "0x4011", "interface": 1,
   "collection": 1, "kind": "mouse", "role": "event", "usagePage": "0x000C", "usage": "0x0001",
   "partner": "sim-mouse-receiver-events"},
  {"name": "sim-mouse-receiver-commands", "vendorId": "0x3151", "productId": "0x4012", "interface": 1,
   "collection": 2, "kind": "mouse-receiver", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092",
   "partner": "sim-mouse-commands"},
  {"name": "sim-mouse-receiver-events", "vendorId": "0x3151", "productId": "0x4012", "interface": 1,
   "collection": 1, "kind": "mouse-receiver", "role": "event", "usagePage": "0x000C", "usage": "0x0001",
   "partner": "sim-mouse-events"}
], "options": [
  {"kindName": "mouse", "kind": "mouse", "vendorId": "0x3151", "productId": "0x4011", "variant": 0,
   "modelIndex": 1, "optionXml": "XML\\CustomControlXML\\DeviceOption.xml", "tabGroup": "tab_header_device",
   "powerSwitch": "device_power_switch",
   "page": {"ledCount": 6, "keyCount": 7, "batteryPowered": 1, "indicatorLed": -1,
            "pageXml": "XML\\DeviceXml\\mousedevice.xml", "lightControl": "norvo_light"}}
]})";

// The simulated pad's rows, which no shipped catalogue holds (no pad's ids
// are known): its command and event collections on the cable, and its page
// row with the shipped pad row's values.
constexpr const char kMousePadRows[] = R"({"slots": [
  {"name": "sim-pad-commands", "vendorId": "0x3151", "productId": "0x4021", "interface": 1,
   "collection": 2, "kind": "MousePad", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
  {"name": "sim-pad-events", "vendorId": "0x3151", "productId": "0x4021", "interface": 1,
   "collection": 1, "kind": "MousePad", "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
], "options": [
  {"kindName": "MousePad", "kind": "MousePad", "vendorId": "0x3151", "productId": "0x4021", "variant": 0,
   "modelIndex": 2, "optionXml": "XML\\CustomControlXML\\DeviceOption.xml", "tabGroup": "tab_header_device",
   "powerSwitch": "device_power_switch",
   "page": {"ledCount": 15, "keyCount": 0, "batteryPowered": 0, "indicatorLed": -1,
            "pageXml": "XML\\DeviceXml\\mousepaddevice.xml", "lightControl": "norvo_light"}}
]})";

// The headset's slot rows: the shipped catalogue names the headset's ids in
// its option row but has no slot rows for them (the collections of a real
// headset are not known); the simulated headset's collections are these.
constexpr const char kHeadsetRows[] = R"({"slots": [
  {"name": "sim-headset-commands", "vendorId": "0x0C76", "productId": "0x1630", "interface": 1,
   "collection": 2, "kind": "HD", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
  {"name": "sim-headset-events", "vendorId": "0x0C76", "productId": "0x1630", "interface": 1,
   "collection": 1, "kind": "HD", "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
]})";

constexpr std::array<SimulatedKind, 7> kSimulatedKinds = {{
    {"keyboard", "", &MakeKeyboard, nullptr, "keyboard"},
    {"keyboard_7210", "", &MakeKeyboard7210, nullptr, "keyboard"},
    {"mouse", "", &MakeMouse, kMouseRows, "mouse"},
    {"MousePad", "pad", &MakeMousePad, kMousePadRows, "MousePad"},
    {"HD", "headset", &MakeHeadset, kHeadsetRows, "headset"},
    {"keyboard-receiver", "", &MakeKeyboardReceiver, kKeyboardReceiverRows, "keyboard"},
    {"mouse-receiver", "", &MakeMouseReceiver, kMouseRows, "mouse"},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::span<const SimulatedKind> AllSimulatedKinds() {
    return kSimulatedKinds;
}

const SimulatedKind* FindSimulatedKind(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const SimulatedKind& row : kSimulatedKinds) {
        if (SameIgnoringCase(row.kindName, name) || (!row.alias.empty() && SameIgnoringCase(row.alias, name))) {
            return &row;
        }
    }
    return nullptr;
}

std::string SimulatedKindNamesText() {
    std::string text;
    for (size_t i = 0; i < kSimulatedKinds.size(); ++i) {
        if (i != 0) text += i + 1 == kSimulatedKinds.size() ? " or " : ", ";
        text += kSimulatedKinds[i].kindName;
    }
    return text;
}

}  // namespace ivra::sim
