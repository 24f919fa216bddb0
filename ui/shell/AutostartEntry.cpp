/*
 * Works out where the autostart desktop entry lives, builds its text around the program path, and
 * writes or deletes that file. Whether the file exists is the whole on or off state, so Enabled
 * only checks for it.
 */
#include "shell/AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ivra::shell {
namespace {

// A path in an Exec line: quoted, with the characters the desktop entry
// format escapes inside quotes escaped.
QString QuotedExecArgument(const QString& path) {
    // First pass: each character that must be escaped inside quotes gets a backslash before it.
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            escaped += QLatin1Char('\\');
        }
        escaped += c;
    }
    // The entry's own escaping: a backslash is written twice.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // For example, /a$b becomes /a\$b after the first pass, /a\\$b after the backslash doubling,
    // and is then quoted; a literal % is doubled because it would otherwise start a field code.
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

AutostartEntry::AutostartEntry(QString programPath) : programPath_(std::move(programPath)) {
    // An empty path means the running program's own file.
    if (programPath_.isEmpty()) programPath_ = QCoreApplication::applicationFilePath();
}

QString AutostartEntry::EntryPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored and ~/.config used instead.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/ivra-wireless-manager.desktop");
}

bool AutostartEntry::Enabled() const {
    return QFileInfo::exists(EntryPath());
}

QString AutostartEntry::EntryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Ivra Wireless Manager\n"
                          "Comment=Starts the device manager in the tray\n"
                          "Exec=%1 --tray\n"
                          "Icon=ivra-wireless-manager\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QuotedExecArgument(programPath_));
}

bool AutostartEntry::SetEnabled(bool on, QString* error) const {
    const QString path = EntryPath();
    if (!on) {
        // Turning off succeeds when the entry is already gone.
        if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
        if (error) *error = QStringLiteral("cannot remove %1").arg(path);
        return false;
    }
    // Creates the autostart folder when it is missing.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry as it was.
    QSaveFile file(path);
    // If open, write or commit fails, the temporary file is discarded and the reason reported.
    if (!file.open(QIODevice::WriteOnly) || file.write(EntryText().toUtf8()) < 0 || !file.commit()) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace ivra::shell
