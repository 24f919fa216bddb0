/*
 * Builds and keeps the panels of one device page from a fixed table. Each row names the include
 * that holds a panel's controls, or a marker control on the page itself, together with the slot
 * the panel fills, a test for the device part it needs, and a factory. The constructor makes the
 * panels found on the page itself, AdoptPanel makes the others as includes are built, and Bind
 * sets the device and has every panel show its settings. Part getters return null until a device
 * is bound, and panel getters cast whatever fills a slot to that slot's panel type.
 */
#include "panels/PageContext.h"

#include "device/PagePowerDisplay.h"
#include "device/QtDeviceView.h"
#include "drivers/KestrelUSBDevice.h"
#include "dui/PaintManager.h"
#include "panels/audio/EqualiserPanel.h"
#include "panels/audio/VoicePanel.h"
#include "panels/dpi/DpiPanel.h"
#include "panels/keyset/KeySetPanel.h"
#include "panels/light/LightPanel.h"
#include "panels/macro/MacroPanel.h"
#include "panels/recoil/RecoilPanel.h"
#include "panels/settings/KeyboardSettingsPanel.h"
#include "panels/settings/MouseSettingsPanel.h"

namespace ivra::panels {

// One panel a page can hold: the include that holds its controls (empty:
// the page itself, which has the marker control), the device's part it
// works on, and how it is made.
struct PageContext::Registration {
    // Empty for a panel on the page itself, which the constructor finds by its marker; only a
    // non-empty holder is matched by AdoptPanel.
    const char* holder;
    const char* marker;
    Slot slot;
    // Consulted only once a device is bound.
    bool (*has)(const KestrelUSBDevice& device);
    // Gets the include's content, or the page, as the panel's root.
    PagePanel* (*make)(QWidget* root, PageContext& page);
};

namespace {

// One factory per panel type, so the table can hold plain function pointers.
template <class Panel>
PagePanel* Make(QWidget* root, PageContext& page) {
    return new Panel(root, page);
}

using Slot = PageContext::Slot;

}  // namespace

std::span<const PageContext::Registration> PageContext::Registrations() {
    // Two rows share kSettings. The constructor fills that slot from the first row whose marker is
    // on the page, so a page with both markers gets the keyboard settings panel. The equaliser and
    // voice rows both need the audio part.
    static const Registration kPanels[] = {
        {"LightControlItem", nullptr, Slot::kLight, [](const KestrelUSBDevice& d) { return d.Lighting() != nullptr; },
         &Make<LightPanel>},
        {"KeySetControlItem", nullptr, Slot::kKeySet, [](const KestrelUSBDevice& d) { return d.Keys() != nullptr; },
         &Make<KeySetPanel>},
        {"MacroControlItem", nullptr, Slot::kMacros, [](const KestrelUSBDevice& d) { return d.Macros() != nullptr; },
         &Make<MacroPanel>},
        {"ShootControlItem", nullptr, Slot::kRecoil, [](const KestrelUSBDevice& d) { return d.Recoil() != nullptr; },
         &Make<RecoilPanel>},
        {"Voice6533ControlItem", nullptr, Slot::kEqualiser,
         [](const KestrelUSBDevice& d) { return d.Audio() != nullptr; }, &Make<EqualiserPanel>},
        {"MagicControlItem", nullptr, Slot::kVoice, [](const KestrelUSBDevice& d) { return d.Audio() != nullptr; },
         &Make<VoicePanel>},
        // The page's own controls: the keyboard's settings, the mouse's
        // settings and its DPI stages.
        {"", "repeat_rate_slider", Slot::kSettings, [](const KestrelUSBDevice& d) { return d.Settings() != nullptr; },
         &Make<KeyboardSettingsPanel>},
        {"", "pointer_speed_slider", Slot::kSettings, [](const KestrelUSBDevice& d) { return d.Settings() != nullptr; },
         &Make<MouseSettingsPanel>},
        {"", "DPI_slider_0", Slot::kDpi, [](const KestrelUSBDevice& d) { return d.Dpi() != nullptr; }, &Make<DpiPanel>},
    };
    // The table is static, so the returned span stays valid for the program's life.
    return kPanels;
}

const PageContext::Registration* PageContext::RegistrationFor(const QString& holder) {
    for (const Registration& registration : Registrations()) {
        // Page rows are skipped. The name is compared without case, so "lightcontrolitem" finds
        // the light row.
        if (*registration.holder != '\0' &&
            holder.compare(QLatin1String(registration.holder), Qt::CaseInsensitive) == 0) {
            return &registration;
        }
    }
    return nullptr;
}

PageContext::PageContext(QWidget* page, const PageServices& services, QObject* parent)
    : QObject(parent), page_(page), services_(services) {
    // The panels whose controls sit on the page itself, not in an include.
    if (page == nullptr) return;
    for (const Registration& registration : Registrations()) {
        if (*registration.holder != '\0' || PanelIn(registration.slot) != nullptr) continue;
        if (dui::PaintManager::FindSubControlByName(page, QLatin1String(registration.marker)) == nullptr) continue;
        // No DeviceHas test here: no device is bound yet, so it would report true anyway.
        panels_[static_cast<size_t>(registration.slot)] = registration.make(page, *this);
    }
}

PageContext::~PageContext() = default;

void PageContext::Bind(KestrelUSBDevice* device, ui::QtDeviceView* view) {
    device_ = device;
    // Binding null clears the device, and the ShowSettings below then does nothing.
    if (device != nullptr) ui::PreparePowerPanel(page_, device->Capabilities().power);
    if (view != nullptr) {
        // UniqueConnection keeps a second Bind with the same view from showing the settings twice
        // per replacement.
        connect(view, &ui::QtDeviceView::SettingsReplaced, this, &PageContext::ShowSettings, Qt::UniqueConnection);
    }
    ShowSettings();
}

ILightingPart* PageContext::LightingPart() const {
    return device_ != nullptr ? device_->Lighting() : nullptr;
}

IKeysPart* PageContext::KeysPart() const {
    return device_ != nullptr ? device_->Keys() : nullptr;
}

IMacrosPart* PageContext::MacrosPart() const {
    return device_ != nullptr ? device_->Macros() : nullptr;
}

ISettingsPart* PageContext::SettingsPart() const {
    return device_ != nullptr ? device_->Settings() : nullptr;
}

IDpiPart* PageContext::DpiPart() const {
    return device_ != nullptr ? device_->Dpi() : nullptr;
}

IRecoilPart* PageContext::RecoilPart() const {
    return device_ != nullptr ? device_->Recoil() : nullptr;
}

IAudioPart* PageContext::AudioPart() const {
    return device_ != nullptr ? device_->Audio() : nullptr;
}

LightPanel* PageContext::Light() const {
    return static_cast<LightPanel*>(PanelIn(Slot::kLight));
}

KeySetPanel* PageContext::KeySet() const {
    return static_cast<KeySetPanel*>(PanelIn(Slot::kKeySet));
}

MacroPanel* PageContext::Macros() const {
    return static_cast<MacroPanel*>(PanelIn(Slot::kMacros));
}

PagePanel* PageContext::Settings() const {
    return PanelIn(Slot::kSettings);
}

DpiPanel* PageContext::Dpi() const {
    return static_cast<DpiPanel*>(PanelIn(Slot::kDpi));
}

RecoilPanel* PageContext::Recoil() const {
    return static_cast<RecoilPanel*>(PanelIn(Slot::kRecoil));
}

EqualiserPanel* PageContext::Equaliser() const {
    return static_cast<EqualiserPanel*>(PanelIn(Slot::kEqualiser));
}

VoicePanel* PageContext::Voice() const {
    return static_cast<VoicePanel*>(PanelIn(Slot::kVoice));
}

bool PageContext::DeviceHas(Slot slot) const {
    if (device_ == nullptr) return true;
    for (const Registration& registration : Registrations()) {
        // The first row for the slot decides; both settings rows test the same part, so either
        // gives the same answer.
        if (registration.slot == slot) return registration.has(*device_);
    }
    // A slot with no row, such as kCount, counts as missing.
    return false;
}

void PageContext::AdoptPanel(QWidget* content) {
    // The include widget around the content; its name picks the row.
    QWidget* holder = content ? content->parentWidget() : nullptr;
    if (holder == nullptr || holder->objectName().isEmpty()) return;
    const Registration* registration = RegistrationFor(holder->objectName());
    // Only the first include of a kind makes a panel; a later one with the same name is ignored.
    if (registration == nullptr || PanelIn(registration->slot) != nullptr || !DeviceHas(registration->slot)) return;
    Adopt(registration->slot, registration->make(content, *this));
}

void PageContext::Adopt(Slot slot, PagePanel* panel) {
    panels_[static_cast<size_t>(slot)] = panel;
    // The flag is applied again because the light panel may be made after SetSameModeAllowed was
    // called.
    if (slot == Slot::kLight) Light()->SetSameModeAllowed(sameModeAllowed_);
    // Without a device, the panel shows its settings at Bind.
    if (device_ != nullptr) panel->ShowSettings();
}

void PageContext::OnKeyClicked(int position) {
    if (device_ == nullptr) return;
    // Only the lighting and key tabs react; clicks on other tabs are dropped.
    if (device_->ShownFunction() == DeviceFunction::kLighting) {
        if (LightPanel* light = Light()) light->PaintKey(position);
    } else if (device_->ShownFunction() == DeviceFunction::kKeys) {
        if (KeySetPanel* keySet = KeySet()) keySet->OpenKey(position);
    }
}

void PageContext::SetSameModeAllowed(bool allowed) {
    sameModeAllowed_ = allowed;
    if (LightPanel* light = Light()) light->SetSameModeAllowed(allowed);
}

void PageContext::RereadAudio() {
    if (device_ == nullptr || device_->Audio() == nullptr) return;
    device_->Audio()->Reread();
    // Every panel is shown again, not only the audio ones.
    ShowSettings();
}

void PageContext::ShowSettings() {
    if (device_ == nullptr) return;
    for (PagePanel* panel : panels_) {
        if (panel != nullptr) panel->ShowSettings();
    }
}

}  // namespace ivra::panels
