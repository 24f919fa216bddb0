#include "panels/audio/VoicePanel.h"

#include <QAbstractButton>
#include <QLabel>

#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "panels/audio/AudioPanelLook.h"

namespace ivra::panels {

VoicePanel::VoicePanel(QWidget* root, PageContext& page) : PagePanel(root, page) {}

bool VoicePanel::Handle(const PanelNotice& notice) {
    const QString name = notice.name.toLower();
    const bool enable = name == QLatin1String("magic_enable_option");
    if (!enable && !name.startsWith(QLatin1String("magic_option_"))) return false;
    if (notice.type != QLatin1String("selectchanged")) return false;
    IAudioPart* audio = Page().AudioPart();
    if (audio == nullptr) return true;
    // The state the notification reported: the option's own state may have
    // moved on while its group was updated.
    const bool checked = notice.wParam != 0;
    AudioChange change;
    if (enable) {
        change = audio->SetVoiceOn(checked);
    } else if (checked) {
        // Choosing one voice unselects the one before: only the chosen one
        // is a change (a chosen voice cannot be clicked off).
        change = audio->SelectVoice(notice.number);
    } else {
        return true;
    }
    if (auto* message = Find<QLabel>(QStringLiteral("hs_voice_message"))) message->setText(OutcomeText(change));
    Show(audio->Audio());
    return true;
}

void VoicePanel::ShowSettings() {
    if (IAudioPart* audio = Page().AudioPart()) Show(audio->Audio());
}

void VoicePanel::Show(const AudioView& view) {
    if (auto* enable = Find<QAbstractButton>(QStringLiteral("magic_enable_option"))) {
        dui::PaintManager::SelectOption(enable, view.voiceOn, false);
        ShowAvailability(enable, view.voiceChanger);
    }
    for (int voice = 1; voice <= kVoiceChoices; ++voice) {
        if (auto* option = Find<QAbstractButton>(QStringLiteral("magic_option_") + QString::number(voice))) {
            dui::PaintManager::SelectOption(option, voice == view.voice, false);
        }
    }
    if (QWidget* choices = Find(QStringLiteral("magic_option_layout"))) {
        ShowAvailability(choices, view.voiceChanger);
        if (view.voiceChanger.available) choices->setEnabled(view.voiceOn);
    }
}

}  // namespace ivra::panels
