// ivractl hid parse FILE | hid list
#include <cctype>
#include <cstdio>
#include <ostream>

#include <json/json.h>

#include "CommandContext.h"
#include "HidNodeList.h"
#include "hid/HidReportDescriptor.h"
#include "base/JsonHelpers.h"
#include "VerbTable.h"

namespace ivra::cli {
namespace {

// The verb table below names these handlers before their definitions, so they must be declared
// first.
int RunListVerb(CommandContext& context, const std::vector<std::string>& args);
int RunParseVerb(CommandContext& context, const std::vector<std::string>& args);

// Each handler receives the whole argument list with the verb itself at args[0]. The "parse"
// description stays short because the table's tail text carries the details of parsing.
constexpr Verb kHidVerbList[] = {
    {"list", "",
     "every HID node (hidraw, or the simulated ones with --simulate):\n"
     "vendor and product id, interface, and each top-level collection\n"
     "with its number, usage page and usage - what a catalogue row of an\n"
     "unknown device needs. With --json: {\"nodes\":[{\"node\":PATH,\n"
     "\"vendorId\":N,\"productId\":N,\"interface\":N,\"collections\":\n"
     "[{\"collection\":N,\"usagePage\":N,\"usage\":N}]}]}",
     RunListVerb},
    {"parse", "FILE", "a report descriptor, as follows.", RunParseVerb},
};

// The same table drives dispatch in RunVerb and is handed to UsageError by both handlers, so a
// wrong argument count prints this help.
constexpr VerbTable kHidVerbs{
    .noun = "hid",
    .head = "Usage: ivractl hid VERB\n\n",
    .descriptionColumn = 14,
    .verbs = kHidVerbList,
    .tail = "\n"
            "Parses a HID report descriptor (hex text such as \"05 01 09 06 ...\", or the raw\n"
            "bytes) and prints its top-level collections with the report ids and byte lengths\n"
            "of each report kind (lengths count the report id byte; id 0 = unnumbered).\n"
            "With --json: {\"collections\":[{\"index\":N,\"usagePage\":N,\"usage\":N,\n"
            "\"input\":[{\"id\":N,\"bytes\":N}],\"output\":[...],\"feature\":[...]}]}\n",
    .noVerbError = "missing verb",
};

// 1 << 20 bytes (1 MiB) is the most ReadRegularFileText may load for one descriptor file.
constexpr size_t kMaxDescriptorFile = 1 << 20;

// Decides between hex text and raw bytes. Any character other than a hex digit, whitespace, a
// comma, 'x' or 'X' makes the content raw. An empty string passes, so the caller checks for
// emptiness first.
bool LooksLikeHexText(const std::string& text) {
    for (unsigned char c : text) {
        if (!std::isxdigit(c) && !std::isspace(c) && c != ',' && c != 'x' && c != 'X') return false;
    }
    return true;
}

// Gathers hex digits into runs; any other character ends the run, and each run of one or two
// digits becomes one byte. For example, "05 01,0x09" gives 0x05 and 0x01; then "0" is collected,
// 'x' clears it as a prefix, and "09" gives 0x09. "0501" fails because its run of four digits is
// not one byte.
bool ParseHexText(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    std::string digits;
    // An empty run is accepted, so repeated separators such as ", " or a leading space add no
    // bytes.
    auto flush = [&]() -> bool {
        if (digits.empty()) return true;
        if (digits.size() > 2) {
            error = "\"" + digits + "\" is not one byte";
            return false;
        }
        // stoul cannot fail here, because the run holds one or two hex digits.
        out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
        digits.clear();
        return true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The run is cleared only when it is exactly "0", so the 'x' is dropped as part of "0x".
        // An 'x' after any other run acts as a separator and ends that run.
        if ((c == 'x' || c == 'X') && digits == "0") {
            digits.clear();  // "0x" prefix
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        } else if (!flush()) {
            return false;
        }
    }
    // The last run has no separator after it, so it is flushed here.
    return flush();
}

// Content that is non-empty and consists only of hex-text characters is decoded as hex. Anything
// else, including an empty file, is taken byte for byte and left for ParseReportDescriptor to
// accept or reject.
bool LoadDescriptorFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string content;
    std::string why;
    if (!ReadRegularFileText(path, kMaxDescriptorFile, content, why)) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    if (!content.empty() && LooksLikeHexText(content)) {
        if (!ParseHexText(content, bytes, error)) {
            error = path + ": " + error;
            return false;
        }
        return true;
    }
    bytes.assign(content.begin(), content.end());
    return true;
}

// Indexed by the same k that selects collection.reports[k], so the order of the names must follow
// the order of the report kinds.
const char* const kKindNames[kHidReportKindCount] = {"input", "output", "feature"};

// When there is only one collection, it is printed as number 0 whatever its own index is;
// PrintJson does the same, so both formats agree.
void PrintText(std::ostream& out, const HidReportDescriptor& descriptor) {
    const bool single = descriptor.collections.size() == 1;
    for (const HidTopLevelCollection& collection : descriptor.collections) {
        char line[96];
        std::snprintf(line, sizeof line, "collection %u: usage page 0x%04X, usage 0x%04X",
                      single ? 0u : collection.index, collection.usagePage, collection.usage);
        out << line << "\n";
        for (int k = 0; k < kHidReportKindCount; ++k) {
            const auto& reports = collection.reports[k];
            out << "  " << kKindNames[k] << ":";
            if (reports.empty()) out << " none";
            for (size_t r = 0; r < reports.size(); ++r) {
                out << (r == 0 ? " " : ", ") << "id " << unsigned(reports[r].id) << " (" << reports[r].bytes
                    << " bytes)";
            }
            out << "\n";
        }
    }
}

// Builds the same data as PrintText. A report kind with no reports becomes an empty array rather
// than being left out.
void PrintJson(std::ostream& out, const HidReportDescriptor& descriptor) {
    Json::Value root(Json::objectValue);
    Json::Value& list = root["collections"] = Json::Value(Json::arrayValue);
    const bool single = descriptor.collections.size() == 1;
    for (const HidTopLevelCollection& collection : descriptor.collections) {
        Json::Value item(Json::objectValue);
        item["index"] = single ? 0u : collection.index;
        item["usagePage"] = collection.usagePage;
        item["usage"] = collection.usage;
        for (int k = 0; k < kHidReportKindCount; ++k) {
            Json::Value& reports = item[kKindNames[k]] = Json::Value(Json::arrayValue);
            for (const HidReportSize& report : collection.reports[k]) {
                Json::Value entry(Json::objectValue);
                entry["id"] = report.id;
                entry["bytes"] = report.bytes;
                reports.append(entry);
            }
        }
        list.append(item);
    }
    WriteJsonLine(out, root);
}

int ListNodes(CommandContext& context) {
    std::vector<HidInterfaceEntry> entries;
    if (!context.ListHidEntries(entries)) return kExitFailed;
    if (context.Options().json) {
        WriteJsonLine(context.Out(), HidNodesJson(entries));
    } else {
        PrintHidNodes(context.Out(), entries);
    }
    return kExitDone;
}

int RunListVerb(CommandContext& context, const std::vector<std::string>& args) {
    // args[0] is "list" itself, so a size of 1 means no further arguments were given.
    if (args.size() != 1) return UsageError(context, "hid list: takes no arguments", kHidVerbs);
    return ListNodes(context);
}

int RunParseVerb(CommandContext& context, const std::vector<std::string>& args) {
    if (args.size() != 2) return UsageError(context, "hid parse: expects one FILE", kHidVerbs);

    std::vector<uint8_t> bytes;
    std::string error;
    if (!LoadDescriptorFile(args[1], bytes, error)) {
        context.Err() << "ivractl: " << error << "\n";
        return kExitFailed;
    }
    HidReportDescriptor descriptor;
    // The same error string is reused for the parser's reason, which is printed after the file
    // name.
    if (!ParseReportDescriptor(bytes.data(), bytes.size(), descriptor, &error)) {
        context.Err() << "ivractl: " << args[1] << ": not a valid report descriptor: " << error << "\n";
        return kExitFailed;
    }
    if (context.Options().json) {
        PrintJson(context.Out(), descriptor);
    } else {
        PrintText(context.Out(), descriptor);
    }
    return kExitDone;
}

}  // namespace

int RunHidCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kHidVerbs, args);
}

}  // namespace ivra::cli
