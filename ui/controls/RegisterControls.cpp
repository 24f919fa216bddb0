/*
 * Registers each custom control with the control factory under two names, after installing the
 * accessibility factories for key buttons and swatches. Classes holds a single table of C++ class
 * name, tag and creator. Both registration and RegisteredControlClasses read that table; the
 * latter lists only the class names.
 */
#include "controls/RegisterControls.h"

#include "controls/ChartViewUI.h"
#include "controls/CircleProgressUI.h"
#include "controls/CloudShareListItemUI.h"
#include "controls/ColourPaletteUI.h"
#include "controls/ComboEditContainerElementUI.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/DeviceOptionUI.h"
#include "controls/HandImgButtonUI.h"
#include "controls/KeyButtonAccessible.h"
#include "controls/RedioMacroButtonUI.h"
#include "controls/SelectPanelUI.h"
#include "controls/SwatchAccessible.h"
#include "controls/UpdateInfoListItemUI.h"
#include "controls/WndUI.h"
#include "dui/ControlFactory.h"

namespace ivra::controls {
namespace {

// className is the C++ class name and tag is that class's kClassName; both names map to the same
// creator.
struct ControlClass {
    const char* className;
    const char* tag;
    dui::ControlFactory::Creator create;
};

// In start-up order; the classes of panels that do not exist yet join
// when they do.
const ControlClass* Classes(size_t& count) {
    // A static local array, built once; the pointer returned to callers stays valid after the
    // call.
    static const ControlClass classes[] = {
        {"CircleProgressUI", CircleProgressUI::kClassName,
         [](QWidget* parent) { return new CircleProgressUI(parent); }},
        {"UpdateInfoListItemUI", UpdateInfoListItemUI::kClassName,
         [](QWidget* parent) { return new UpdateInfoListItemUI(parent); }},
        {"SelectPanelUI", SelectPanelUI::kClassName, [](QWidget* parent) { return new SelectPanelUI(parent); }},
        {"DeviceKeyButtonUI", DeviceKeyButtonUI::kClassName,
         [](QWidget* parent) { return new DeviceKeyButtonUI(parent); }},
        {"DeviceOptionUI", DeviceOptionUI::kClassName, [](QWidget* parent) { return new DeviceOptionUI(parent); }},
        {"HandImgButtonUI", HandImgButtonUI::kClassName, [](QWidget* parent) { return new HandImgButtonUI(parent); }},
        {"RedioMacroButtonUI", RedioMacroButtonUI::kClassName,
         [](QWidget* parent) { return new RedioMacroButtonUI(parent); }},
        {"ComboEditContainerElementUI", ComboEditContainerElementUI::kClassName,
         [](QWidget* parent) { return new ComboEditContainerElementUI(parent); }},
        {"HandImgSelectButtonUI", HandImgSelectButtonUI::kClassName,
         [](QWidget* parent) { return new HandImgSelectButtonUI(parent); }},
        {"ColourPaletteUI", ColourPaletteUI::kClassName, [](QWidget* parent) { return new ColourPaletteUI(parent); }},
        {"WndUI", WndUI::kClassName, [](QWidget* parent) { return new WndUI(parent); }},
        {"ChartViewUI", ChartViewUI::kClassName, [](QWidget* parent) { return new ChartViewUI(parent); }},
        {"CloudShareListItemUI", CloudShareListItemUI::kClassName,
         [](QWidget* parent) { return new CloudShareListItemUI(parent); }},
    };
    // The count is taken from the array itself, so adding a row needs no other change.
    count = std::size(classes);
    return classes;
}

}  // namespace

void RegisterControlClasses() {
    // The key-button install returns early on repeat calls, so running registration again does not
    // add its factory twice.
    InstallKeyButtonAccessibility();
    InstallSwatchAccessibility();
    size_t count = 0;
    const ControlClass* classes = Classes(count);
    for (size_t i = 0; i < count; ++i) {
        // Both names map to one creator, so DeviceOptionUI can be created as "DeviceOptionUI" or
        // as "DeviceOption".
        dui::ControlFactory::Instance().RegistControl(QString::fromLatin1(classes[i].className), classes[i].create);
        dui::ControlFactory::Instance().RegistControl(QString::fromLatin1(classes[i].tag), classes[i].create);
    }
}

QStringList RegisteredControlClasses() {
    size_t count = 0;
    const ControlClass* classes = Classes(count);
    QStringList names;
    // Lists class names only, never tags, in table order.
    for (size_t i = 0; i < count; ++i) names << QString::fromLatin1(classes[i].className);
    return names;
}

}  // namespace ivra::controls
