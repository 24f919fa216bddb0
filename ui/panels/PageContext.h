// Everything one device page's panels share: the page, its device, the
// window's services, and the panels themselves, so that one panel can reach
// another (the macro editor tells the key setting panel about new macros).
// A panel is made when its part of the page is built: the settings with the
// page, the others when the user first opens them. Which panel a part of
// the page holds, and which part of the device it works on, is one small
// table; a panel whose part the device lacks shows nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <span>

#include "panels/PageServices.h"
#include "panels/PagePanel.h"

namespace ivra {
class KestrelUSBDevice;
class ILightingPart;
class IKeysPart;
class IMacrosPart;
class ISettingsPart;
class IDpiPart;
class IRecoilPart;
class IAudioPart;
}  // namespace ivra

namespace ivra::ui {
class QtDeviceView;
}

namespace ivra::panels {

class LightPanel;
class KeySetPanel;
class MacroPanel;
class DpiPanel;
class RecoilPanel;
class EqualiserPanel;
class VoicePanel;

class PageContext final : public QObject {
    Q_OBJECT
public:
    // `services` are the window's and outlive the context.
    PageContext(QWidget* page, const PageServices& services, QObject* parent = nullptr);
    ~PageContext() override;

    QWidget* PageWidget() const { return page_; }
    const PageServices& Services() const { return services_; }

    // The page's device, once the device model has bound it; its view
    // reports when the device's settings were replaced.
    void Bind(KestrelUSBDevice* device, ui::QtDeviceView* view);
    KestrelUSBDevice* Device() const { return device_; }
    // The device's parts the panels work on; null without a device or where
    // the device has no such part.
    ILightingPart* LightingPart() const;
    IKeysPart* KeysPart() const;
    IMacrosPart* MacrosPart() const;
    ISettingsPart* SettingsPart() const;
    IDpiPart* DpiPart() const;
    IRecoilPart* RecoilPart() const;
    IAudioPart* AudioPart() const;

    // Makes the panel for a part of the page that was just built, chosen by
    // the name of the include that holds it ("LightControlItem",
    // "KeySetControlItem", "MacroControlItem", "ShootControlItem",
    // "Voice6533ControlItem", "MagicControlItem"); the
    // settings and DPI panels are made from the page itself. Nothing for
    // other trees, nor for a part the bound device does not have.
    void AdoptPanel(QWidget* content);

    LightPanel* Light() const;
    KeySetPanel* KeySet() const;
    MacroPanel* Macros() const;
    // The keyboard's or the mouse's settings, whichever the page holds.
    PagePanel* Settings() const;
    DpiPanel* Dpi() const;
    RecoilPanel* Recoil() const;
    // The headset's equaliser and microphone panel, its voice changer panel.
    EqualiserPanel* Equaliser() const;
    VoicePanel* Voice() const;

    // A click on the key button at `position`: on the lighting tab it
    // paints the key, on the key tab it opens the key for assignment.
    void OnKeyClicked(int position);

    // The device's sound values read again (another program changed one)
    // and shown.
    void RereadAudio();
    // Has every panel show the device's settings again.
    void ShowSettings();

    // Whether "apply to all devices" is offered: while more than one device
    // is shown in the selector strip. Kept for a lighting panel made later.
    void SetSameModeAllowed(bool allowed);

    // The panels a page can hold, one each.
    enum class Slot { kLight, kKeySet, kMacros, kSettings, kDpi, kRecoil, kEqualiser, kVoice, kCount };

private:
    struct Registration;
    static std::span<const Registration> Registrations();
    static const Registration* RegistrationFor(const QString& holder);
    // Whether the bound device has what the panel of `slot` works on (true
    // before a device is bound: the panel shows nothing until then).
    bool DeviceHas(Slot slot) const;
    void Adopt(Slot slot, PagePanel* panel);
    PagePanel* PanelIn(Slot slot) const { return panels_[static_cast<size_t>(slot)]; }

    QPointer<QWidget> page_;
    const PageServices& services_;
    KestrelUSBDevice* device_ = nullptr;
    bool sameModeAllowed_ = false;
    // The panels are the context's children.
    std::array<PagePanel*, static_cast<size_t>(Slot::kCount)> panels_{};
};

}  // namespace ivra::panels
