// The checked read every skin file goes through (pages, includes, language
// and resource files, the style sheet): only a regular file up to a size
// limit is read, so a page named by the user's catalogue that is a FIFO, a
// device or a huge file cannot stall or swamp the window.
#pragma once

#include <QByteArray>
#include <QString>

namespace ivra::dui {

// No skin file comes near this.
inline constexpr qsizetype kMaxSkinFileBytes = 4 * 1024 * 1024;

// True with the whole file in `bytes`; false with "cannot read PATH: WHY"
// in `error`.
bool ReadSkinFile(const QString& path, QByteArray& bytes, QString* error);

}  // namespace ivra::dui
