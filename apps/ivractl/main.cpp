// ivractl: the command-line face of the device core.
//
//   ivractl [global options] NOUN VERB [arguments]
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "AppCommands.h"
#include "CommandContext.h"
#include "PartCommands.h"
#include "base/DebugOutput.h"
#include "services/KindRegistry.h"

namespace {

// Split from kHelp so that the --kind lines built at run time fall between --simulate and
// --data-dir.
constexpr const char* kHelpHead = "Usage: ivractl [global options] NOUN VERB [arguments]\n"
                                  "\n"
                                  "Global options:\n"
                                  "  --simulate KINDS   use simulated devices instead of real ones: a comma list\n"
                                  "                     of KIND or KIND:FILE (FILE: device state and faults, JSON)\n";

constexpr const char* kHelp = "  --data-dir DIR     the per-user data root\n"
                              "  --audio MODE       the headset's sound: real (the sound card and the sound\n"
                              "                     server) or simulated; simulated with --simulate, else real\n"
                              "  --debug            write the debug lines to stderr\n"
                              "  --json             machine-readable output\n"
                              "  --help             this text (every command level takes it too)\n"
                              "\n"
                              "Commands:\n"
                              "  hid list           every HID node: ids, interface, collections and usages\n"
                              "  hid parse FILE     the collections and report lengths of a report descriptor\n"
                              "  device list        the present HID collections that the catalogue serves\n"
                              "  device info        read the information block of each served device\n"
                              "  device udev-rule   the udev rule for the devices of the catalogue\n"
                              "  device sync        connect to the device as the program does and print its\n"
                              "                     key table, LED map and position maps\n"
                              "  device readback    read the device's settings record into the profile\n"
                              "  device snapshot    write the device's state as a device file for --simulate\n"
                              "  device report      what a problem report needs (no serial numbers)\n"
                              "  light VERB         the device's light record: show, set OPTIONS\n"
                              "  settings VERB      the device's settings: show, set OPTIONS\n"
                              "  dpi VERB           a mouse's DPI stages: show, set STAGE OPTIONS, select STAGE\n"
                              "  recoil VERB        a mouse's recoil patterns: show GUN, set GUN BULLET OPTIONS,\n"
                              "                     import GUN FILE, export GUN FILE, reset GUN, write\n"
                              "  power VERB         the battery of a wireless device: show\n"
                              "  audio VERB         a headset's sound: show, eq PRESET|--bands B1,...,B10,\n"
                              "                     eq save|delete NAME, mic|monitor --level N --mute 0/1,\n"
                              "                     voice off|1..4\n"
                              "  profile VERB       the profiles of a kind (default keyboard): list, select N,\n"
                              "                     add, copy, delete, rename NAME, import FILE, export FILE,\n"
                              "                     reset, link N PROGRAM, unlink N [PROGRAM],\n"
                              "                     follow [--for-ms N] [--scan]\n"
                              "  key VERB           key assignments: name HEX, decode INT, encode HEX; and on\n"
                              "                     a device: show, set POSITION HEX|NAME (NAME as key\n"
                              "                     name prints it, any case, or macro:NAME), default POSITION\n"
                              "                     (a mouse's POSITION may be its button's name: left, ...)\n"
                              "  macro VERB         the macros of a kind (default keyboard): list, add,\n"
                              "                     rename I NAME, delete I, show I, import FILE, export I FILE,\n"
                              "                     write (send the macros to the device)\n"
                              "  update check       ask the update service about the program and the devices\n"
                              "                     (--update-url URL, --timeout-ms N); downloads nothing\n"
                              "  app VERB           the program's settings: battery-threshold [N] prints or\n"
                              "                     sets the low-battery threshold (1..50 %, 0: never notify)\n"
                              "\n"
                              "Exit status: 0 done, 1 refused or failed, 2 usage error.\n";

// The --kind option's lines: the kind names of the registry, wrapped at 80
// columns under the option's description column.
std::string KindOptionText() {
    // 21 columns matches the width of "  --kind NAME        ", so the wrapped lines line up under
    // the description.
    const std::string indent(21, ' ');
    const std::string text =
        "the device kind to work on: " + ivra::KindNamesText() + " (selects the data folder and the device)";
    std::string lines = "  --kind NAME        ";
    size_t column = lines.size();
    size_t start = 0;
    // Greedy wrapping at single spaces: a word goes on the current line if a space and the word
    // still end by column 80, otherwise it starts a new indented line. For example, at column 75 a
    // 5-letter word needs 81 columns and wraps.
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // At the start of a line a word is never wrapped and gets no leading space, so a word
        // wider than the room still stands alone on its line.
        const bool first = column == indent.size();
        if (!first && column + 1 + word.size() > 80) {
            lines += "\n" + indent;
            column = indent.size();
        }
        if (column != indent.size()) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        start = end + 1;
    }
    return lines + "\n";
}

// The whole help text.
std::string HelpText() {
    return kHelpHead + KindOptionText() + kHelp;
}

// Moves `i` onto the value so that the main loop does not read it as a word; false when the option
// is the last argument.
bool TakeValue(const std::vector<std::string>& argv, size_t& i, std::string& value) {
    if (i + 1 >= argv.size()) return false;
    value = argv[++i];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ivra::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    GlobalOptions options;
    // Global options may stand anywhere; the rest is the noun, the verb and
    // their arguments.
    std::vector<std::string> words;
    bool help = false;
    // Global options are picked out wherever they stand. For example, "ivractl light --json show"
    // leaves the words "light" and "show".
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--debug") {
            options.debug = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--simulate" || arg == "--kind" || arg == "--data-dir" || arg == "--audio") {
            // A value-taking option at the very end prints the whole help to stderr; a repeated
            // option keeps its last value.
            if (!TakeValue(args, i, value)) {
                std::cerr << "ivractl: " << arg << " needs a value\n\n" << HelpText();
                return kExitUsage;
            }
            if (arg == "--simulate") options.simulate = value;
            if (arg == "--kind") options.kind = value;
            if (arg == "--data-dir") options.dataDir = value;
            if (arg == "--audio") {
                // Only --audio's value is checked here; the other values are taken as given.
                if (value != "real" && value != "simulated") {
                    std::cerr << "ivractl: --audio takes real or simulated, not \"" << value << "\"\n";
                    return kExitUsage;
                }
                options.audio = value;
            }
        } else {
            words.push_back(arg);
        }
    }
    // Without a noun, --help prints the help to stdout and ends done; otherwise the help goes to
    // stderr with a usage status.
    if (words.empty()) {
        if (help) {
            std::cout << HelpText();
            return kExitDone;
        }
        std::cerr << "ivractl: no command given\n\n" << HelpText();
        return kExitUsage;
    }
    // Debug output is switched on only once there is a command to run.
    if (options.debug) ivra::EnableDebugToStderr(true);

    const std::string noun = words.front();
    std::vector<std::string> rest(words.begin() + 1, words.end());
    // After the verb, so that a verb's help is its own and not its noun's.
    if (help) rest.push_back("--help");

    // A registered name or alias in any case stands for the kind's own name.
    if (const ivra::KindTraits* traits = ivra::FindKindByName(options.kind)) options.kind = std::string(traits->name);
    CommandContext context(options, std::cout, std::cerr);
    // An unknown --kind is a usage error before any noun runs, even when only help was asked for;
    // an empty kind skips the check.
    if (!options.kind.empty()) {
        bool known = false;
        for (const auto& row : context.Catalogue().Options()) {
            known = known || row.kindName == options.kind;
        }
        if (!known) {
            std::cerr << "ivractl: unknown kind \"" << options.kind << "\" (" << ivra::KindNamesText() << ")\n";
            return kExitUsage;
        }
    }

    // Nouns are matched exactly and case-sensitively; each gets the words after it, with "--help"
    // appended when asked.
    if (noun == "hid") return RunHidCommand(context, rest);
    if (noun == "device") return RunDeviceCommand(context, rest);
    if (noun == "profile") return RunProfileCommand(context, rest);
    if (noun == "key") return RunKeyCommand(context, rest);
    if (noun == "macro") return RunMacroCommand(context, rest);
    if (noun == "light") return RunLightCommand(context, rest);
    if (noun == "settings") return RunSettingsCommand(context, rest);
    if (noun == "dpi") return RunDpiCommand(context, rest);
    if (noun == "recoil") return RunRecoilCommand(context, rest);
    if (noun == "power") return RunPowerCommand(context, rest);
    if (noun == "audio") return RunAudioCommand(context, rest);
    if (noun == "update") return RunUpdateCommand(context, rest);
    if (noun == "app") return RunAppCommand(context, rest);
    std::cerr << "ivractl: unknown command \"" << noun << "\"\n\n" << HelpText();
    return kExitUsage;
}
