/*
 * Runs the about window, a frameless tool window that is decorated and translated in InitWindow
 * and gets its title bar clicks as "click" notifications in Notify. After each click, and once at
 * start, the max and restore buttons are swapped to match whether the window is maximised. A
 * language change message reloads every text of the window, and Escape closes it as the close
 * button does.
 */
#include "shell/AboutWnd.h"

#include <QKeyEvent>
#include <QLabel>

#include "controls/SkinDecorator.h"
#include "dui/LanguageResources.h"
#include "shell/DialogAccessible.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {

AboutWnd::AboutWnd(QWidget* owner) : WindowImplBase(owner) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("  "));
    resize(800, 572);
    InstallDialogAccessibility();
}

void AboutWnd::InitWindow() {
    // Built after the language was applied: the window takes it now, and
    // its title bar's buttons get their drawn icons.
    controls::DecorateSkin(this, GetSkinFolder());
    dui::LanguageResources::Instance().ReloadText(this);
    dui::LanguageResources::Instance().SetAccessibleKey(this, QStringLiteral("about_title_text"));
    FollowZoomState();
}

void AboutWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closes with the same code as "closebtn".
        Close(0);
        return;
    }
    WindowImplBase::keyPressEvent(event);
}

void AboutWnd::SetVersionText(const QString& versionLabel) {
    dui::PaintManager& pm = GetPaintManager();
    auto* probe = pm.Find<QLabel>(QStringLiteral("text_test"));
    auto* version = pm.Find<QLabel>(QStringLiteral("software_ver_label"));
    // Without either label, the version text stays as the skin set it.
    if (probe == nullptr || version == nullptr) return;
    // The hidden label fetches the text in the current language.
    dui::LanguageResources::Instance().SetTextKey(probe, QStringLiteral("software_rev_text"));
    version->setText(probe->text() + versionLabel);
}

void AboutWnd::Notify(dui::TNotifyUI& msg) {
    if (msg.type == QLatin1String("timer")) {
        // Any timer that reaches this window is stopped at its first tick and does nothing else.
        GetPaintManager().KillTimer(msg.sender, static_cast<int>(msg.wParam));
        return;
    }
    if (msg.type != QLatin1String("click")) return;
    // Names are compared in lower case, so a skin that spells a button "CloseBtn" still matches.
    const QString name = dui::ControlName(msg.sender).toLower();
    if (name == QLatin1String("closebtn")) {
        Close(0);
        return;
    }
    if (name == QLatin1String("minbtn")) {
        showMinimized();
    } else if (name == QLatin1String("maxbtn")) {
        showMaximized();
    } else if (name == QLatin1String("restorebtn")) {
        showNormal();
    }
    FollowZoomState();  // "menubtn" and "homepage_btn" do nothing else
}

bool AboutWnd::HandleMessage(uint message, quintptr, qintptr) {
    // Any other message is left to the caller by returning false.
    if (message != message::kLanguageChanged) return false;
    dui::LanguageResources::Instance().ReloadText(this);
    // Repaints so the reloaded texts show at once.
    update();
    return true;
}

void AboutWnd::FollowZoomState() {
    const bool maximised = isMaximized();
    // At most one of the two buttons is visible; a control missing from the skin is skipped.
    if (QWidget* max = GetPaintManager().FindControl(QStringLiteral("maxbtn"))) max->setVisible(!maximised);
    if (QWidget* restore = GetPaintManager().FindControl(QStringLiteral("restorebtn"))) restore->setVisible(maximised);
}

}  // namespace ivra::shell
