// The desktop's autostart entry that starts the program in the tray when the
// user logs in: $XDG_CONFIG_HOME/autostart/ivra-wireless-manager.desktop
// (~/.config when the variable is unset). Present means on.
#pragma once

#include <QString>

namespace ivra::shell {

class AutostartEntry {
public:
    // `programPath`: what the entry starts (the running program by default).
    explicit AutostartEntry(QString programPath = {});

    static QString EntryPath();
    bool Enabled() const;
    // Writes the entry atomically (on) or removes it (off); false, with the
    // reason in *error, when that failed.
    bool SetEnabled(bool on, QString* error = nullptr) const;
    // The entry's text.
    QString EntryText() const;

private:
    QString programPath_;
};

}  // namespace ivra::shell
