#include "dui/SkinStyle.h"

#include <QDir>

#include "dui/SkinFile.h"

namespace ivra::dui {
namespace {

// Popups (menus, the lists of combos) are windows of their own: the sheet's
// text colour reaches them, but the window's background does not, so
// without these rules they show the skin's light text on Qt's white. They
// come before the skin's sheet, which may restyle them.
constexpr const char* kPopupSheet = R"(
QMenu {
    background-color: #1B1E26;
    color: #D8DCE6;
    border: 1px solid #2E3340;
    padding: 4px 0px;
}
QMenu::item { background: transparent; color: #D8DCE6; padding: 6px 24px 6px 24px; }
QMenu::item:selected { background-color: #262A34; color: #FFFFFF; }
QMenu::item:disabled { color: #5A6172; }
QMenu::separator { height: 1px; background: #2E3340; margin: 4px 8px; }
QComboBoxPrivateContainer { background-color: #1B1E26; border: 1px solid #2E3340; }
QComboBox QAbstractItemView {
    background-color: #1B1E26;
    color: #D8DCE6;
    selection-background-color: #1A2A3D;
    selection-color: #FFFFFF;
    outline: none;
}
QComboBox QAbstractItemView::item { color: #D8DCE6; background: transparent; }
QComboBox QAbstractItemView::item:selected { background-color: #1A2A3D; color: #FFFFFF; }
QComboBox QAbstractItemView::item:disabled { color: #5A6172; }
)";

}  // namespace

QString LoadSkinStyleSheet(const QString& skinFolder, QString* error) {
    const QString path = QDir(skinFolder).filePath(QStringLiteral("style.qss"));
    QByteArray bytes;
    if (!ReadSkinFile(path, bytes, error)) return QString();
    QString sheet = QString::fromUtf8(bytes);
    sheet.replace(QStringLiteral("$SKIN"), QDir(skinFolder).absolutePath());
    return QString::fromLatin1(kPopupSheet) + sheet;
}

}  // namespace ivra::dui
