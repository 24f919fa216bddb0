/*
 * Gives DeviceKeyButtonUI a screen-reader interface. Its name reads the key label, whether the key
 * is lit and in what colour, and its assignment, and it gains a press action that clicks the key.
 * ColourName sorts a colour into a translated colour word by its saturation and hue.
 * InstallKeyButtonAccessibility registers the factory once; Qt then consults that factory for
 * accessible objects, and it answers only for key buttons.
 */
#include "controls/KeyButtonAccessible.h"

#include <QAccessibleWidget>

#include "controls/DeviceKeyButtonUI.h"
#include "dui/LanguageResources.h"

namespace ivra::controls {
namespace {

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

class KeyButtonAccessible final : public QAccessibleWidget {
public:
    explicit KeyButtonAccessible(DeviceKeyButtonUI* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const auto* key = static_cast<const DeviceKeyButtonUI*>(widget());
        // Falls back to the button's own text when no key label is set.
        const QString label = key->KeyLabel().isEmpty() ? key->text() : key->KeyLabel();
        return KeyButtonAccessibleName(label, key->AssignmentName(), key->IsUnchanged(), key->IsLightOn(),
                                       key->LightColour(), key->LightLevel());
    }

    // A key is picked as a click picks it (besides taking the focus).
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Prepended so that press comes first among the actions; it is offered only while the
        // button is enabled.
        if (widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& actionName) override {
        auto* key = static_cast<DeviceKeyButtonUI*>(widget());
        if (actionName == pressAction()) {
            if (key->isEnabled()) key->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* KeyButtonFactory(const QString& className, QObject* object) {
    // Matches the exact qualified class name before casting; other classes fall through to Qt's
    // other factories.
    if (className != QLatin1String("ivra::controls::DeviceKeyButtonUI")) return nullptr;
    auto* button = qobject_cast<DeviceKeyButtonUI*>(object);
    return button ? new KeyButtonAccessible(button) : nullptr;
}

}  // namespace

QString ColourName(const QColor& colour) {
    const QColor hsv = colour.toHsv();
    // Checked before the hue, so every colour with saturation below 0.25 reads as white, greys and
    // blacks included.
    if (hsv.hsvSaturationF() < 0.25) return Text("colour_white_text");
    const int hue = hsv.hsvHue();
    struct Band {
        int below;
        const char* key;
    };
    static const Band kBands[] = {{15, "colour_red_text"},     {45, "colour_orange_text"}, {70, "colour_yellow_text"},
                                  {165, "colour_green_text"},  {195, "colour_cyan_text"},  {255, "colour_blue_text"},
                                  {290, "colour_purple_text"}, {345, "colour_pink_text"},  {361, "colour_red_text"}};
    // Takes the first band whose bound exceeds the hue: hue 100 gives green, hue 350 gives red
    // again.
    for (const Band& band : kBands) {
        if (hue < band.below) return Text(band.key);
    }
    return Text("colour_red_text");
}

QString KeyButtonAccessibleName(const QString& label, const QString& assignment, bool unchanged, bool lit,
                                const QColor& colour, int level) {
    QStringList parts{label};
    // A key reads as unlit when it is switched off, at level 0, or when its colour has zero value.
    const bool dark = !lit || level == 0 || colour.value() == 0;
    parts << (dark ? Text("key_state_unlit_text") : Text("key_state_lit_text").arg(ColourName(colour)));
    // For example, "Q, <lit in red>, <assigned to X>"; the assignment is omitted when the key is
    // unchanged or the assignment is empty.
    if (!unchanged && !assignment.isEmpty()) parts << Text("key_state_assigned_text").arg(assignment);
    return parts.join(QStringLiteral(", "));
}

void InstallKeyButtonAccessibility() {
    static bool installed = false;
    // Repeated calls return here, so the factory is installed only once.
    if (installed) return;
    installed = true;
    QAccessible::installFactory(KeyButtonFactory);
}

}  // namespace ivra::controls
