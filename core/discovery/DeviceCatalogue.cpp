/*
 * Holds the catalogue's four tables, built either from the compiled-in rows by Shipped or from
 * rows read elsewhere, and answers lookups over them by linear scan, each taking the first
 * matching row. Slot rows are found by vendor, product, interface, collection and usage and may
 * point at a partner slot; option rows and page rows share indices, and each option row carries
 * CapabilityLimits that SetLimits can replace in place.
 */
#include "discovery/DeviceCatalogue.h"

namespace ivra {

DeviceCatalogue::DeviceCatalogue(std::vector<DeviceSlot> slots, std::vector<DeviceOptionRow> options,
                                 std::vector<DevicePageRow> pages, std::vector<UpdateItemRow> updates)
    : slots_(std::move(slots)), options_(std::move(options)), pages_(std::move(pages)), updates_(std::move(updates)) {}

const DeviceCatalogue& DeviceCatalogue::Shipped() {
    // A function-local static: built once by the lambda on first call, with initialisation the
    // language makes thread-safe, then the same object for every later call.
    static const DeviceCatalogue catalogue = [] {
        // The keyboard (slot rows 0 and 1) pairs with the rows of product 0
        // (2 and 3), command row with command row, event row with event row.
        const auto row = [](uint16_t productId, uint16_t collection, uint16_t role, uint16_t usagePage, uint16_t usage,
                            uint16_t partnerIndex, const char* name) {
            DeviceSlot slot;
            slot.vendorId = 0x320F;
            slot.productId = productId;
            slot.interfaceNumber = 1;
            slot.collectionNumber = collection;
            slot.kind = kind::kKeyboard;
            slot.role = role;
            slot.usagePage = usagePage;
            slot.usage = usage;
            slot.hasPartner = 1;
            slot.partnerIndex = partnerIndex;
            slot.name = name;
            return slot;
        };
        std::vector<DeviceSlot> slots = {
            row(0x506A, 4, kRoleCommand, 0xFF1C, 0x0092, 2, "keyboard-commands"),
            row(0x506A, 3, kRoleEvent, 0x000C, 0x0001, 3, "keyboard-events"),
            row(0x0000, 4, kRoleCommand, 0xFF1C, 0x0092, 0, "keyboard_7210-commands"),
            row(0x0000, 3, kRoleEvent, 0x000C, 0x0001, 1, "keyboard_7210-events"),
        };
        const std::string optionXml = "XML\\CustomControlXML\\DeviceOption.xml";
        const std::string tabGroup = "tab_header_device";
        const std::string powerSwitch = "device_power_switch";
        // Listed in the same order as the pages below: option i uses page i.
        std::vector<DeviceOptionRow> options = {
            {optionXml, tabGroup, powerSwitch, "mouse", 1, 0x0000, 0x0000, kind::kMouse, 0},
            {optionXml, tabGroup, powerSwitch, "keyboard", 0, 0x320F, 0x506A, kind::kKeyboard, 0},
            {optionXml, tabGroup, powerSwitch, "keyboard_7210", 4, 0x320F, 0x0000, kind::kKeyboard, 0},
            {optionXml, tabGroup, powerSwitch, "MousePad", 2, 0x0000, 0x0000, kind::kMousePad, 0},
            {optionXml, tabGroup, powerSwitch, "HD", 3, 0x0C76, 0x1630, kind::kHeadset, 0},
        };
        std::vector<DevicePageRow> pages = {
            {6, 7, 1, -1, "XML\\DeviceXml\\mousedevice.xml", "norvo_light"},
            {126, 126, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", "norvo_light"},
            {126, 126, 0, -1, "XML\\DeviceXml\\keyboarddevice_7210.xml", "norvo_light"},
            {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", "norvo_light"},
            {13, 0, 0, -1, "XML\\DeviceXml\\de6533device.xml", "norvo_light"},
        };
        const std::string app = "Ivra Wireless Manager 1.0";
        std::vector<UpdateItemRow> updates = {
            {1, 1, 0, "NORVO", "TB80R2CX", app, app, ""},
            {1, 1, 0, "NORVO", "TB80R2CX", app, app, ""},
            {1, 1, 0, "NORVO", "TB80R3DX", "QR3", "QR3", ""},
            {2, 1, 0, "NORVO", "TB80R5EX_1", "M40", "M40", ""},
            {0, 1, 0, "NORVO", "ALL", "M40_QR2_QR3", "AP", "Beta 1.0"},
        };
        return DeviceCatalogue(std::move(slots), std::move(options), std::move(pages), std::move(updates));
    }();
    return catalogue;
}

// The first row matching all four keys wins, so a later equal row is never returned; -1 when none
// matches.
int DeviceCatalogue::FindOptionRow(int32_t vendorId, int32_t productId, int32_t deviceKind, int32_t variant) const {
    for (size_t i = 0; i < options_.size(); ++i) {
        const DeviceOptionRow& row = options_[i];
        if (row.vendorId == vendorId && row.productId == productId && row.kind == deviceKind &&
            row.variant == variant) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The option's variant is compared with the slot's role, along with kind, vendor and product; an
// out-of-range option index gives -1.
int DeviceCatalogue::FindSlotForOption(int optionRow) const {
    if (optionRow < 0 || static_cast<size_t>(optionRow) >= options_.size()) return -1;
    const DeviceOptionRow& option = options_[static_cast<size_t>(optionRow)];
    for (size_t i = 0; i < slots_.size(); ++i) {
        const DeviceSlot& slot = slots_[i];
        if (slot.kind == option.kind && slot.role == option.variant && slot.vendorId == option.vendorId &&
            slot.productId == option.productId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only tells whether any slot row matches these four fields; usage page and usage are not
// compared.
bool DeviceCatalogue::FindSlotRowByCollection(uint16_t vendorId, uint16_t productId, uint16_t collectionNumber,
                                              uint16_t interfaceNumber) const {
    for (const DeviceSlot& slot : slots_) {
        if (slot.vendorId == vendorId && slot.productId == productId && slot.collectionNumber == collectionNumber &&
            slot.interfaceNumber == interfaceNumber) {
            return true;
        }
    }
    return false;
}

// Index of the first row matching all six fields, or -1.
int DeviceCatalogue::FindSlotRowByUsage(uint16_t vendorId, uint16_t productId, uint16_t collectionNumber,
                                        uint16_t interfaceNumber, uint16_t usagePage, uint16_t usage) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const DeviceSlot& slot = slots_[i];
        if (slot.vendorId == vendorId && slot.productId == productId && slot.collectionNumber == collectionNumber &&
            slot.interfaceNumber == interfaceNumber && slot.usagePage == usagePage && slot.usage == usage) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// For a receiver kind with a partner inside the table, the vendor and product come from the
// partner row, while the kind is always CableKindOf of the slot's own kind. A partner index beyond
// the table leaves the slot's own ids in use.
int DeviceCatalogue::OptionRowForSlot(int slotRow, int32_t variant) const {
    if (slotRow < 0 || static_cast<size_t>(slotRow) >= slots_.size()) return -1;
    const DeviceSlot* identity = &slots_[static_cast<size_t>(slotRow)];
    if (IsReceiverKind(identity->kind) && identity->hasPartner && identity->partnerIndex < slots_.size()) {
        identity = &slots_[identity->partnerIndex];
    }
    const uint16_t cableKind = CableKindOf(slots_[static_cast<size_t>(slotRow)].kind);
    return FindOptionRow(identity->vendorId, identity->productId, cableKind, variant);
}

// An out-of-range index gets an empty static value, which narrows nothing; the reference stays
// valid for the program's life.
const CapabilityLimits& DeviceCatalogue::LimitsOf(int optionRow) const {
    static const CapabilityLimits kNone;
    if (optionRow < 0 || static_cast<size_t>(optionRow) >= options_.size()) return kNone;
    return options_[static_cast<size_t>(optionRow)].limits;
}

// An out-of-range index is ignored; otherwise the row's limits are replaced and later LimitsOf
// calls see the new value.
void DeviceCatalogue::SetLimits(int optionRow, CapabilityLimits limits) {
    if (optionRow < 0 || static_cast<size_t>(optionRow) >= options_.size()) return;
    options_[static_cast<size_t>(optionRow)].limits = std::move(limits);
}

}  // namespace ivra
