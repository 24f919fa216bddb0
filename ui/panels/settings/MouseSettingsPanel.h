// The mouse page's settings: the page's two settings tabs, the report rate
// (written to the mouse) and the pointer settings, which the profile keeps
// and the page shows (the computer's own settings move the pointer). Each
// control works on the device's setting of its name; a setting the device
// does not have leaves its control as it is.
#pragma once

#include "panels/PagePanel.h"

class QAbstractButton;

namespace ivra::panels {

class MouseSettingsPanel final : public PagePanel {
    Q_OBJECT
public:
    MouseSettingsPanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    // Shows the stored settings; a stored report rate past the options
    // selects the first option.
    void ShowSettings() override;
    // Brings settings tab `tab` forward (a tab the page lacks: the first).
    void SelectTab(int tab);

private:
    // Stores the change; one the device or the profile file did not take is
    // told to the user and the page shows what is stored.
    bool Change(const char* name, int value);
    void SelectRate(int rate);
    int RateOptions() const;
    // The logo button's tooltip: the lighting and the effect now shown.
    void ShowLogoTip();
};

}  // namespace ivra::panels
