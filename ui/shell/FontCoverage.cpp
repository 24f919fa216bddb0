#include "shell/FontCoverage.h"

#include <QStringList>

namespace ivra::shell {

bool InstalledFontsCover(QFontDatabase::WritingSystem system) {
    // Every Latin-only machine has a font for Latin; asking would cost a
    // font database scan at start for nothing.
    if (system == QFontDatabase::Latin || system == QFontDatabase::Any) return true;
    return !QFontDatabase::families(system).isEmpty();
}

}  // namespace ivra::shell
