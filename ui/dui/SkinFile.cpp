/*
 * Adapts the size-limited regular-file text read to Qt types, turning the reason for a failure
 * into the error text.
 */
#include "dui/SkinFile.h"

#include <filesystem>
#include <string>

#include "base/JsonHelpers.h"

namespace ivra::dui {

bool ReadSkinFile(const QString& path, QByteArray& bytes, QString* error) {
    std::string content;
    std::string why;
    if (!ReadRegularFileText(std::filesystem::path(path.toStdString()), static_cast<std::size_t>(kMaxSkinFileBytes),
                             content, why)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromStdString(why));
        return false;
    }
    // The copy takes the length explicitly, so zero bytes inside the file are kept.
    bytes = QByteArray(content.data(), static_cast<qsizetype>(content.size()));
    return true;
}

}  // namespace ivra::dui
