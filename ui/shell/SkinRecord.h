// The background choice, recorded in "main.ini" in the per-user data folder
// so that the next start shows it again. Section "SKINIMAGE": "FLAGS" "1"
// for an image from the picker's list, "0" for the default image, "2" for an
// image file the user chose, and "IMAGE" its path; section "SKINCOLOR":
// "COLOR" (#AARRGGBB) while a colour is the choice. Choosing an image drops
// the colour.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace ivra::shell {

struct SkinChange {
    bool isColour = false;
    QColor colour;
    QString imagePath;  // relative to the skin folder, or absolute
};

enum class ImageOrigin { kDefault, kListed, kUserFile };

// "main.ini" in the per-user data folder of the program.
QString MainIniPath();

// False when the file could not be written.
bool RecordImage(const QString& mainIniPath, ImageOrigin origin, const QString& image);
bool RecordColour(const QString& mainIniPath, const QColor& colour);

// The recorded choice; none when nothing (or nothing usable) is recorded.
std::optional<SkinChange> ReadSkinRecord(const QString& mainIniPath);

}  // namespace ivra::shell
