#include "SimulatedKinds.h"

#include <algorithm>
#include <array>
#include <vector>

#include <json/value.h>

#include "SimDeviceFile.h"
#include "SimKeyboard.h"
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
    down.action = SimScriptAction::LinkDown;
    SimScriptStep up;
    up.atMs = 2800;
    up.action = SimScriptAction::LinkUp;
    return {down, up};
}

// The keyboard behind its receiver. The file is a keyboard's device file
// whose "link" key scripts the link; its "script" runs on the receiver (the
// device on the bus), the keyboard's own actions reaching the host through it.
std::shared_ptr<SimDevice> MakeKeyboardReceiver(const std::string& file, std::string& error) {
    auto keyboard = std::make_shared<SimKeyboard>();
    auto receiver = std::make_shared<SimReceiver>(keyboard);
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
        if (!ApplySimDeviceJson(root, *keyboard, keyboard->Firmware(), error)) {
            error = file + ": " + error;
            return nullptr;
        }
    }
    std::vector<SimScriptStep> script = keyboard->Script();
    script.insert(script.end(), link.begin(), link.end());
    std::stable_sort(script.begin(), script.end(),
                     [](const SimScriptStep& a, const SimScriptStep& b) { return a.atMs < b.atMs; });
    keyboard->SetScript({});
    receiver->SetScript(std::move(script));
    return receiver;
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

constexpr std::array<SimulatedKind, 6> kSimulatedKinds = {{
    {"keyboard", "", &MakeKeyboard, nullptr},
    {"keyboard_7210", "", &MakeKeyboard7210, nullptr},
    {"mouse", "", nullptr, nullptr},
    {"MousePad", "pad", nullptr, nullptr},
    {"HD", "headset", nullptr, nullptr},
    {"keyboard-receiver", "", &MakeKeyboardReceiver, kKeyboardReceiverRows},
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
