// The settings tab: the key repeat rate and delay (kept in the profile only:
// the computer repeats keys, not the device) with a field to try them, and
// the switches and report rate the device keeps (Win lock, the W/arrow swap,
// the 6-key mode), which are written to it at once. Each control works on
// the device's setting of its name; a setting the device does not have
// leaves its control as it is.
#pragma once

#include "panels/PagePanel.h"

namespace ivra::panels {

class KeyboardSettingsPanel final : public PagePanel {
    Q_OBJECT
public:
    KeyboardSettingsPanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    // Shows the stored settings: switches, slider, delay and report rate
    // options (a stored choice of 4 or more shows the first option).
    void ShowSettings() override;

private:
    // Stores the change of the setting `name`; a change the device or the
    // profile file did not take is told to the user and the page shows what
    // is stored.
    void Change(const char* name, int value);
    void SelectIndexed(const char* prefix, int selected);
    void ShowDelayLabel(int delayChoice);
    void ClearTryField();
};

}  // namespace ivra::panels
