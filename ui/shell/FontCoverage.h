// Whether the installed fonts (with those the program brings along) can show
// a writing system: without one, a Chinese window shows boxes.
#pragma once

#include <QFontDatabase>
#include <functional>

namespace ivra::shell {

using FontCheck = std::function<bool(QFontDatabase::WritingSystem)>;

bool InstalledFontsCover(QFontDatabase::WritingSystem system);

}  // namespace ivra::shell
