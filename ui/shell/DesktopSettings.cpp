/*
 * Builds an ordered list of desktop settings programs for the keyboard or mouse page and starts
 * the first one that can be found and started. A fixed table pairs each desktop name with its
 * programs. DesktopSettingsPrograms puts the rows of the running desktops first, in the order
 * XDG_CURRENT_DESKTOP lists them, and the remaining rows after them, then flattens the chosen
 * page's lists. OpenDesktopSettings walks that list, skips programs it cannot find on PATH, and
 * tries the next program when a start fails.
 */
#include "shell/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace ivra::shell {
namespace {

// One desktop's programs, with their arguments, for each page, best first within that desktop.
struct DesktopPrograms {
    const char* desktop;  // as XDG_CURRENT_DESKTOP names it
    std::vector<DesktopSettingsProgram> keyboard;
    std::vector<DesktopSettingsProgram> mouse;
};

// Built once, on the first call; the static gives every row a fixed address, so
// DesktopSettingsPrograms can compare rows by pointer.
const std::vector<DesktopPrograms>& Known() {
    static const std::vector<DesktopPrograms> kKnown = {
        {"GNOME",
         {{QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")}}},
         {{QStringLiteral("gnome-control-center"), {QStringLiteral("mouse")}}}},
        {"KDE",
         {{QStringLiteral("systemsettings"), {QStringLiteral("kcm_keyboard")}},
          {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_keyboard")}},
          {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_keyboard")}}},
         {{QStringLiteral("systemsettings"), {QStringLiteral("kcm_mouse")}},
          {QStringLiteral("kcmshell6"), {QStringLiteral("kcm_mouse")}},
          {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_mouse")}}}},
        {"XFCE", {{QStringLiteral("xfce4-keyboard-settings"), {}}}, {{QStringLiteral("xfce4-mouse-settings"), {}}}},
    };
    return kKnown;
}

}  // namespace

std::vector<DesktopSettingsProgram> DesktopSettingsPrograms(const QString& desktops, DesktopSettingsPage page) {
    std::vector<const DesktopPrograms*> order;
    // Names are trimmed and compared case-insensitively, and the find check adds each row only
    // once. Example: "KDE:kde" puts KDE first once, then GNOME and XFCE.
    for (const QString& running : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const DesktopPrograms& known : Known()) {
            if (running.trimmed().compare(QLatin1String(known.desktop), Qt::CaseInsensitive) == 0 &&
                std::find(order.begin(), order.end(), &known) == order.end()) {
                order.push_back(&known);
            }
        }
    }
    // Another desktop's program may be installed where the running one has
    // none (or the desktop is not named).
    for (const DesktopPrograms& known : Known()) {
        if (std::find(order.begin(), order.end(), &known) == order.end()) order.push_back(&known);
    }
    std::vector<DesktopSettingsProgram> programs;
    for (const DesktopPrograms* desktop : order) {
        // Any page other than kKeyboard takes the mouse list.
        const auto& list = page == DesktopSettingsPage::kKeyboard ? desktop->keyboard : desktop->mouse;
        programs.insert(programs.end(), list.begin(), list.end());
    }
    return programs;
}

bool OpenDesktopSettings(DesktopSettingsPage page, const StartDetached& start) {
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const DesktopSettingsProgram& candidate : DesktopSettingsPrograms(desktops, page)) {
        const QString found = QStandardPaths::findExecutable(candidate.program);
        // A program not on PATH is skipped rather than ending the search.
        if (found.isEmpty()) continue;
        const bool started =
            start ? start(found, candidate.arguments) : QProcess::startDetached(found, candidate.arguments);
        if (started) return true;
    }
    return false;
}

}  // namespace ivra::shell
