/*
 * Runs the background picker and applies a chosen background to a window. A click on a swatch, on
 * reset, or a PNG the user picks records the choice in main.ini and emits SkinChanged with either
 * a colour or an image path; two tabs switch between the colour and image swatches.
 * ApplySkinChange turns a choice into a style sheet on the root widget. ApplyRecordedSkin does the
 * same from what main.ini holds and refuses an image file that no longer exists.
 */
#include "shell/SkinFrame.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedWidget>

#include "base/DebugOutput.h"
#include "controls/SkinDecorator.h"
#include "dui/LanguageResources.h"
#include "shell/DialogAccessible.h"

namespace ivra::shell {
namespace {

const char* const kDefaultImage = "common/background.png";

QString ChooseImageFile(QWidget* parent) {
    // Opens a file dialog with a *.png filter; it returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(parent, QString(), QStringLiteral("*.png"), QStringLiteral("(*.png);;(*.*)"));
}

}  // namespace

SkinFrame::SkinFrame(QWidget* owner, QString mainIniPath)
    : WindowImplBase(owner), mainIniPath_(std::move(mainIniPath)), chooseImageFile_(ChooseImageFile) {
    // A tool window rather than a Qt popup: assistive tools list popups
    // only while a menu announces them, and never found the picker.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The picker is deleted when it closes, so each close() below ends it for good.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("skinframe"));
    InstallDialogAccessibility();
}

void SkinFrame::InitWindow() {
    // Built after the language was applied: the picker takes it now, and
    // its swatches show their colours and images.
    controls::DecorateSkin(this, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(this);
    dui::LanguageResources::Instance().SetAccessibleKey(this, QStringLiteral("skin_frame_name_text"));
}

void SkinFrame::PlaceUnder(const QWidget* anchor) {
    if (anchor == nullptr) return;
    const QPoint bottomRight = anchor->mapToGlobal(anchor->rect().bottomRight());
    // Aligns the picker's right edge with the anchor's, one pixel below its bottom. An anchor
    // whose bottom-right is at (500, 40) and a picker 200 wide give (301, 41), spanning x 301 to
    // 500.
    move(bottomRight.x() - width() + 1, bottomRight.y() + 1);
}

void SkinFrame::changeEvent(QEvent* event) {
    WindowImplBase::changeEvent(event);
    // The file dialog takes the focus while it is open: the picker waits.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !choosingFile_) close();
}

void SkinFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

void SkinFrame::Choose(const SkinChange& change, bool recorded) {
    emit SkinChanged(change);
    // SkinChanged goes out even when main.ini could not be written: the window still changes, and
    // only the record is missed.
    if (!recorded) DebugLine("main.ini could not be written");
}

void SkinFrame::Notify(dui::TNotifyUI& msg) {
    if (msg.type != QLatin1String("click")) return;
    // Names are compared in lower case, so the layout's capitalisation does not matter.
    const QString name = dui::ControlName(msg.sender).toLower();
    auto* tabs = GetPaintManager().Find<QStackedWidget>(QStringLiteral("skin_tab"));
    if (name == QLatin1String("skin_image_btn")) {
        const QString image = msg.sender->property("userdata").toString();
        Choose({false, {}, image}, RecordImage(mainIniPath_, ImageOrigin::kListed, image));
    } else if (name == QLatin1String("skin_color_btn")) {
        // A bkcolor value that QColor cannot parse is ignored, giving no signal and no record.
        const QColor colour(msg.sender->property("bkcolor").toString());
        if (colour.isValid()) Choose({true, colour, {}}, RecordColour(mainIniPath_, colour));
    } else if (name == QLatin1String("skin_color")) {
        // Tab index 1 holds the colour swatches and index 0 the image swatches.
        if (tabs) tabs->setCurrentIndex(1);
    } else if (name == QLatin1String("skin_image")) {
        if (tabs) tabs->setCurrentIndex(0);
    } else if (name == QLatin1String("skin_reset")) {
        const QString image = QString::fromLatin1(kDefaultImage);
        Choose({false, {}, image}, RecordImage(mainIniPath_, ImageOrigin::kDefault, image));
    } else if (name == QLatin1String("skin_custom")) {
        // The modal dialog runs a nested event loop in which the picker may be closed and deleted
        // (WA_DeleteOnClose); the QPointer shows whether this object still exists before any
        // member is touched.
        QPointer<SkinFrame> self(this);
        // While set, changeEvent does not close the picker when the dialog takes activation.
        choosingFile_ = true;
        // The dialog belongs to the main window: the picker may go first.
        const QString file = chooseImageFile_(parentWidget());
        if (!self) return;
        choosingFile_ = false;
        // A cancelled choice changes nothing.
        if (!file.isEmpty()) {
            const QString path = QFileInfo(file).absoluteFilePath();
            Choose({false, {}, path}, RecordImage(mainIniPath_, ImageOrigin::kUserFile, path));
        }
        close();
    }
}

void ApplySkinChange(QWidget* root, const QString& skinFolder, const SkinChange& change) {
    if (root == nullptr) return;
    // An unnamed root gets a name so the ID selector below matches the root widget only, not every
    // QWidget under it.
    if (root->objectName().isEmpty()) root->setObjectName(QStringLiteral("root"));
    const QString selector = QStringLiteral("QWidget#") + root->objectName();
    // The device pages paint the window's colour over the root: they let
    // the chosen background through (their cards stay as they are).
    const QString pages = QStringLiteral(" ivra--controls--DevicePageUI { background-color: transparent; }");
    if (change.isColour) {
        // HexArgb keeps the alpha; opaque red, for example, is written #ffff0000.
        root->setStyleSheet(QStringLiteral("%1 { background-image: none; background-color: %2; }")
                                .arg(selector, change.colour.name(QColor::HexArgb)) +
                            pages);
    } else {
        QString path = change.imagePath;
        // Relative paths such as the default common/background.png resolve against the skin
        // folder; a user file's absolute path stays as it is.
        if (QFileInfo(path).isRelative()) path = QDir(skinFolder).filePath(path);
        root->setStyleSheet(
            QStringLiteral("%1 { background-color: transparent; border-image: url(\"%2\") 0 0 0 0 stretch stretch; }")
                .arg(selector, path) +
            pages);
    }
}

bool ApplyRecordedSkin(QWidget* root, const QString& skinFolder, const QString& mainIniPath) {
    const std::optional<SkinChange> recorded = ReadSkinRecord(mainIniPath);
    if (!recorded) return false;
    if (!recorded->isColour) {
        // QDir::filePath returns an absolute argument unchanged, so a user file is checked where
        // it was chosen.
        const QString path = QDir(skinFolder).filePath(recorded->imagePath);  // an absolute path stays
        // A missing image returns false before the root is touched, so the caller keeps the
        // default background.
        if (!QFileInfo(path).isFile()) {
            DebugLine("background image " + path.toStdString() + " is gone; the default background is shown");
            return false;
        }
    }
    ApplySkinChange(root, skinFolder, *recorded);
    return true;
}

}  // namespace ivra::shell
