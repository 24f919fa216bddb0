// ivractl update check: asks the update service about the program and the
// present devices, as the settings window does, and prints each answer.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <json/value.h>

#include "CommandContext.h"
#include "PartCommands.h"
#include "VerbTable.h"
#include "base/JsonHelpers.h"
#include "base/UiLoop.h"
#include "http/CurlHttpClient.h"
#include "models/profile/DataLocations.h"
#include "models/update/StoredUpdateUrl.h"
#include "models/update/UpdateProtocol.h"
#include "services/DeviceService.h"
#include "services/UpdateChecker.h"

namespace ivra::cli {
namespace {

// Declared ahead because kUpdateVerbList below refers to it before its definition.
int CheckVerb(CommandContext& context, const std::vector<std::string>& args);

// Printed under "check" in the noun's help; CheckVerb parses these same two options itself.
constexpr VerbOption kCheckOptions[] = {
    {"--update-url URL", "the update service's base URL (ending in \"/\"); without it,\n"
                         "UPDATEURL in settings.ini"},
    {"--timeout-ms N", "the most a check may take to connect and to finish,\n1..60000 (default 60000)"},
};

constexpr Verb kUpdateVerbList[] = {
    {"check", "[OPTIONS]",
     "asks the update service about the program (\"AP\") and each present\n"
     "device with a known version: one line per item with the current and\n"
     "offered version and the download page. Nothing is downloaded.\n"
     "With --json: {\"items\":[{\"name\",\"current\",\"offered\",\"update\",\n"
     "\"answered\",\"downloadUrl\"}]}",
     CheckVerb, kCheckOptions},
};

// Descriptions in the update help start at column 22, both for the verb line and for its option
// lines.
constexpr VerbTable kUpdateVerbs{
    .noun = "update",
    .head = "Usage: ivractl update VERB\n\n",
    .descriptionColumn = 22,
    .verbs = kUpdateVerbList,
};

// Used when neither --update-url nor the settings file yields a URL.
constexpr const char* kNotConfigured =
    "no update service is configured (use --update-url URL or UPDATEURL in settings.ini)";

// The window's settings file: $XDG_CONFIG_HOME (or ~/.config) and the
// product folder.
std::filesystem::path SettingsFile() {
    std::filesystem::path config;
    // XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise HOME/.config is used, and
    // with neither set the empty path is returned for StoredUpdateUrl to read.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        config = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return config / "Ivra Wireless Manager 1.0" / "settings.ini";
}

// The update item rows with their current versions: the program's, and the
// present devices' from their command channels, found by one scan pass.
// Without a device backend (none on this machine) only the program's.
std::vector<UpdateItemRow> RowsWithVersions(CommandContext& context, IHidBackend* backend) {
    const uint32_t installed = update::InstalledProgramVersion();
    const std::filesystem::path programFolder = ProgramFolder();
    UiLoop loop;
    DeviceService service(context.Catalogue(), backend);
    // Three early exits give the rows without device versions: no backend, no program folder, or
    // devices that could not be built.
    if (backend == nullptr || programFolder.empty()) return service.UpdateItems(installed);
    service.SetDataRoots(UserDataRoot(context.Options().dataDir), programFolder);
    if (!service.BuildDevices(loop, loop, nullptr)) return service.UpdateItems(installed);
    service.SetLightControlFlags(false);
    service.ScanOnce();
    // Runs the work the scan posted to the loop, so that the rows below are read after it.
    loop.Pump();
    std::vector<UpdateItemRow> rows = service.UpdateItems(installed);
    // The rows are already copied out, so the devices can be closed before the checks start.
    service.CloseDevices();
    return rows;
}

int CheckVerb(CommandContext& context, const std::vector<std::string>& args) {
    std::string url;
    bool urlGiven = false;
    update::HttpLimits limits;
    // args[0] is "check"; options come in name/value pairs from index 1. A repeated option keeps
    // its last value.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (args[i] != "--update-url" && args[i] != "--timeout-ms") {
            return UsageError(context, "update check: unknown option \"" + args[i] + "\"", kUpdateVerbs);
        }
        if (i + 1 >= args.size()) {
            return UsageError(context, "update check: " + args[i] + " needs a value", kUpdateVerbs);
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--update-url") {
            url = value;
            urlGiven = true;
        } else if (args[i] == "--timeout-ms") {
            const auto ms = ParseNumber(value);
            // An unparsable value or one outside 1..60000 is refused. For example, "--timeout-ms
            // 500" sets both the connect limit and the total limit to 500 ms.
            if (!ms || *ms < 1 || *ms > 60000) {
                return UsageError(context, "update check: --timeout-ms takes 1..60000", kUpdateVerbs);
            }
            limits.connect = std::chrono::milliseconds(*ms);
            limits.total = std::chrono::milliseconds(*ms);
        }
    }
    // An explicit --update-url "" still counts as given, so the settings file is not read and the
    // not-configured error follows.
    if (!urlGiven) url = update::StoredUpdateUrl(SettingsFile());
    if (url.empty()) {
        context.Err() << "ivractl: " << kNotConfigured << "\n";
        // Returns the usage status but prints no help text.
        return kExitUsage;
    }
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        return UsageError(context, "update check: the URL must start with https:// or http://", kUpdateVerbs);
    }

    IHidBackend* backend = context.Backend();
    // A simulation that could not be set up was asked for: its reason is out.
    if (backend == nullptr && context.Simulated()) return kExitFailed;

    CurlHttpClient http;
    UpdateChecker checker(http, url, limits);
    // A cancel flag that is never set, so each check runs until it is answered or the limits end
    // it.
    const std::atomic<bool> never{false};
    Json::Value items(Json::arrayValue);
    size_t asked = 0;
    size_t unanswered = 0;
    for (const UpdateItemRow& row : RowsWithVersions(context, backend)) {
        // Items without a known version are neither asked about nor counted.
        if (row.currentVersion == 0) continue;
        ++asked;
        const update::UpdateReply reply = checker.Check(row, never);
        // A reply named kNoLinkServer means the service was not reached for this item.
        const bool answered = reply.name != update::kNoLinkServer;
        if (!answered) ++unanswered;
        const bool offered = reply.status == update::kStatusUpdateAvailable;
        Json::Value item(Json::objectValue);
        item["name"] = row.displayName;
        item["current"] = reply.currentVersionText;
        item["offered"] = reply.latestVersionText;
        item["update"] = offered;
        item["answered"] = answered;
        item["downloadUrl"] = reply.downloadUrl;
        items.append(item);
        // With --json the items are gathered and written as one object after the loop, and the
        // text lines are skipped.
        if (context.Options().json) continue;
        std::string line = row.displayName + ": " + reply.currentVersionText;
        if (!answered) {
            line += ", the update service did not answer";
        } else if (offered) {
            line += ", offered " + reply.latestVersionText + ", update available";
            if (!reply.downloadUrl.empty()) line += ": " + reply.downloadUrl;
        } else {
            line += ", no update";
            if (!reply.latestVersionText.empty()) line += " (offered " + reply.latestVersionText + ")";
        }
        context.Out() << line << "\n";
    }
    if (context.Options().json) {
        Json::Value out(Json::objectValue);
        out["items"] = items;
        WriteJsonLine(context.Out(), out);
    }
    // Fails only when every asked item went unanswered. For example, 3 asked with 2 unanswered
    // still ends done, and with nothing asked it also ends done.
    if (asked > 0 && unanswered == asked) return Failed(context, "no update information could be obtained");
    return kExitDone;
}

}  // namespace

int RunUpdateCommand(CommandContext& context, const std::vector<std::string>& args) {
    return RunVerb(context, kUpdateVerbs, args);
}

}  // namespace ivra::cli
