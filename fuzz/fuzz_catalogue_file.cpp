// libFuzzer target: a user's (and a shipped) catalogue.json read as the
// program reads it at start, every row it accepts held to the file's limits,
// and the tables built from it searched as discovery and the pages do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/CatalogueFile.h"
#include "discovery/DeviceCatalogue.h"

namespace {

// Traps rather than returning, so that libFuzzer records a failed condition as a crash.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const Json::Value root = ivra::ParseCatalogueText(text, error);
    if (root.isNull()) return 0;
    // The same parsed root is read twice, once as a user file and once as a shipped file. Each
    // time it is appended to fresh copies of the shipped tables.
    for (const bool user : {true, false}) {
        const ivra::DeviceCatalogue& shipped = ivra::DeviceCatalogue::Shipped();
        std::vector<ivra::DeviceSlot> slots = shipped.Slots();
        std::vector<ivra::DeviceOptionRow> options = shipped.Options();
        std::vector<ivra::DevicePageRow> pages = shipped.Pages();
        std::vector<ivra::UpdateItemRow> updates = shipped.UpdateItems();
        const size_t firstSlot = slots.size();
        const size_t firstOption = options.size();
        error.clear();
        // A refused file must carry an error and must add no slot or option rows.
        if (!ivra::ReadCatalogueRows(root, user, firstSlot, slots, options, pages, updates, error)) {
            // Refused whole: nothing was added.
            Check(!error.empty() && slots.size() == firstSlot && options.size() == firstOption);
            continue;
        }
        Check(slots.size() - firstSlot <= ivra::kMaxCatalogueSlotRows);
        Check(options.size() - firstOption <= ivra::kMaxCatalogueOptionRows);
        // Option rows and page rows stay paired one to one.
        Check(options.size() == pages.size());
        for (size_t i = firstSlot; i < slots.size(); ++i) {
            // A partner must name an existing slot, which may be a shipped one.
            Check(!slots[i].hasPartner || slots[i].partnerIndex < slots.size());
        }
        for (size_t i = firstOption; i < pages.size(); ++i) {
            Check(pages[i].keyCount >= 0 && pages[i].keyCount <= ivra::kMaxCataloguePositions);
            Check(pages[i].ledCount >= 0 && pages[i].ledCount <= ivra::kMaxCataloguePositions);
            // The indicator is -1 or an index below the page's LED count.
            Check(pages[i].indicatorLed >= -1 && pages[i].indicatorLed < pages[i].ledCount);
        }
        const ivra::DeviceCatalogue catalogue(slots, options, pages, updates);
        for (size_t row = 0; row < catalogue.Options().size(); ++row) {
            // Only the upper bound is checked, so a negative "not found" result passes.
            const int slot = catalogue.FindSlotForOption(static_cast<int>(row));
            Check(slot < static_cast<int>(catalogue.Slots().size()));
        }
        for (size_t row = 0; row < catalogue.Slots().size(); ++row) {
            const ivra::DeviceSlot& s = catalogue.Slots()[row];
            const int found = catalogue.FindSlotRowByUsage(s.vendorId, s.productId, s.collectionNumber,
                                                           s.interfaceNumber, s.usagePage, s.usage);
            // Searching with a row's own keys finds that row or an earlier one with the same keys,
            // never a later one.
            Check(found >= 0 && found <= static_cast<int>(row));
            const int option = catalogue.OptionRowForSlot(static_cast<int>(row));
            Check(option < static_cast<int>(catalogue.Options().size()));
        }
    }
    return 0;
}
