/*
 * Gives swatch buttons their own accessibility interface. A factory installed with Qt's
 * accessibility answers only for QPushButtons whose "role" property is "swatch". It reports them
 * as radio buttons carrying their checkable and checked state. It offers press and toggle, and
 * both click the button.
 */
#include "controls/SwatchAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace ivra::controls {
namespace {

bool IsSwatch(const QObject* object) {
    return object->property("role").toString() == QLatin1String("swatch");
}

class SwatchAccessible final : public QAccessibleWidget {
public:
    // Reported with the radio button role, since a swatch is one choice out of several.
    explicit SwatchAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* button = static_cast<const QAbstractButton*>(widget());
        state.checkable = button->isCheckable();
        state.checked = button->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Press and toggle go ahead of the inherited actions, and only while the button is
        // enabled. A disabled swatch offers neither.
        if (widget()->isEnabled()) names = QStringList{pressAction(), toggleAction()} + names;
        return names;
    }
    void doAction(const QString& actionName) override {
        auto* button = static_cast<QAbstractButton*>(widget());
        if (actionName == pressAction() || actionName == toggleAction()) {
            // click() sends the button's clicked signal, the same as a mouse click, so choosing
            // the colour runs through the usual handlers. A disabled button ignores the request.
            if (button->isEnabled()) button->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* SwatchFactory(const QString& className, QObject* object) {
    // Returning null leaves every other class and object to Qt's own interfaces.
    if (className != QLatin1String("QPushButton") || object == nullptr || !IsSwatch(object)) return nullptr;
    auto* button = qobject_cast<QAbstractButton*>(object);
    return button ? new SwatchAccessible(button) : nullptr;
}

}  // namespace

void InstallSwatchAccessibility() {
    // The flag makes repeated calls install the factory only once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(SwatchFactory);
}

}  // namespace ivra::controls
