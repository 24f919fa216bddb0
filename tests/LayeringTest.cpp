// The include graph follows the layers: every quoted include of every source
// file is resolved the way the build resolves it and must land in a layer
// the including file's layer may use. The build already stops the core from
// reaching the platform, the simulator or the user interface (their include
// roots are not the core's); this holds the order inside the core, where one
// include root serves every layer. The core also names no control of a
// skin page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = IVRA_SOURCE_DIR;

// The layer a file belongs to, from its path relative to the source tree.
std::string LayerOf(const fs::path& relative) {
    std::vector<std::string> parts;
    for (const auto& part : relative) parts.push_back(part.string());
    if (parts.size() < 2) return "";
    if (parts[0] == "core") {
        // The models' own floors: lighting, then keys, then the kind folder's
        // stored lists and profiles.
        if (parts[1] == "models") return parts.size() == 3 ? "models" : "models/" + parts[2];
        // The driver base with its parts' interfaces; every other folder
        // under drivers/ is a kind.
        if (parts[1] == "drivers") {
            return parts.size() == 3 || parts[2] == "parts" ? "drivers" : "drivers/" + parts[2];
        }
        return parts[1];
    }
    if (parts[0] == "apps") return "apps";
    // The user interface's own floors, from the layer over Qt up to the shell.
    if (parts[0] == "ui" && parts.size() > 2) return "ui/" + parts[1];
    return parts[0];
}

bool IsKind(const std::string& layer) {
    return layer.rfind("drivers/", 0) == 0;
}

// The layer a floor of the models or the user interface belongs to.
std::string Top(const std::string& layer) {
    for (const char* top : {"models/", "ui/"}) {
        if (layer.rfind(top, 0) == 0) return layer.substr(0, std::string(top).size() - 1);
    }
    return layer;
}

// What each floor of the models and the user interface may include besides
// itself, inside its layer.
bool FloorAllowed(const std::string& from, const std::string& to) {
    static const std::map<std::string, std::set<std::string>> kFloorsBelow = {
        {"models/lighting", {}},
        {"models/keys", {"models/lighting"}},
        {"models/profile", {"models/lighting", "models/keys"}},
        {"models/power", {"models/profile"}},
        {"ui/dui", {}},
        {"ui/dbus", {}},
        {"ui/input", {}},
        {"ui/controls", {"ui/dui"}},
        {"ui/device", {"ui/dui", "ui/controls"}},
        {"ui/profile", {"ui/dui", "ui/controls"}},
        {"ui/panels", {"ui/dui", "ui/controls", "ui/device", "ui/profile", "ui/input"}},
        {"ui/shell", {"ui/dui", "ui/dbus", "ui/input", "ui/controls", "ui/device", "ui/profile", "ui/panels"}},
    };
    const auto row = kFloorsBelow.find(from);
    return row != kFloorsBelow.end() && row->second.count(to) > 0;
}

// What each layer may include besides itself.
bool Allowed(const std::string& from, const std::string& to) {
    static const std::map<std::string, std::set<std::string>> kBelow = {
        {"base", {}},
        {"hid", {"base"}},
        {"transport", {"base", "hid"}},
        {"discovery", {"base", "hid", "transport"}},
        {"audio", {"base"}},
        {"models", {"base"}},
        {"drivers", {"base", "hid", "transport", "discovery", "models", "audio"}},
        {"services", {"base", "hid", "transport", "discovery", "models", "audio", "drivers"}},
        {"platform", {"base", "hid", "transport", "discovery", "models", "audio"}},
        {"sim", {"base", "hid", "transport", "discovery", "models", "audio"}},
        {"testing", {"base", "hid", "transport", "discovery", "models", "audio", "sim"}},
        {"ui", {"base", "hid", "transport", "discovery", "models", "audio", "drivers", "services", "platform"}},
    };
    if (from == to || from == "tests" || from == "bench" || from == "fuzz") return true;
    // A kind uses the driver base and the layers below it, never another kind.
    if (IsKind(from)) return to == "drivers" || kBelow.at("drivers").count(Top(to)) > 0;
    // Only the services name a kind (its registration): the front ends reach
    // a device through its parts and capabilities.
    if (IsKind(to)) return from == "services";
    if (from == "apps") return true;
    if (Top(from) == Top(to)) return FloorAllowed(from, to);
    const auto row = kBelow.find(Top(from));
    return row != kBelow.end() && row->second.count(Top(to)) > 0;
}

// Where the build finds a quoted include of `file`: beside it, then in the
// include roots of the layers.
fs::path Resolve(const fs::path& file, const std::string& include) {
    static const std::vector<fs::path> kRoots = {"core", "platform", "sim", "testing", "ui"};
    if (fs::exists(file.parent_path() / include)) return fs::relative(file.parent_path() / include, kSourceDir);
    for (const auto& root : kRoots) {
        if (fs::exists(kSourceDir / root / include)) return root / include;
    }
    return {};
}

TEST(Layering, EveryIncludeStaysInItsOwnLayerOrBelow) {
    const std::regex includeLine(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<std::string> violations;
    size_t checked = 0;
    for (const char* top : {"core", "platform", "sim", "testing", "ui", "apps"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / top)) {
            const auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            const fs::path relative = fs::relative(entry.path(), kSourceDir);
            const std::string from = LayerOf(relative);
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, match, includeLine)) continue;
                const fs::path target = Resolve(entry.path(), match[1].str());
                if (target.empty()) continue;  // generated (moc) files
                ++checked;
                const std::string to = LayerOf(target);
                if (!Allowed(from, to)) {
                    violations.push_back(relative.string() + " (" + from + ") includes " + target.string() + " (" + to +
                                         ")");
                }
            }
        }
    }
    EXPECT_GT(checked, 500u) << "the walk found too few includes: is IVRA_SOURCE_DIR right?";
    std::string report;
    for (const auto& line : violations) report += "  " + line + "\n";
    EXPECT_TRUE(violations.empty()) << "includes that run up a layer:\n" << report;
}

// The core speaks to a page of key and light positions and of device
// functions; the names a skin gives its buttons and tab layouts belong to
// the user interface's view.
TEST(Layering, TheCoreNamesNoSkinControl) {
    const std::regex skinName(R"re(DeviceKeyButton|"key_|"light_|device_function_switch|device_key_function_switch)re");
    std::vector<std::string> found;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "core")) {
        const auto ext = entry.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (std::regex_search(line, skinName)) {
                found.push_back(fs::relative(entry.path(), kSourceDir).string() + ":" + std::to_string(number) + ": " +
                                line);
            }
        }
    }
    EXPECT_GT(files, 100u) << "the walk found too few core files: is IVRA_SOURCE_DIR right?";
    std::string report;
    for (const auto& line : found) report += "  " + line + "\n";
    EXPECT_TRUE(found.empty()) << "core lines that name a skin control:\n" << report;
}

// Reads every source file under `tops` and reports the lines that match
// `pattern`, except in files whose relative path starts with one of
// `allowed`.
std::vector<std::string> LinesMatching(const std::regex& pattern, std::initializer_list<const char*> tops,
                                       std::initializer_list<const char*> allowed, size_t& files) {
    std::vector<std::string> found;
    for (const char* top : tops) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / top)) {
            const auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string relative = fs::relative(entry.path(), kSourceDir).string();
            bool skip = false;
            for (const char* prefix : allowed) skip = skip || relative.rfind(prefix, 0) == 0;
            if (skip) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                if (std::regex_search(line, pattern))
                    found.push_back(relative + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return found;
}

std::string Report(const std::vector<std::string>& lines) {
    std::string report;
    for (const auto& line : lines) report += "  " + line + "\n";
    return report;
}

// The front ends reach a device through its parts, never by casting the
// device to its kind's class.
TEST(Layering, NoFrontEndCastsToAKind) {
    const std::regex cast(R"re((dynamic|static)_cast<\s*(const\s+)?Kestrel(?!USBDevice)\w*Device\b)re");
    size_t files = 0;
    const std::vector<std::string> found = LinesMatching(cast, {"ui", "apps"}, {}, files);
    EXPECT_GT(files, 50u);
    EXPECT_TRUE(found.empty()) << "casts to a kind in a front end:\n" << Report(found);
}

// Kind codes are named by the kind codes' own header, the kinds' folders,
// their registration, the catalogue's reader and table, and the simulator;
// everyone else asks the registry or the device's capabilities.
TEST(Layering, OnlyTheKindTableNamesKindCodes) {
    const std::regex code(R"re(\bkind::k[A-Z]\w*)re");
    size_t files = 0;
    const std::vector<std::string> found =
        LinesMatching(code, {"core", "ui", "apps", "platform"},
                      {"core/base/KindCodes.h", "core/drivers/keyboard/", "core/drivers/mouse/", "core/drivers/pad/",
                       "core/drivers/headset/", "core/services/KindRegistry.", "core/discovery/CatalogueFile.",
                       "core/discovery/DeviceCatalogue.", "core/discovery/DeviceSlot."},
                      files);
    EXPECT_GT(files, 100u);
    EXPECT_TRUE(found.empty()) << "kind codes outside the kind table:\n" << Report(found);
}

}  // namespace
