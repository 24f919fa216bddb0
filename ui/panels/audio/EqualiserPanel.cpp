/*
 * Drives the headset's equaliser and microphone controls. Notices from controls whose names carry
 * the equaliser or microphone prefixes become calls on the device's audio part. Each call's
 * outcome is written to one of two message lines, and the whole audio view is then shown again.
 * Showing sets options, sliders, the named-curve combo and the level numbers with signals blocked
 * or without notifying, so redrawing raises no new changes. Controls missing from the page are
 * skipped.
 */
#include "panels/audio/EqualiserPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "panels/audio/AudioPanelLook.h"

namespace ivra::panels {
namespace {

// For example, ("6533_eq_hz_slider_", 3) gives "6533_eq_hz_slider_3".
QString Indexed(const char* prefix, int n) {
    return QString::fromLatin1(prefix) + QString::number(n);
}

// The state a "selectchanged" reported: the option's own state may have
// moved on while its group was updated.
bool Checked(const PanelNotice& notice) {
    // A non-zero wParam means selected.
    return notice.wParam != 0;
}

// The slider's current value comes first; wParam is used only when the sender is not a slider.
int SliderValue(const PanelNotice& notice) {
    auto* slider = qobject_cast<QSlider*>(notice.sender);
    return slider != nullptr ? slider->value() : static_cast<int>(notice.wParam);
}

void ShowLevel(QSlider* slider, int value) {
    if (slider == nullptr) return;
    // The blocker stops valueChanged, so showing a level sends nothing back to the device.
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
}

}  // namespace

EqualiserPanel::EqualiserPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    for (int band = 0; band < kEqualiserBands; ++band) {
        // The band count and the level range come from the audio part's header.
        if (auto* slider = Find<QSlider>(Indexed("6533_eq_hz_slider_", band))) {
            slider->setRange(kMinBandLevel, kMaxBandLevel);
        }
    }
    for (const char* name : {"6533_MicIn_slider", "6533_MicMoniter_slider"}) {
        if (auto* slider = Find<QSlider>(QString::fromLatin1(name))) slider->setRange(0, 100);
    }
}

bool EqualiserPanel::Handle(const PanelNotice& notice) {
    // Names are lowered so the skin's mixed case, such as "6533_MicIn_slider", matches the
    // lower-case prefixes.
    const QString name = notice.name.toLower();
    const bool equaliser = name.startsWith(QLatin1String("6533_eq_")) || name.startsWith(QLatin1String("hs_eq_")) ||
                           name == QLatin1String("custom_eq_name_combo");
    const bool microphone =
        name.startsWith(QLatin1String("6533_micin_")) || name.startsWith(QLatin1String("6533_micmoniter_"));
    if (!equaliser && !microphone) return false;
    IAudioPart* audio = Page().AudioPart();
    // The notice is still claimed as the panel's, though there is no part to act on.
    if (audio == nullptr) return true;
    return equaliser ? HandleEqualiser(*audio, notice, name) : HandleMicrophone(*audio, notice, name);
}

bool EqualiserPanel::HandleEqualiser(IAudioPart& audio, const PanelNotice& notice, const QString& name) {
    const QString& type = notice.type;
    if (name.startsWith(QLatin1String("6533_eq_option_"))) {
        if (type != QLatin1String("selectchanged")) return false;
        // Choosing one option unselects the one before: only the chosen
        // one is a change (a chosen option cannot be clicked off).
        if (Checked(notice)) Report(audio, audio.SelectPreset(notice.number), "hs_eq_message");
    } else if (name.startsWith(QLatin1String("6533_eq_hz_slider_"))) {
        // A drag step is claimed without a change; only "valuechanged" sets the band, and other
        // types are left to others.
        if (type != QLatin1String("valuechanged")) return type == QLatin1String("movevaluechanged");
        Report(audio, audio.SetBand(notice.number, SliderValue(notice)), "hs_eq_message");
    } else if (name == QLatin1String("custom_eq_name_combo")) {
        if (type != QLatin1String("itemselect")) return false;
        auto* combo = qobject_cast<QComboBox*>(notice.sender);
        // A combo with nothing selected gives -1, which sends nothing.
        const int index = combo != nullptr ? combo->currentIndex() : static_cast<int>(notice.wParam);
        if (index >= 0) Report(audio, audio.SelectCustom(index), "hs_eq_message");
    } else if (name == QLatin1String("hs_eq_btn_save")) {
        if (type != QLatin1String("click")) return false;
        auto* edit = Find<QLineEdit>(QStringLiteral("custom_eq_name_edit"));
        // The name is trimmed, so one of only spaces reaches the part as empty, and the part
        // decides whether to refuse it.
        const std::string typed = edit != nullptr ? edit->text().trimmed().toStdString() : std::string();
        const AudioChange change = audio.SaveCustom(typed);
        // A saved name is done with; a refused one stays to be corrected.
        if (change.Ok() && edit != nullptr) edit->clear();
        Report(audio, change, "hs_eq_message");
    } else if (name == QLatin1String("hs_eq_btn_delete")) {
        if (type != QLatin1String("click")) return false;
        Report(audio, audio.DeleteCustom(), "hs_eq_message");
    } else {
        return false;
    }
    return true;
}

bool EqualiserPanel::HandleMicrophone(IAudioPart& audio, const PanelNotice& notice, const QString& name) {
    const QString& type = notice.type;
    const bool monitor = name.startsWith(QLatin1String("6533_micmoniter_"));
    // The prefix chose microphone or monitor; the suffix picks the option or the slider.
    if (name.endsWith(QLatin1String("_option"))) {
        if (type != QLatin1String("selectchanged")) return false;
        const bool on = Checked(notice);
        Report(audio, monitor ? audio.SetMonitorOn(on) : audio.SetMicOn(on), "hs_mic_message");
    } else if (name.endsWith(QLatin1String("_slider"))) {
        const int level = SliderValue(notice);
        if (type == QLatin1String("movevaluechanged")) {
            // While dragging only the number follows.
            if (auto* value = Find<QLabel>(monitor ? QStringLiteral("6533_MicMoniter_value")
                                                   : QStringLiteral("6533_MicIn_value"))) {
                value->setText(QString::number(level));
            }
            return true;
        }
        if (type != QLatin1String("valuechanged")) return false;
        Report(audio, monitor ? audio.SetMonitorLevel(level) : audio.SetMicLevel(level), "hs_mic_message");
    } else {
        return false;
    }
    return true;
}

void EqualiserPanel::Report(IAudioPart& audio, const AudioChange& change, const char* messageLine) {
    // Both lines are written each time: the one named gets the outcome, and the other is cleared
    // so an older message does not linger.
    for (const char* line : {"hs_eq_message", "hs_mic_message"}) {
        if (auto* label = Find<QLabel>(QString::fromLatin1(line))) {
            label->setText(qstrcmp(line, messageLine) == 0 ? OutcomeText(change) : QString());
        }
    }
    // The part's current view is shown after every change, so a refused or failed change puts the
    // controls back.
    Show(audio.Audio());
}

void EqualiserPanel::ShowSettings() {
    if (IAudioPart* audio = Page().AudioPart()) Show(audio->Audio());
}

void EqualiserPanel::Show(const AudioView& view) {
    ShowEqualiser(view);
    ShowMicrophone(view);
}

void EqualiserPanel::ShowEqualiser(const AudioView& view) {
    // Presets are numbered from 1 up to kCustomEqualiser, the custom curve.
    for (int preset = 1; preset <= kCustomEqualiser; ++preset) {
        auto* option = Find<QAbstractButton>(Indexed("6533_eq_option_", preset));
        if (option == nullptr) continue;
        // With notify false, showing the preset raises no selectchanged.
        dui::PaintManager::SelectOption(option, preset == view.preset, false);
        ShowAvailability(option, view.equaliser);
    }
    for (int band = 0; band < kEqualiserBands; ++band) {
        auto* slider = Find<QSlider>(Indexed("6533_eq_hz_slider_", band));
        ShowLevel(slider, view.bands[static_cast<size_t>(band)]);
        ShowAvailability(slider, view.equaliser);
    }
    if (auto* combo = Find<QComboBox>(QStringLiteral("custom_eq_name_combo"))) {
        const QSignalBlocker quiet(combo);
        // The list is rebuilt on every show. The blocker keeps clear and setCurrentIndex from
        // raising itemselect; a customSelected of -1 leaves nothing chosen.
        combo->clear();
        for (const std::string& curve : view.customNames) {
            // Shown as typed, never as a language key.
            const QString text = QString::fromStdString(curve);
            combo->addItem(text);
            combo->setItemData(combo->count() - 1, text, Qt::ToolTipRole);
        }
        combo->setCurrentIndex(view.customSelected);
    }
    // The named curves are worked with only while the custom curve is on.
    if (QWidget* area = Find(QStringLiteral("custom_eq_option_layout"))) {
        ShowAvailability(area, view.equaliser);
        // The order matters: ShowAvailability enables the area when the part is available, and
        // this then narrows it to the custom preset. When unavailable, it stays disabled.
        if (view.equaliser.available) area->setEnabled(view.preset == kCustomEqualiser);
    }
    if (auto* remove = Find(QStringLiteral("hs_EQ_btn_delete"))) {
        // Deleting is offered only while a named curve is selected.
        remove->setEnabled(view.customSelected >= 0);
    }
}

void EqualiserPanel::ShowMicrophone(const AudioView& view) {
    struct Row {
        const char* option;
        const char* slider;
        const char* value;
        bool on;
        int level;
        // This is a reference into the view, so the rows live no longer than this call.
        const AudioControlState& state;
    };
    const Row rows[] = {
        {"6533_MicIn_option", "6533_MicIn_slider", "6533_MicIn_value", view.micOn, view.micLevel, view.mic},
        {"6533_MicMoniter_option", "6533_MicMoniter_slider", "6533_MicMoniter_value", view.monitorOn, view.monitorLevel,
         view.monitor},
    };
    for (const Row& row : rows) {
        if (auto* option = Find<QAbstractButton>(QString::fromLatin1(row.option))) {
            dui::PaintManager::SelectOption(option, row.on, false);
            ShowAvailability(option, row.state);
        }
        auto* slider = Find<QSlider>(QString::fromLatin1(row.slider));
        ShowLevel(slider, row.level);
        ShowAvailability(slider, row.state);
        if (auto* value = Find<QLabel>(QString::fromLatin1(row.value))) {
            // An unavailable control shows no number.
            value->setText(row.state.available ? QString::number(row.level) : QString());
        }
    }
}

}  // namespace ivra::panels
