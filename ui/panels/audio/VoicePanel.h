// The headset's voice changer panel: the switch ("magic_enable_option") and
// the four voices ("magic_option_"1..4, in "magic_option_layout", usable
// while the changer is on). It works only through the device's audio part
// and shows what the part reports after a change; a refusal or failure is
// told in the panel's message line.
#pragma once

#include "drivers/parts/AudioPart.h"
#include "panels/PagePanel.h"

namespace ivra::panels {

class VoicePanel final : public PagePanel {
    Q_OBJECT
public:
    VoicePanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    void ShowSettings() override;

private:
    void Show(const AudioView& view);
};

}  // namespace ivra::panels
