/*
 * Reads and writes the skin choice in an INI file through QSettings. Each record call goes through
 * Write, which checks the file with Usable, creates its folder, applies one change and then syncs.
 * A colour is stored under its own key without touching the image section, while recording an
 * image removes the colour section. Reading therefore gives a recorded colour precedence and falls
 * back to the image path.
 */
#include "shell/SkinRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <functional>

namespace ivra::shell {
namespace {

const char* const kImageGroup = "SKINIMAGE";
const char* const kColourGroup = "SKINCOLOR";
const char* const kColourKey = "SKINCOLOR/COLOR";
const char* const kImageKey = "SKINIMAGE/IMAGE";

// main.ini holds a few keys; anything larger is not ours (QSettings would
// read it whole, and block on a FIFO).
constexpr qint64 kMaxRecordBytes = 64 * 1024;

// A missing file passes so that Write can create it; an existing one must be a regular file of at
// most 64 KiB.
bool Usable(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || (info.isFile() && info.size() <= kMaxRecordBytes);
}

// kDefault, and any value the switch does not list, falls through to "0".
const char* FlagOf(ImageOrigin origin) {
    switch (origin) {
        case ImageOrigin::kListed: return "1";
        case ImageOrigin::kUserFile: return "2";
        case ImageOrigin::kDefault: break;
    }
    return "0";
}

// QSettings locks the file for the change and replaces it whole.
bool Write(const QString& path, const std::function<void(QSettings&)>& change) {
    if (!Usable(path) || !QDir().mkpath(QFileInfo(path).path())) return false;
    QSettings ini(path, QSettings::IniFormat);
    change(ini);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace

QString MainIniPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Ivra Wireless Manager 1.0/main.ini"));
}

bool RecordImage(const QString& mainIniPath, ImageOrigin origin, const QString& image) {
    return Write(mainIniPath, [&](QSettings& ini) {
        ini.remove(QLatin1String(kColourGroup));
        ini.beginGroup(QLatin1String(kImageGroup));
        ini.setValue(QStringLiteral("FLAGS"), QLatin1String(FlagOf(origin)));
        ini.setValue(QStringLiteral("IMAGE"), image);
        ini.endGroup();
    });
}

bool RecordColour(const QString& mainIniPath, const QColor& colour) {
    return Write(mainIniPath,
                 [&](QSettings& ini) { ini.setValue(QLatin1String(kColourKey), colour.name(QColor::HexArgb)); });
}

// Usable alone accepts a missing file, so the isFile test is what makes a missing record return
// none. FLAGS is never read back, and an empty or unparsable colour is invalid, so the image key
// is tried next.
std::optional<SkinChange> ReadSkinRecord(const QString& mainIniPath) {
    if (!QFileInfo(mainIniPath).isFile() || !Usable(mainIniPath)) return std::nullopt;
    const QSettings ini(mainIniPath, QSettings::IniFormat);
    const QColor colour(ini.value(QLatin1String(kColourKey)).toString());
    if (colour.isValid()) return SkinChange{true, colour, {}};
    const QString image = ini.value(QLatin1String(kImageKey)).toString();
    if (!image.isEmpty()) return SkinChange{false, {}, image};
    return std::nullopt;
}

}  // namespace ivra::shell
