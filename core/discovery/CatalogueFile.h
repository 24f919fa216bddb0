// The device catalogue as data: DefaultData/catalogue.json in the program
// folder holds the rows the product ships, and catalogue.json in the user's
// settings folder adds rows of the user's own. A file that cannot be used is
// reported row by row and field by field and leaves the rows before it in
// effect; the built-in tables stay the fallback.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <json/value.h>

#include "discovery/DeviceCatalogue.h"

namespace ivra {

constexpr const char* kCatalogueFileName = "catalogue.json";

// What one catalogue file may hold. A page has at most as many key buttons
// and LEDs as the keyboard page has positions (126; the devices number keys
// and LEDs in one byte); every option row builds a device page, so their
// number is kept to what a selector strip can show.
constexpr long long kMaxCataloguePositions = 126;
constexpr size_t kMaxCatalogueSlotRows = 64;
constexpr size_t kMaxCatalogueOptionRows = 16;
constexpr size_t kMaxCatalogueUpdateRows = 16;
constexpr size_t kMaxCatalogueFileBytes = 1024 * 1024;

// Where the rows of a loaded catalogue came from.
enum class CatalogueSource {
    kBuiltIn,      // the tables compiled into the program
    kShippedFile,  // DefaultData/catalogue.json
    kUserFile,     // the settings folder's catalogue.json
};

struct CatalogueLoad {
    DeviceCatalogue catalogue;
    CatalogueSource shipped = CatalogueSource::kBuiltIn;  // where the shipped rows came from
    // The first user row of each table (equal to the size when the user
    // added none): rows from here on came from the user's file.
    size_t firstUserSlot = 0;
    size_t firstUserOption = 0;
    std::vector<std::string> errors;  // one line each, naming the file, row and field
};

// The catalogue document in `text`: strict JSON (no comments, nothing after
// the value). Null, with the reason in `error`, when it is not.
Json::Value ParseCatalogueText(const std::string& text, std::string& error);

// Reads the rows of a catalogue document. `user` documents hold slot and
// option rows only (update items stay the product's). A slot row pairs with
// the row of the other connection path by "partner", the "name" of that row
// (names are unique among all slot rows, those already in `slots` included,
// and a partner may be any of them), or, in older files, by "partnerRow",
// which counts within the same document; `slotOffset` is added to it.
// False, with the row and field in `error`, when any row is unusable; `out`
// is then unchanged. A table longer than its limit above, a count beyond
// the page's positions, an indicator LED beyond the LED count, a repeated
// name or a partner no row is named is refused.
bool ReadCatalogueRows(const Json::Value& root, bool user, size_t slotOffset, std::vector<DeviceSlot>& slots,
                       std::vector<DeviceOptionRow>& options, std::vector<DevicePageRow>& pages,
                       std::vector<UpdateItemRow>& updates, std::string& error);

// The shipped rows from programFolder/DefaultData/catalogue.json (the
// built-in tables when it is missing or unusable), then the rows of
// configFolder/catalogue.json when that exists and is usable. Empty folders
// are skipped. A user row that repeats an earlier one (the same slot, or an
// option row for the same device) is named in `errors`; the earlier row stays
// the one found, and a repeated option row is left out (it would build a
// second page for the same device). Never throws.
CatalogueLoad LoadDeviceCatalogue(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& configFolder);

// `base` with the slot and option rows of a user-style document appended,
// in memory only (the simulated receiver's rows, which are never written to
// a file). Its named partners may name rows of `base`. False, with the row
// and field in `error`, when the document is refused; `out` is then unchanged.
bool AppendCatalogueRows(const DeviceCatalogue& base, const Json::Value& document, DeviceCatalogue& out,
                         std::string& error);

// The settings folder: $XDG_CONFIG_HOME (or ~/.config) + "/Ivra Wireless
// Manager 1.0"; empty when neither variable is set.
std::filesystem::path UserConfigFolder();

}  // namespace ivra
