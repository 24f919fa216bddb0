// Every device kind the program knows, in one table: its kind code, the
// names the command line and the data folders use, its page file, its
// transport parameters, how to build its driver and whether it is complete.
// Discovery's per-code helpers (TransportParamsForKind, KindName) stay below
// the services layer; this table reads them so the two cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "discovery/DeviceSlot.h"
#include "drivers/KestrelUSBDevice.h"

namespace ivra {

// The pictures of a kind's selector entry, under the skin folder, and the
// language key of its name.
struct KindIcons {
    std::string_view normal;
    std::string_view selected;
    std::string_view synchroNormal;
    std::string_view synchroSelected;
    std::string_view nameText;
};

// What a finished kind's devices have; a kind is complete when its driver
// publishes all of it.
struct KindNeeds {
    bool lights = false;  // light effects
    bool keys = false;    // assignable keys or buttons
    bool macros = false;
    bool settings = false;  // settings kept by name
    bool dpi = false;       // DPI stages
    bool power = false;     // battery or charger
    bool audio = false;     // sound properties
    bool recoil = false;    // recoil patterns
};

// What connecting to a kind's device and reading its settings back read of
// its memory (a device snapshot reads the same): the information block, the
// key table (3 bytes a key, the key count from the block, at most
// keyTableLimit bytes) and LED map, and the active slot's settings record
// (recordSize bytes at recordStride x slot; none when recordSize is 0).
struct KindMemoryReads {
    bool infoBlock = false;
    bool keyTable = false;
    size_t keyTableLimit = 0;
    bool ledMap = false;
    uint32_t recordStride = 0;
    size_t recordSize = 0;
};

struct KindTraits {
    uint16_t kindCode = 0;      // cable kind code (receivers map to it)
    std::string_view name;      // data folder and --kind/--simulate name
    std::string_view alias;     // second accepted name, or empty
    std::string_view pageFile;  // under skin/XML/DeviceXml, or empty
    KindNeeds needs;            // what its devices have once the kind is finished
    DevicePtr (*makeDriver)(const DriverContext&) = nullptr;
    uint16_t receiverCode = 0;              // the kind code through its receiver, or 0 when it has none
    KindTransportParams cableTransport;     // how its cable command channel is opened
    KindTransportParams receiverTransport;  // how its receiver command channel is opened (receiverCode != 0)
    // The debug lines of an arrival, a removal, and a command path lost
    // with no other path left.
    const char* addedLine = "";
    const char* removedLine = "";
    const char* lostLine = "";
    // The selector entry's pictures by option-row variant (the mouse pad's
    // hard and soft pads differ); the last one serves higher variants.
    std::array<KindIcons, 2> icons{};
    // A profile reset keeps the profile's equaliser presets.
    bool keepsEqualiserPresets = false;
    // Music band levels and the screen colour from outside go to the first
    // page of this kind (its music and screen-colour effects).
    bool takesCompanionData = false;
    // What its connection reads of the device's memory.
    KindMemoryReads memoryReads;
};

// All kinds in a fixed order (the order help texts list them).
std::span<const KindTraits> AllKinds();

// The kind named `name` or its alias, without regard to case; nullptr if none.
const KindTraits* FindKindByName(std::string_view name);

// The kind of a kind code (a receiver code finds its cable kind); nullptr if none.
const KindTraits* FindKindByCode(uint16_t kindCode);

// How a command channel of a slot's kind code (cable or receiver) is opened:
// the kind's row, or discovery's defaults for a code no kind claims (hub).
KindTransportParams TransportParamsFor(uint16_t slotKind);

// Whether the capabilities have everything `needs` asks for.
bool MeetsNeeds(const DeviceCapabilities& capabilities, const KindNeeds& needs);
// Whether a kind is complete: it has a page, and its driver publishes what
// its devices need.
bool IsComplete(const KindTraits& traits);

// The kind names in table order for help texts: "a, b, c or d".
std::string KindNamesText();

}  // namespace ivra
