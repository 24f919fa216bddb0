#include "dui/SkinStyle.h"

#include <QDir>

#include "dui/SkinFile.h"

namespace ivra::dui {

QString LoadSkinStyleSheet(const QString& skinFolder, QString* error) {
    const QString path = QDir(skinFolder).filePath(QStringLiteral("style.qss"));
    QByteArray bytes;
    if (!ReadSkinFile(path, bytes, error)) return QString();
    QString sheet = QString::fromUtf8(bytes);
    sheet.replace(QStringLiteral("$SKIN"), QDir(skinFolder).absolutePath());
    return sheet;
}

}  // namespace ivra::dui
