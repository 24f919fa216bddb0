// Opens the desktop's own keyboard or mouse settings: the settings program
// of the running desktop (XDG_CURRENT_DESKTOP) first, then those of the
// other desktops, the first one found on PATH, started detached.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ivra::shell {

enum class DesktopSettingsPage { kKeyboard, kMouse };

struct DesktopSettingsProgram {
    QString program;
    QStringList arguments;
};

// The programs to try, best first, for `desktops` (XDG_CURRENT_DESKTOP's
// colon-separated names, any case).
std::vector<DesktopSettingsProgram> DesktopSettingsPrograms(const QString& desktops, DesktopSettingsPage page);

// Starts the first program found on PATH; false when none was found or none
// started. `start` starts a program detached (tests replace it).
using StartDetached = std::function<bool(const QString& program, const QStringList& arguments)>;
bool OpenDesktopSettings(DesktopSettingsPage page, const StartDetached& start = {});

}  // namespace ivra::shell
