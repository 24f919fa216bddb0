/*
 * Builds and runs a modal message box from the skin's MsgWnd.ui. ShowMessageBox creates the box,
 * fills in the title and text, scales it to the DPI, chooses which buttons show, names it for
 * assistive tools, centres it and returns whatever ShowModal gives back. Clicks in Notify and keys
 * in keyPressEvent become Close(0) or Close(1). showEvent puts the focus on DefaultButton. SetDPI
 * scales from a saved 96-DPI size and font, so repeated calls do not compound.
 */
#include "shell/MsgWnd.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

#include "base/DebugOutput.h"
#include "controls/SkinDecorator.h"
#include "dui/LanguageResources.h"
#include "shell/DialogAccessible.h"

namespace ivra::shell {
namespace {

bool IsSupportedDpi(int dpi) {
    // The accepted DPIs run from 48 to 192 in steps of 24; 96 is the unscaled base.
    for (int supported : {48, 72, 96, 120, 144, 168, 192}) {
        if (dpi == supported) return true;
    }
    return false;
}

}  // namespace

MsgWnd::MsgWnd(QWidget* owner) : WindowImplBase(owner) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("msgwnd"));
    InstallDialogAccessibility();
}

void MsgWnd::InitWindow() {
    // The box is built after the language was applied: it takes it now, and
    // its title bar's button gets its drawn icon.
    controls::DecorateSkin(this, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(this);
}

QWidget* MsgWnd::DefaultButton() {
    // A question starts on the answer that changes nothing.
    for (const char* name : {"cancel_btn", "confirm_btn"}) {
        QWidget* button = GetPaintManager().FindControl(QString::fromLatin1(name));
        // A hidden "cancel_btn" is skipped, so a confirm-only box focuses "confirm_btn". When
        // neither button exists, the result is null and showEvent leaves the focus where it was.
        if (button != nullptr && !button->isHidden()) return button;
    }
    return nullptr;
}

void MsgWnd::NameForAssistiveTools() {
    dui::PaintManager& pm = GetPaintManager();
    if (auto* title = pm.Find<QLabel>(QStringLiteral("MessageTitle"))) setAccessibleName(title->text());
    if (auto* text = pm.Find<QLabel>(QStringLiteral("MessageText"))) setAccessibleDescription(text->text());
}

void MsgWnd::showEvent(QShowEvent* event) {
    WindowImplBase::showEvent(event);
    if (QWidget* button = DefaultButton()) button->setFocus(Qt::ActiveWindowFocusReason);
    activateWindow();
}

void MsgWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape answers 0, the same as cancel, even when the box shows only "confirm_btn".
        Close(0);
        return;
    }
    // Return answers with the focused button, as in the desktop's dialogs.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only a focused button is clicked; with the focus on anything else, Return goes to the
        // base class.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
            button->click();
            return;
        }
    }
    WindowImplBase::keyPressEvent(event);
}

void MsgWnd::Notify(dui::TNotifyUI& msg) {
    // Only clicks close the box; every other notification type is ignored.
    if (msg.type != QLatin1String("click")) return;
    // Lowercased, so skin names in any letter case match the lowercase names below.
    const QString name = dui::ControlName(msg.sender).toLower();
    if (name == QLatin1String("closebtn") || name == QLatin1String("cancel_btn")) {
        Close(0);
    } else if (name == QLatin1String("confirm_btn")) {
        Close(1);
    }
}

void MsgWnd::SetDPI(int dpi) {
    if (!IsSupportedDpi(dpi)) {
        DebugLine("MSG_WND DPI SET ERROR");
        dpi = 96;
    }
    // A call with 96 on a fresh box returns here before any base is saved; that is harmless, since
    // the base is only needed for scaling.
    if (dpi == dpi_) return;
    // The size and font are saved once, at the first real change, and serve as the 96-DPI base.
    // With a 400x200 base, 144 gives 600x300, and a later 192 gives 800x400 from the base, not
    // from 600x300.
    if (!baseSize_.isValid()) {
        baseSize_ = size();
        baseFont_ = font();
    }
    dpi_ = dpi;
    GetPaintManager().SetDPI(dpi);
    resize(baseSize_ * dpi / 96);
    QFont scaled = baseFont_;
    scaled.setPointSizeF(baseFont_.pointSizeF() * dpi / 96.0);
    setFont(scaled);
}

int ShowMessageBox(QWidget* owner, const QString& skinFolder, const QString& title, const QString& text, int dpi,
                   bool textIsResourceId, int buttons) {
    MsgWnd box(owner);
    QString error;
    if (!box.Create(skinFolder, QStringLiteral("MsgWnd.ui"), &error)) {
        DebugLine("message box: " + error.toStdString());
        // A box that cannot be built answers 0, the same answer as a cancel.
        return 0;
    }
    dui::PaintManager& pm = box.GetPaintManager();
    if (auto* label = pm.Find<QLabel>(QStringLiteral("MessageTitle")); label && !title.isEmpty()) {
        label->setText(title);
    }
    if (auto* label = pm.Find<QLabel>(QStringLiteral("MessageText")); label && !text.isEmpty()) {
        if (textIsResourceId) {
            dui::LanguageResources::Instance().SetTextKey(label, text);
        } else {
            // Drops any language key the skin gave the label, so the literal text is not swapped
            // for a keyed translation.
            label->setProperty("textKey", QVariant());
            label->setText(text);
        }
    }
    // Scaling comes before centring, so CenterWindow places the box at its final size.
    box.SetDPI(dpi);
    QWidget* confirm = pm.FindControl(QStringLiteral("confirm_btn"));
    QWidget* cancel = pm.FindControl(QStringLiteral("cancel_btn"));
    if (buttons == 0 || buttons == 1) {
        if (confirm) confirm->setVisible(true);
        if (cancel) cancel->setVisible(buttons == 1);
    }
    box.NameForAssistiveTools();
    box.CenterWindow();
    return box.ShowModal();
}

}  // namespace ivra::shell
