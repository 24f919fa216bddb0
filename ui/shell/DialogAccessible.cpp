/*
 * Registers a Qt accessibility factory that gives three top-level window classes, matched by class
 * name, an alert or dialog role; for any other object it returns null, so Qt's default interface
 * applies.
 */
#include "shell/DialogAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ivra::shell {
namespace {

QAccessibleInterface* DialogFactory(const QString& className, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (window == nullptr || !window->isWindow()) return nullptr;
    if (className == QLatin1String("ivra::shell::MsgWnd")) {
        return new QAccessibleWidget(window, QAccessible::AlertMessage);
    }
    if (className == QLatin1String("ivra::shell::AboutWnd") || className == QLatin1String("ivra::shell::SkinFrame")) {
        return new QAccessibleWidget(window, QAccessible::Dialog);
    }
    return nullptr;
}

}  // namespace

void InstallDialogAccessibility() {
    // The guard means the factory is installed once per process, however often this is called.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(DialogFactory);
}

}  // namespace ivra::shell
