/*
 * Holds a five-row table of device kinds, built once on first use. Row assembles each entry from
 * the icon, debug-line and needs constants, and it reads its transport parameters from discovery's
 * per-code table. The lookups go by name, case-insensitively and with an alias, or by code, where
 * a receiver code is mapped to its cable code. IsComplete builds a kind's driver against a backend
 * that has no devices and checks the driver's capabilities against that kind's needs.
 */
#include "services/KindRegistry.h"

#include <array>

#include "base/DebugLines.h"

#include "drivers/SlotLightRecord.h"
#include "drivers/headset/KestrelHeadsetDevice.h"
#include "drivers/keyboard/KestrelKeyboardDevice.h"
#include "drivers/keyboard/KeyboardSettingsRecord.h"
#include "drivers/mouse/KestrelMouseDevice.h"
#include "drivers/mouse/MouseSettingsRecord.h"
#include "drivers/pad/KestrelMousePadDevice.h"

namespace ivra {
namespace {

// Forwards the five strings in field order.
constexpr KindIcons PlainIcons(std::string_view normal, std::string_view selected, std::string_view synchroNormal,
                               std::string_view synchroSelected, std::string_view nameText) {
    return {normal, selected, synchroNormal, synchroSelected, nameText};
}

// The keyboard uses its pressed picture for the selected state and for both synchronised states.
constexpr KindIcons kKeyboardIcons{"common/device_ico/kb_device_synchro2_normal.png",
                                   "common/device_ico/kb_device_synchro2_down.png",
                                   "common/device_ico/kb_device_synchro2_down.png",
                                   "common/device_ico/kb_device_synchro2_down.png", "kb_device_name_text"};
constexpr KindIcons kMouseIcons =
    PlainIcons("common/device_ico/ms_device_normal.png", "common/device_ico/ms_device_selected.png",
               "common/device_ico/ms_device_synchro_normal.png", "common/device_ico/ms_device_synchro_selected.png",
               "ms_device_name_text");
constexpr KindIcons kHardPadIcons =
    PlainIcons("common/device_ico/hard_mp_device_normal.png", "common/device_ico/hard_mp_device_selected.png",
               "common/device_ico/hard_mp_device_synchro_normal.png",
               "common/device_ico/hard_mp_device_synchro_selected.png", "hard_mp_device_name_text");
constexpr KindIcons kSoftPadIcons =
    PlainIcons("common/device_ico/soft_mp_device_normal.png", "common/device_ico/soft_mp_device_selected.png",
               "common/device_ico/soft_mp_device_synchro_normal.png",
               "common/device_ico/soft_mp_device_synchro_selected.png", "soft_mp_device_name_text");
constexpr KindIcons kHeadsetIcons =
    PlainIcons("common/device_ico/hd_device_normal.png", "common/device_ico/hd_device_selected.png",
               "common/device_ico/hd_device_synchro_normal.png", "common/device_ico/hd_device_synchro_selected.png",
               "hd_device_name_text");

// The three debug lines a kind writes, copied into the KindTraits pointer fields by Row.
struct RowLines {
    const char* added;
    const char* removed;
    const char* lost;
};

constexpr RowLines kKeyboardLines{debug::kKeyboardAdded, debug::kKeyboardRemoved, debug::kKeyboardLost};
constexpr RowLines kMouseLines{debug::kMouseAdded, debug::kMouseRemoved, debug::kMouseLost};
// Pads and headsets write the pad's lines; with one path they are never lost
// while another path remains.
constexpr RowLines kPadLines{debug::kMousePadAdded, debug::kMousePadRemoved, ""};

// Designated initialisers leave every unnamed need false. MeetsNeeds checks only the needs that
// are set true.
constexpr KindNeeds kKeyboardNeeds{.lights = true, .keys = true, .macros = true, .settings = true};
constexpr KindNeeds kMouseNeeds{
    .lights = true, .keys = true, .macros = true, .settings = true, .dpi = true, .power = true, .recoil = true};
constexpr KindNeeds kPadNeeds{.lights = true, .power = true};
constexpr KindNeeds kHeadsetNeeds{.lights = true, .power = true, .audio = true};

// Row fills only the fields common to every kind. keepsEqualiserPresets, takesCompanionData and
// memoryReads keep their defaults here, and Kinds sets them by row index.
KindTraits Row(uint16_t kindCode, std::string_view name, std::string_view alias, std::string_view pageFile,
               KindNeeds needs, DevicePtr (*makeDriver)(const DriverContext&), uint16_t receiverCode, RowLines lines,
               std::array<KindIcons, 2> icons) {
    KindTraits traits;
    traits.kindCode = kindCode;
    traits.name = name;
    traits.alias = alias;
    traits.pageFile = pageFile;
    traits.needs = needs;
    traits.makeDriver = makeDriver;
    traits.receiverCode = receiverCode;
    // The parameters come from discovery's table, which opens channels below
    // the services layer, so both read one set of figures.
    traits.cableTransport = TransportParamsForKind(kindCode);
    // A kind without a receiver keeps the default receiverTransport. TransportParamsFor never
    // returns that default, because it needs a nonzero receiverCode.
    if (receiverCode != 0) traits.receiverTransport = TransportParamsForKind(receiverCode);
    traits.addedLine = lines.added;
    traits.removedLine = lines.removed;
    traits.lostLine = lines.lost;
    traits.icons = icons;
    return traits;
}

// keyboard_7210 shares the keyboard's code: the option row's variant picks it.
// Built on first use, so no other static initialiser meets an empty table.
const std::array<KindTraits, 5>& Kinds() {
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const std::array<KindTraits, 5> kKinds = [] {
        std::array<KindTraits, 5> kinds = {{
            Row(kind::kKeyboard, "keyboard", "", "keyboarddevice.ui", kKeyboardNeeds,
                &MakeDevice<KestrelKeyboardDevice>, kind::kKeyboardReceiver, kKeyboardLines,
                {kKeyboardIcons, kKeyboardIcons}),
            Row(kind::kKeyboard, "keyboard_7210", "", "keyboarddevice_7210.ui", kKeyboardNeeds,
                &MakeDevice<KestrelKeyboardDevice>, kind::kKeyboardReceiver, kKeyboardLines,
                {kKeyboardIcons, kKeyboardIcons}),
            Row(kind::kMouse, "mouse", "", "mousedevice.ui", kMouseNeeds, &MakeDevice<KestrelMouseDevice>,
                kind::kMouseReceiver, kMouseLines, {kMouseIcons, kMouseIcons}),
            Row(kind::kMousePad, "MousePad", "pad", "", kPadNeeds, &MakeDevice<KestrelMousePadDevice>, 0, kPadLines,
                {kHardPadIcons, kSoftPadIcons}),
            Row(kind::kHeadset, "HD", "headset", "", kHeadsetNeeds, &MakeDevice<KestrelHeadsetDevice>, 0, kPadLines,
                {kHeadsetIcons, kHeadsetIcons}),
        }};
        // These indices follow the row order above: 0 keyboard, 1 keyboard_7210, 2 mouse, 3
        // MousePad, 4 HD. Reordering the rows means updating every index here.
        kinds[4].keepsEqualiserPresets = true;
        kinds[0].takesCompanionData = kinds[1].takesCompanionData = true;
        // Both keyboard rows read the same memory.
        kinds[0].memoryReads = kinds[1].memoryReads = {.infoBlock = true,
                                                       .keyTable = true,
                                                       .keyTableLimit = kMaxKeyTableBytes,
                                                       .ledMap = true,
                                                       .recordStride = kSettingsSlotStride,
                                                       .recordSize = kSettingsRecordSize};
        kinds[2].memoryReads = {.infoBlock = true,
                                .keyTable = true,
                                .keyTableLimit = kMouseKeyTableBytes,
                                .recordStride = kMouseSlotStride,
                                .recordSize = kMouseRecordReadSize};
        // The pad reads its information block only to open the conversation.
        kinds[3].memoryReads = {
            .infoBlock = true, .recordStride = kSlotLightReadStride, .recordSize = kSlotLightReadBackSize};
        // The headset reads no information block, only its slot's light record.
        kinds[4].memoryReads = {.recordStride = kSlotLightReadStride, .recordSize = kSlotLightReadBackSize};
        return kinds;
    }();
    return kKinds;
}

// Lower-cases ASCII letters only; every other byte must match exactly. Strings of different
// lengths never match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The span views the static array, so it stays valid for the rest of the program.
std::span<const KindTraits> AllKinds() {
    return Kinds();
}

const KindTraits* FindKindByName(std::string_view name) {
    // An empty name never matches, not even a row whose alias is empty.
    if (name.empty()) return nullptr;
    for (const KindTraits& traits : Kinds()) {
        // The first match in table order wins. "keyboard" finds row 0, never keyboard_7210, and
        // "pad" or "PAD" finds MousePad.
        if (SameIgnoringCase(traits.name, name) || (!traits.alias.empty() && SameIgnoringCase(traits.alias, name))) {
            return &traits;
        }
    }
    return nullptr;
}

const KindTraits* FindKindByCode(uint16_t kindCode) {
    // Both keyboard rows share kind::kKeyboard, so a keyboard code or the keyboard receiver code
    // always finds row 0.
    const uint16_t cable = CableKindOf(kindCode);
    for (const KindTraits& traits : Kinds()) {
        if (traits.kindCode == cable) return &traits;
    }
    return nullptr;
}

KindTransportParams TransportParamsFor(uint16_t slotKind) {
    const KindTraits* traits = FindKindByCode(slotKind);
    // A code no row claims falls back to discovery's own parameters.
    if (traits == nullptr) return TransportParamsForKind(slotKind);
    // For example, kind::kMouseReceiver finds the mouse row and equals its receiverCode, so it
    // gets receiverTransport. kind::kMouse gets cableTransport.
    return slotKind == traits->receiverCode && traits->receiverCode != 0 ? traits->receiverTransport
                                                                         : traits->cableTransport;
}

// A backend that has no devices: building a driver to read its
// capabilities opens nothing.
class NoHidBackend final : public IHidBackend {
public:
    // Reports success with an empty list.
    bool Enumerate(std::vector<HidInterfaceEntry>& out) override {
        out.clear();
        return true;
    }
    std::unique_ptr<IHidNode> Open(const std::string& /*path*/, bool /*wantRead*/, bool /*wantWrite*/,
                                   HidOpenError& error) override {
        // Every open fails with kNotFound, so a driver built on this backend reaches no device.
        error = HidOpenError::kNotFound;
        return nullptr;
    }
    bool IsPresent(const std::string& /*path*/) override { return false; }
};

// Each need passes when it is not asked for or when it is present. For example, the pad needs a
// non-empty effect list, plus a battery or a charger. Macros are read directly as a flag.
bool MeetsNeeds(const DeviceCapabilities& capabilities, const KindNeeds& needs) {
    const bool lights = !capabilities.lights.effects.empty();
    const bool keys = capabilities.keyCount > 0;
    const bool settings = !capabilities.settings.empty();
    const bool dpi = capabilities.dpi.stages > 0;
    const bool power = capabilities.power.battery || capabilities.power.charger;
    const bool audio = !capabilities.audio.empty();
    const bool recoil = capabilities.recoil.guns > 0;
    return (!needs.lights || lights) && (!needs.keys || keys) && (!needs.macros || capabilities.macros) &&
           (!needs.settings || settings) && (!needs.dpi || dpi) && (!needs.power || power) && (!needs.audio || audio) &&
           (!needs.recoil || recoil);
}

bool IsComplete(const KindTraits& traits) {
    // A kind without a page file is incomplete before any driver is built. The MousePad and HD
    // rows have an empty pageFile, so they are never complete.
    if (traits.pageFile.empty() || traits.makeDriver == nullptr) return false;
    NoHidBackend backend;
    // The driver is declared after the backend, so it is destroyed first, while the backend it was
    // given still exists.
    const DevicePtr driver = traits.makeDriver(DriverContext(backend));
    return MeetsNeeds(driver->Capabilities(), traits.needs);
}

std::string KindNamesText() {
    std::string text;
    const std::span<const KindTraits> kinds = AllKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Puts ", " between names and " or " before the last one, giving "keyboard, keyboard_7210,
        // mouse, MousePad or HD". A single kind gets no separator.
        if (i != 0) text += i + 1 == kinds.size() ? " or " : ", ";
        text += kinds[i].name;
    }
    return text;
}

}  // namespace ivra
