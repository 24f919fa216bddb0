/*
 * Turns catalogue JSON into the four tables of DeviceCatalogue. ParseCatalogueText gives a strict
 * document; ReadCatalogueRows checks every row through a RowReader, which keeps only the first
 * error, and appends to the caller's tables only after every table has passed. LoadDeviceCatalogue
 * starts from the built-in tables, replaces them whole with a usable shipped file, then appends
 * the user file and reports or drops rows that repeat earlier ones; AppendCatalogueRows does the
 * append step in memory. Option rows and page rows are kept index for index, so each insertion or
 * removal handles both.
 */
#include "discovery/CatalogueFile.h"

#include "base/ProductFolder.h"

#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include <json/reader.h>

#include "base/JsonHelpers.h"
#include "discovery/CapabilityLimitsReader.h"

namespace ivra {
namespace {

// A name a file may write and the 16-bit code it reads as; Code scans such a table in order and
// takes the first equal name.
struct NamedCode {
    const char* name;
    uint16_t code;
};

// The kind names a file writes, then the older spellings still read.
constexpr NamedCode kKindNames[] = {
    {"keyboard", kind::kKeyboard},
    {"mouse", kind::kMouse},
    {"MousePad", kind::kMousePad},
    {"HD", kind::kHeadset},
    {"keyboard-receiver", kind::kKeyboardReceiver},
    {"mouse-receiver", kind::kMouseReceiver},
    {"mousePad", kind::kMousePad},
    {"pad", kind::kMousePad},
    {"headset", kind::kHeadset},
    {"keyboardReceiver", kind::kKeyboardReceiver},
    {"mouseReceiver", kind::kMouseReceiver},
};

// The names a slot row's "role" field may hold.
constexpr NamedCode kRoleNames[] = {{"command", kRoleCommand}, {"event", kRoleEvent}};

// Reads the fields of one row; the first fault is kept with its field name.
class RowReader {
public:
    // A row that is not an object gets its error at once ("slots row 3: not an object"), so every
    // later read returns its empty value. `row_` is a reference: the JSON value must outlive the
    // reader.
    RowReader(const Json::Value& row, std::string where) : row_(row), where_(std::move(where)) {
        if (!row_.isObject()) fault_ = where_ + ": not an object";
    }

    bool Ok() const { return fault_.empty(); }
    const std::string& Fault() const { return fault_; }

    // An integer, or its text (decimal or "0x…"), within [low, high].
    int32_t Number(const char* field, long long low, long long high) {
        // Field reports a missing field, so every field read through Number is required; optional
        // fields are guarded with Has first.
        const Json::Value* value = Field(field);
        if (value == nullptr) return 0;
        long long number = 0;
        if (value->isIntegral() && !value->isBool()) {
            // Only an unsigned integer beyond the int64 range fails isInt64; it becomes the
            // largest long long, so the range check below refuses it instead of letting it wrap.
            number = value->isInt64() ? value->asInt64() : std::numeric_limits<long long>::max();
        } else if (value->isString()) {
            const std::string text = value->asString();
            char* end = nullptr;
            // "0x…" is hexadecimal, anything else decimal (a leading zero
            // does not make it octal).
            const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
            // strtoll skips leading blanks and takes a sign, which the range check then settles; a
            // text too large for long long comes back clamped to its extremes and fails the range
            // too. "0x1F" gives 31.
            number = std::strtoll(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
            // "0x" alone is too short to count as hexadecimal, so it is read as decimal, stops at
            // 'x' and is refused here; an empty text is refused as well.
            if (text.empty() || end == nullptr || *end != '\0') return Fail(field, "not a number");
        } else {
            return Fail(field, "not a number");
        }
        // Fail returns 0, so a refused value still lands in the caller's field, but the row is
        // already marked and the caller discards it.
        if (number < low || number > high) return Fail(field, "out of range");
        return static_cast<int32_t>(number);
    }

    // A missing or non-string field is refused and gives ""; numbers are never turned into text.
    std::string Text(const char* field) {
        const Json::Value* value = Field(field);
        if (value == nullptr) return {};
        if (!value->isString()) {
            Fail(field, "not a string");
            return {};
        }
        return value->asString();
    }

    // Text reports the error first when the field is missing or not a string; only a readable name
    // is looked up, and a name that is in neither spelling is refused with the name quoted.
    template <size_t N>
    uint16_t Code(const char* field, const NamedCode (&names)[N]) {
        const std::string name = Text(field);
        if (!Ok()) return 0;
        for (const NamedCode& entry : names) {
            if (name == entry.name) return entry.code;
        }
        Fail(field, "unknown name \"" + name + "\"");
        return 0;
    }

    // The one check that never records an error on absence; false for a row that is not an object.
    bool Has(const char* field) const { return row_.isObject() && row_.isMember(field); }
    // Refuses a field the row holds for a reason of its own.
    void Refuse(const char* field, const std::string& why) { Fail(field, why); }
    // Hands out a nested value (the page, the capabilities) unchecked; the reader built from it
    // does its own checks.
    const Json::Value& Member(const char* field) const { return MemberOf(row_, field); }

private:
    // Once any error is recorded this returns null, so each later read is skipped and the message
    // names only the first field that failed.
    const Json::Value* Field(const char* field) {
        if (!Ok()) return nullptr;
        if (!row_.isMember(field)) {
            Fail(field, "missing");
            return nullptr;
        }
        return &row_[field];
    }

    // Only the first error is stored; returning 0 lets Number hand back Fail's result directly.
    int32_t Fail(const char* field, const std::string& why) {
        if (Ok()) fault_ = where_ + ", field \"" + field + "\": " + why;
        return 0;
    }

    const Json::Value& row_;
    std::string where_;
    std::string fault_;
};

// The id bound equals the uint16_t range, so the casts in ReadCatalogueRows never cut a value the
// range check let through.
constexpr long long kIdMax = 0xFFFF;
constexpr long long kIntMax = std::numeric_limits<int32_t>::max();

// An optional member that is absent gives null with `error` untouched, the same result as a
// refusal; callers tell the two apart by `error`, so it must come in empty. 20 option rows against
// a limit of 16 are refused with both counts.
const Json::Value* ArrayOf(const Json::Value& root, const char* name, bool required, size_t most, std::string& error) {
    const Json::Value& array = MemberOf(root, name);
    if (array.isNull() && !required) return nullptr;
    if (!array.isArray()) {
        error = std::string("\"") + name + "\": missing or not an array";
        return nullptr;
    }
    if (array.size() > most) {
        error = std::string("\"") + name + "\": " + std::to_string(array.size()) + " rows, at most " +
                std::to_string(most) + " are allowed";
        return nullptr;
    }
    return &array;
}

// Compares the six fields FindSlotRowByUsage matches on, so of two slot rows equal by this test
// only the earlier can ever be found.
bool SameSlot(const DeviceSlot& a, const DeviceSlot& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.interfaceNumber == b.interfaceNumber &&
           a.collectionNumber == b.collectionNumber && a.usagePage == b.usagePage && a.usage == b.usage;
}

// Compares the four keys FindOptionRow matches on.
bool SameOption(const DeviceOptionRow& a, const DeviceOptionRow& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.kind == b.kind && a.variant == b.variant;
}

// "the shipped slots row 2" or "slots row 0 of this file".
std::string EarlierRow(const char* table, size_t row, size_t firstUserRow) {
    // With firstUserRow 4: row 2 gives "the shipped slots row 2", row 5 gives "slots row 1 of this
    // file".
    if (row < firstUserRow) return std::string("the shipped ") + table + " row " + std::to_string(row);
    return std::string(table) + " row " + std::to_string(row - firstUserRow) + " of this file";
}

// "slots row 3": the prefix of every row's error message.
std::string Where(const char* table, Json::ArrayIndex index) {
    return std::string(table) + " row " + std::to_string(index);
}

}  // namespace

// Strict reading: no comments, nothing after the value, and a key repeated within one object is an
// error. Callers tell failure by the null result.
Json::Value ParseCatalogueText(const std::string& text, std::string& error) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = true;
    // Bounds nesting depth; going beyond it throws rather than returning false, hence the catch
    // below.
    builder["stackLimit"] = kMaxJsonDepth;
    Json::Value root;
    std::string errors;
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return root;
        error = errors.empty() ? "not valid JSON" : errors;
    } catch (const std::exception& e) {
        // Nesting beyond the limit is reported by throwing.
        error = e.what();
    }
    // The reader's text spans lines; one line names the file and the fault.
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    // After the trailing newlines and blanks are trimmed, the inner newlines become spaces so the
    // message fits one error line.
    for (char& c : error) {
        if (c == '\n') c = ' ';
    }
    return Json::Value();
}

// Rows are read into the local vectors below and reach the caller's tables only at the very end,
// so every early return leaves all four tables as they came in. `error` must be empty on entry,
// since a non-empty one is taken as ArrayOf's refusal.
bool ReadCatalogueRows(const Json::Value& root, bool user, size_t slotOffset, std::vector<DeviceSlot>& slots,
                       std::vector<DeviceOptionRow>& options, std::vector<DevicePageRow>& pages,
                       std::vector<UpdateItemRow>& updates, std::string& error) {
    if (!root.isObject()) {
        error = "not a JSON object";
        return false;
    }
    std::vector<DeviceSlot> newSlots;
    std::vector<DeviceOptionRow> newOptions;
    std::vector<DevicePageRow> newPages;
    std::vector<UpdateItemRow> newUpdates;

    // A user document may leave out "slots"; a shipped one must have it.
    const Json::Value* slotRows = ArrayOf(root, "slots", !user, kMaxCatalogueSlotRows, error);
    if (!error.empty()) return false;
    const Json::ArrayIndex slotCount = slotRows != nullptr ? slotRows->size() : 0;
    // Partner names are kept per document row and resolved after all rows are read, because a row
    // may name a later row.
    std::vector<std::string> partnerNames(slotCount);
    for (Json::ArrayIndex i = 0; i < slotCount; ++i) {
        RowReader row((*slotRows)[i], Where("slots", i));
        DeviceSlot slot;
        // Fields are read in this order, so the first failing one in this order is the one
        // reported.
        slot.vendorId = static_cast<uint16_t>(row.Number("vendorId", 0, kIdMax));
        slot.productId = static_cast<uint16_t>(row.Number("productId", 0, kIdMax));
        slot.interfaceNumber = static_cast<uint16_t>(row.Number("interface", 0, kIdMax));
        slot.collectionNumber = static_cast<uint16_t>(row.Number("collection", 0, kIdMax));
        slot.kind = row.Code("kind", kKindNames);
        slot.role = row.Code("role", kRoleNames);
        slot.usagePage = static_cast<uint16_t>(row.Number("usagePage", 0, kIdMax));
        slot.usage = static_cast<uint16_t>(row.Number("usage", 0, kIdMax));
        // A name is optional; an unnamed slot keeps an empty name.
        if (row.Ok() && row.Has("name")) slot.name = row.Text("name");
        // Both pairing fields at once are refused before either is read.
        if (row.Ok() && row.Has("partner") && row.Has("partnerRow")) {
            row.Refuse("partnerRow", "give either \"partner\" or \"partnerRow\", not both");
        }
        if (row.Ok() && row.Has("partnerRow")) {
            // The range counts rows of this document only: with 3 rows it is 0 to 2. slotOffset
            // then places it in the combined table, so offset 4 and partnerRow 1 give partnerIndex
            // 5.
            const int32_t partner = row.Number("partnerRow", 0, static_cast<long long>(slotCount) - 1);
            slot.hasPartner = 1;
            slot.partnerIndex = static_cast<uint16_t>(static_cast<size_t>(partner) + slotOffset);
        }
        if (row.Ok() && row.Has("partner")) partnerNames[i] = row.Text("partner");
        // An empty name is refused, and so is a name already used by an earlier table row or an
        // earlier row of this document; the Ok check inside each loop stops at the first clash so
        // one message is kept.
        if (row.Ok() && row.Has("name")) {
            if (slot.name.empty()) row.Refuse("name", "empty");
            for (const DeviceSlot& earlier : slots) {
                if (row.Ok() && earlier.name == slot.name) {
                    row.Refuse("name", "\"" + slot.name + "\" is already the name of another slot row");
                }
            }
            for (const DeviceSlot& earlier : newSlots) {
                if (row.Ok() && earlier.name == slot.name) {
                    row.Refuse("name", "\"" + slot.name + "\" is already the name of another slot row");
                }
            }
        }
        if (!row.Ok()) {
            error = row.Fault();
            return false;
        }
        newSlots.push_back(slot);
    }
    // A named partner may be any row of this document or, for a user file,
    // a row read before it; the pairing found is what discovery uses.
    for (Json::ArrayIndex i = 0; i < slotCount; ++i) {
        const std::string& wanted = partnerNames[i];
        // A row without "partner" is skipped; one with "partner": "" goes on and is refused below.
        if (wanted.empty() && !(*slotRows)[i].isMember("partner")) continue;
        size_t found = 0;
        // The search runs over the caller's rows and then this document's, so `found` is an index
        // in the combined table.
        const size_t total = slots.size() + newSlots.size();
        while (found < total && (found < slots.size() ? slots[found] : newSlots[found - slots.size()]).name != wanted) {
            ++found;
        }
        // The empty check is needed because unnamed rows have empty names: "" would otherwise pair
        // with the first unnamed row.
        if (wanted.empty() || found == total) {
            error = Where("slots", i) + ", field \"partner\": no slot row is named \"" + wanted + "\"";
            return false;
        }
        // Row i of this document sits at slots.size() + i in the combined table.
        if (found == slots.size() + i) {
            error = Where("slots", i) + ", field \"partner\": the row names itself";
            return false;
        }
        newSlots[i].hasPartner = 1;
        // With 4 rows already in `slots`, document row 0 naming document row 2 gets partnerIndex
        // 6.
        newSlots[i].partnerIndex = static_cast<uint16_t>(found);
    }

    // Like "slots", "options" is optional only in a user document.
    const Json::Value* optionRows = ArrayOf(root, "options", !user, kMaxCatalogueOptionRows, error);
    if (!error.empty()) return false;
    const Json::ArrayIndex optionCount = optionRows != nullptr ? optionRows->size() : 0;
    for (Json::ArrayIndex i = 0; i < optionCount; ++i) {
        RowReader row((*optionRows)[i], Where("options", i));
        DeviceOptionRow option;
        // Every option field is read through Text, Number or Code and so is required.
        option.optionXml = row.Text("optionXml");
        option.tabGroupName = row.Text("tabGroup");
        option.powerSwitchName = row.Text("powerSwitch");
        option.kindName = row.Text("kindName");
        option.modelIndex = row.Number("modelIndex", 0, kIntMax);
        option.vendorId = row.Number("vendorId", 0, kIdMax);
        option.productId = row.Number("productId", 0, kIdMax);
        option.kind = row.Code("kind", kKindNames);
        option.variant = row.Number("variant", 0, kIntMax);
        // The page reader is built even when the row failed, but its fields are read only for a
        // good row, so a row error is reported ahead of a page error.
        RowReader page(row.Member("page"), Where("options", i) + ", page");
        DevicePageRow pageRow;
        if (row.Ok()) {
            // Counts are bounded by kMaxCataloguePositions.
            pageRow.ledCount = page.Number("ledCount", 0, kMaxCataloguePositions);
            pageRow.keyCount = page.Number("keyCount", 0, kMaxCataloguePositions);
            pageRow.batteryPowered = page.Number("batteryPowered", 0, 1);
            // The bound comes from the LED count just read: ledCount 6 allows -1 to 5, ledCount 0
            // allows only -1. When ledCount failed, the page reader already holds an error and
            // this read is skipped.
            pageRow.indicatorLed = page.Number("indicatorLed", -1, pageRow.ledCount - 1);
            pageRow.pageXml = page.Text("pageXml");
            pageRow.lightControlName = page.Text("lightControl");
        }
        if (!row.Ok() || !page.Ok()) {
            error = !row.Ok() ? row.Fault() : page.Fault();
            return false;
        }
        // Capabilities are optional and read straight into the option row; a refusal is reported
        // with this row's position.
        if (row.Has("capabilities")) {
            std::string why;
            if (!ReadCapabilityLimits(row.Member("capabilities"), option.limits, why)) {
                error = Where("options", i) + ", field \"capabilities\": " + why;
                return false;
            }
        }
        // Option and page are pushed together, keeping page i the page of option i.
        newOptions.push_back(std::move(option));
        newPages.push_back(std::move(pageRow));
    }

    // Update items come only from a shipped document and are required there, so `updateRows` is
    // not null once `error` is still empty.
    if (!user) {
        const Json::Value* updateRows = ArrayOf(root, "updateItems", true, kMaxCatalogueUpdateRows, error);
        if (!error.empty()) return false;
        for (Json::ArrayIndex i = 0; i < updateRows->size(); ++i) {
            RowReader row((*updateRows)[i], Where("updateItems", i));
            UpdateItemRow update;
            update.versionFormat = row.Number("versionFormat", 0, kIntMax);
            update.appKeyNumber = row.Number("appKeyNumber", 0, kIntMax);
            update.currentVersion = row.Number("currentVersion", 0, kIntMax);
            update.brand = row.Text("brand");
            update.modelCode = row.Text("modelCode");
            update.productName = row.Text("productName");
            update.displayName = row.Text("displayName");
            update.versionLabel = row.Text("versionLabel");
            if (!row.Ok()) {
                error = row.Fault();
                return false;
            }
            newUpdates.push_back(std::move(update));
        }
    }

    // Every table passed, so the new rows are appended in one step; row numbers of slots already
    // present do not change.
    slots.insert(slots.end(), newSlots.begin(), newSlots.end());
    options.insert(options.end(), newOptions.begin(), newOptions.end());
    pages.insert(pages.end(), newPages.begin(), newPages.end());
    updates.insert(updates.end(), newUpdates.begin(), newUpdates.end());
    return true;
}

// Starts from the built-in tables, lets a usable shipped file replace them, then appends the user
// file; each unusable file adds a line to `errors` instead of stopping the load.
CatalogueLoad LoadDeviceCatalogue(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& configFolder) {
    const DeviceCatalogue& builtIn = DeviceCatalogue::Shipped();
    std::vector<DeviceSlot> slots = builtIn.Slots();
    std::vector<DeviceOptionRow> options = builtIn.Options();
    std::vector<DevicePageRow> pages = builtIn.Pages();
    std::vector<UpdateItemRow> updates = builtIn.UpdateItems();
    CatalogueSource shipped = CatalogueSource::kBuiltIn;
    std::vector<std::string> errors;

    // Read without the JSON reader's trace line, so a run's debug output
    // stays what it was before the catalogue became a file.
    auto readFile = [&errors](const std::filesystem::path& path, Json::Value& root) {
        std::string text;
        std::string error;
        bool missing = false;
        // A file reported missing adds no error line; any other read failure does.
        if (!ReadRegularFileText(path, kMaxCatalogueFileBytes, text, error, &missing)) {
            if (!missing) errors.push_back(path.string() + ": " + error);
            return false;
        }
        root = ParseCatalogueText(text, error);
        if (root.isNull()) {
            // An empty file is named as such rather than with the parser's message.
            errors.push_back(path.string() + ": " + (text.empty() ? "empty file" : error));
            return false;
        }
        return true;
    };

    Json::Value root;
    // A usable shipped file replaces all four built-in tables, not merging with them; a refused
    // one leaves the built-in rows in effect.
    if (!programFolder.empty() && readFile(programFolder / "DefaultData" / kCatalogueFileName, root)) {
        std::vector<DeviceSlot> fileSlots;
        std::vector<DeviceOptionRow> fileOptions;
        std::vector<DevicePageRow> filePages;
        std::vector<UpdateItemRow> fileUpdates;
        std::string error;
        if (ReadCatalogueRows(root, false, 0, fileSlots, fileOptions, filePages, fileUpdates, error)) {
            slots = std::move(fileSlots);
            options = std::move(fileOptions);
            pages = std::move(filePages);
            updates = std::move(fileUpdates);
            shipped = CatalogueSource::kShippedFile;
        } else {
            errors.push_back((programFolder / "DefaultData" / kCatalogueFileName).string() + ": " + error +
                             " (the built-in rows stay in effect)");
        }
    }

    // Recorded before the user file, so these equal the table sizes when the user file is absent
    // or refused.
    const size_t firstUserSlot = slots.size();
    const size_t firstUserOption = options.size();
    if (!configFolder.empty() && readFile(configFolder / kCatalogueFileName, root)) {
        const std::string file = (configFolder / kCatalogueFileName).string();
        std::string error;
        // The user's rows go after every shipped row, partnerRow numbers offset by the shipped
        // slot count; a refused file appends nothing, so the repeat checks below have no rows to
        // look at.
        if (!ReadCatalogueRows(root, true, slots.size(), slots, options, pages, updates, error)) {
            errors.push_back(file + ": " + error + " (the file's rows are not used)");
        }
        // Lookups find the first of equal rows: a repeated slot row stays
        // (later rows' partner numbers count it) but is never found; a
        // repeated option row is left out.
        for (size_t row = firstUserSlot; row < slots.size(); ++row) {
            // Only the first earlier equal row is named; the repeated slot row itself stays in the
            // table.
            for (size_t earlier = 0; earlier < row; ++earlier) {
                if (!SameSlot(slots[row], slots[earlier])) continue;
                errors.push_back(file + ": slots row " + std::to_string(row - firstUserSlot) + " repeats " +
                                 EarlierRow("slots", earlier, firstUserSlot) + ", which is used");
                break;
            }
        }
        // The shipped options and pages are kept as they are, and only the user rows are filtered.
        const auto userOptions = static_cast<std::ptrdiff_t>(firstUserOption);
        std::vector<DeviceOptionRow> keptOptions(options.begin(), options.begin() + userOptions);
        std::vector<DevicePageRow> keptPages(pages.begin(), pages.begin() + userOptions);
        for (size_t row = firstUserOption; row < options.size(); ++row) {
            size_t earlier = 0;
            while (earlier < row && !SameOption(options[row], options[earlier])) ++earlier;
            // The repeated option row and its page are left out together, so every later user row
            // moves down by one in both tables.
            if (earlier < row) {
                errors.push_back(file + ": options row " + std::to_string(row - firstUserOption) + " repeats " +
                                 EarlierRow("options", earlier, firstUserOption) + ", which is used; it is left out");
                continue;
            }
            keptOptions.push_back(std::move(options[row]));
            keptPages.push_back(std::move(pages[row]));
        }
        options = std::move(keptOptions);
        pages = std::move(keptPages);
    }

    // firstUserOption stays the count of shipped options, so it still marks where the kept user
    // rows begin.
    CatalogueLoad load{DeviceCatalogue(std::move(slots), std::move(options), std::move(pages), std::move(updates)),
                       shipped, firstUserSlot, firstUserOption, std::move(errors)};
    return load;
}

// Works on copies of `base` tables, so `base` is never changed; `out` is replaced only when the
// document is accepted. A repeated row is not looked for here and stays; lookups find the earlier
// one.
bool AppendCatalogueRows(const DeviceCatalogue& base, const Json::Value& document, DeviceCatalogue& out,
                         std::string& error) {
    std::vector<DeviceSlot> slots = base.Slots();
    std::vector<DeviceOptionRow> options = base.Options();
    std::vector<DevicePageRow> pages = base.Pages();
    std::vector<UpdateItemRow> updates = base.UpdateItems();
    if (!ReadCatalogueRows(document, true, slots.size(), slots, options, pages, updates, error)) return false;
    out = DeviceCatalogue(std::move(slots), std::move(options), std::move(pages), std::move(updates));
    return true;
}

// A non-empty XDG_CONFIG_HOME wins; otherwise a non-empty HOME gives HOME/.config; with neither
// the result is empty, and LoadDeviceCatalogue then skips the user file.
std::filesystem::path UserConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path root;
    if (config != nullptr && *config != '\0') {
        root = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') return {};
        root = std::filesystem::path(home) / ".config";
    }
    return root / kProductFolderName;
}

}  // namespace ivra
