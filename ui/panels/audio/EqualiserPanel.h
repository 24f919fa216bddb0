// The headset's equaliser, microphone and monitor panel: twelve preset
// options and the custom one ("6533_eq_option_"1..13), ten band sliders
// ("6533_eq_hz_slider_"0..9; dragging one switches to the custom curve),
// the named custom curves (combo, name edit, save, delete; usable only
// while the custom curve is chosen), the microphone's level and switch
// ("6533_MicIn_") and the monitor's ("6533_MicMoniter_"). It works only
// through the device's audio part and always shows what the part reports
// after a change; a refusal or failure is told in the panel's message line.
#pragma once

#include "drivers/parts/AudioPart.h"
#include "panels/PagePanel.h"

namespace ivra::panels {

class EqualiserPanel final : public PagePanel {
    Q_OBJECT
public:
    EqualiserPanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    void ShowSettings() override;

private:
    bool HandleEqualiser(IAudioPart& audio, const PanelNotice& notice, const QString& name);
    bool HandleMicrophone(IAudioPart& audio, const PanelNotice& notice, const QString& name);
    void Show(const AudioView& view);
    void ShowEqualiser(const AudioView& view);
    void ShowMicrophone(const AudioView& view);
    // Tells how a change ended (in the message line next to the controls
    // it concerns) and shows what the part holds now.
    void Report(IAudioPart& audio, const AudioChange& change, const char* messageLine);
};

}  // namespace ivra::panels
