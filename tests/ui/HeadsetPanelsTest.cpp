// The headset page's sound panels driven as the user does, by control name
// with real input events, against a fake sound part: the equaliser's
// presets, bands and named curves, the microphone and monitor, the voice
// changer, and controls no backend serves.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "HeadsetPageHarness.h"
#include "dui/LanguageResources.h"

namespace ivra::panels {
namespace {

using testing::AudioPageHarness;

// The messages are compared as the English texts they are.
void UseEnglish() {
    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(QStringLiteral(IVRA_SOURCE_DIR "/skin/lan_en.xml")));
}

QString Text(const char* key) {
    return dui::LanguageResources::Instance().Text(QString::fromLatin1(key));
}

void TypeInto(AudioPageHarness& harness, const char* name, const QString& text) {
    auto* edit = harness.Control<QLineEdit>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A key on a slider moves it as the user does (the drag's release is the
// same change: "valuechanged").
void PressOn(AudioPageHarness& harness, const char* name, Qt::Key key) {
    auto* slider = harness.Control<QSlider>(name);
    ASSERT_NE(slider, nullptr) << name;
    slider->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(slider, key);
}

// A preset is applied and shown; moving a band switches to the custom curve
// with none chosen, and only then can curves be named.
TEST(HeadsetPanelsTest, PresetThenBandSwitchesToCustom) {
    AudioPageHarness harness(false);
    ASSERT_TRUE(harness.Start());
    harness.ShowPanel(1);
    testing::FakeAudioPart& audio = harness.Audio();
    EXPECT_TRUE(harness.Checked("6533_eq_option_1"));
    EXPECT_FALSE(harness.Control("custom_eq_option_layout")->isEnabled());
    EXPECT_EQ(harness.Control<QSlider>("6533_eq_hz_slider_0")->minimum(), kMinBandLevel);
    EXPECT_EQ(harness.Control<QSlider>("6533_eq_hz_slider_0")->maximum(), kMaxBandLevel);

    harness.Click("6533_eq_option_7");
    EXPECT_EQ(audio.view.preset, 7);
    EXPECT_TRUE(harness.Checked("6533_eq_option_7"));
    EXPECT_FALSE(harness.Checked("6533_eq_option_1"));
    EXPECT_EQ(harness.Control<QSlider>("6533_eq_hz_slider_4")->value(), 7) << "the preset's levels are shown";

    // Clicking the chosen preset again leaves it chosen and sends nothing.
    const size_t before = audio.calls.size();
    harness.Click("6533_eq_option_7");
    EXPECT_TRUE(harness.Checked("6533_eq_option_7"));
    EXPECT_EQ(audio.calls.size(), before);

    PressOn(harness, "6533_eq_hz_slider_2", Qt::Key_Up);
    EXPECT_EQ(audio.calls.back(), "band 2 8");
    EXPECT_TRUE(harness.Checked("6533_eq_option_13"));
    EXPECT_FALSE(harness.Checked("6533_eq_option_7"));
    EXPECT_TRUE(harness.Control("custom_eq_option_layout")->isEnabled());
    EXPECT_EQ(harness.Control<QComboBox>("custom_eq_name_combo")->currentIndex(), -1);
}

// Curves are saved by name; a name taken in other letters and a full list
// are refused with a message and keep the typed name; deleting the last
// curve returns to preset 1.
TEST(HeadsetPanelsTest, NamedCurvesSaveRefuseAndDelete) {
    UseEnglish();
    AudioPageHarness harness(false);
    ASSERT_TRUE(harness.Start());
    harness.ShowPanel(1);
    testing::FakeAudioPart& audio = harness.Audio();
    harness.Click("6533_eq_option_13");
    auto* combo = harness.Control<QComboBox>("custom_eq_name_combo");
    auto* edit = harness.Control<QLineEdit>("custom_eq_name_edit");
    auto* message = harness.Control<QLabel>("hs_eq_message");

    TypeInto(harness, "custom_eq_name_edit", QStringLiteral("Bass"));
    harness.Click("hs_EQ_btn_save");
    EXPECT_EQ(audio.calls.back(), "save Bass");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Bass"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(message->text().isEmpty());

    TypeInto(harness, "custom_eq_name_edit", QStringLiteral("bASS"));
    harness.Click("hs_EQ_btn_save");
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(message->text(), Text("hs_eq_name_taken_text"));
    EXPECT_EQ(edit->text(), QStringLiteral("bASS")) << "a refused name stays to be corrected";

    while (audio.view.customNames.size() < static_cast<size_t>(kMaxCustomEqualisers)) {
        audio.view.customNames.push_back("curve " + std::to_string(audio.view.customNames.size()));
    }
    TypeInto(harness, "custom_eq_name_edit", QStringLiteral("One more"));
    harness.Click("hs_EQ_btn_save");
    EXPECT_EQ(message->text(), Text("hs_eq_list_full_text"));
    EXPECT_EQ(combo->count(), kMaxCustomEqualisers);

    audio.view.customNames.resize(1);
    audio.view.customSelected = 0;
    harness.Panels().ShowSettings();
    harness.Click("hs_EQ_btn_delete");
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(harness.Checked("6533_eq_option_1"));
    EXPECT_FALSE(harness.Checked("6533_eq_option_13"));
    EXPECT_FALSE(harness.Control("custom_eq_option_layout")->isEnabled());
    EXPECT_TRUE(message->text().isEmpty());
}

// The microphone is muted and its level set; a level the sound system does
// not take is told with the reason and the slider shows the level kept.
TEST(HeadsetPanelsTest, MicrophoneMuteLevelAndFailure) {
    UseEnglish();
    AudioPageHarness harness(false);
    ASSERT_TRUE(harness.Start());
    harness.ShowPanel(1);
    testing::FakeAudioPart& audio = harness.Audio();
    auto* level = harness.Control<QSlider>("6533_MicIn_slider");
    EXPECT_TRUE(harness.Checked("6533_MicIn_option"));
    EXPECT_EQ(level->value(), 40);

    harness.Click("6533_MicIn_option");
    EXPECT_EQ(audio.calls.back(), "mic on 0");
    EXPECT_FALSE(audio.view.micOn);
    EXPECT_FALSE(harness.Checked("6533_MicIn_option"));

    PressOn(harness, "6533_MicIn_slider", Qt::Key_End);
    EXPECT_EQ(audio.calls.back(), "mic level 100");
    EXPECT_EQ(harness.Control<QLabel>("6533_MicIn_value")->text(), QStringLiteral("100"));

    audio.failNext = "the mixer refused the volume";
    PressOn(harness, "6533_MicIn_slider", Qt::Key_Home);
    EXPECT_EQ(audio.calls.back(), "mic level 0");
    EXPECT_EQ(level->value(), 100) << "the level kept is shown";
    const QString told = harness.Control<QLabel>("hs_mic_message")->text();
    EXPECT_TRUE(told.startsWith(Text("audio_set_failed_text"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("the mixer refused the volume"))) << told.toStdString();

    harness.Click("6533_MicMoniter_option");
    EXPECT_TRUE(audio.view.monitorOn);
    EXPECT_TRUE(harness.Control<QLabel>("hs_mic_message")->text().isEmpty());
}

// The voices can be chosen only while the changer is on.
TEST(HeadsetPanelsTest, VoiceChangerOnAndVoiceChosen) {
    AudioPageHarness harness(false);
    ASSERT_TRUE(harness.Start());
    harness.ShowPanel(2);
    testing::FakeAudioPart& audio = harness.Audio();
    EXPECT_FALSE(harness.Control("magic_option_layout")->isEnabled());

    harness.Click("magic_enable_option");
    EXPECT_TRUE(audio.view.voiceOn);
    EXPECT_TRUE(harness.Control("magic_option_layout")->isEnabled());

    harness.Click("magic_option_3");
    EXPECT_EQ(audio.view.voice, 3);
    harness.Click("magic_option_2");
    EXPECT_EQ(audio.view.voice, 2);
    EXPECT_TRUE(harness.Checked("magic_option_2"));
    EXPECT_FALSE(harness.Checked("magic_option_3"));

    audio.failNext = "no voice changer";
    harness.Click("magic_option_4");
    EXPECT_EQ(audio.view.voice, 2);
    EXPECT_TRUE(harness.Checked("magic_option_2")) << "the voice kept is shown";
    EXPECT_TRUE(harness.Control<QLabel>("hs_voice_message")->text().contains(QStringLiteral("no voice changer")));
}

// A control no backend serves is disabled, with the reason as its tooltip
// and its accessible description; the others stay usable.
TEST(HeadsetPanelsTest, UnavailableControlsAreDisabledWithTheirReason) {
    struct Case {
        AudioControlState AudioView::*state;
        std::vector<const char*> controls;
        int panel;
        const char* stillUsable;  // a control of another property
    };
    const Case cases[] = {
        {&AudioView::equaliser,
         {"6533_eq_option_1", "6533_eq_option_13", "6533_eq_hz_slider_9", "custom_eq_option_layout"},
         1,
         "6533_MicIn_slider"},
        {&AudioView::mic, {"6533_MicIn_option", "6533_MicIn_slider"}, 1, "6533_MicMoniter_slider"},
        {&AudioView::monitor, {"6533_MicMoniter_option", "6533_MicMoniter_slider"}, 1, "6533_eq_hz_slider_0"},
        {&AudioView::voiceChanger, {"magic_enable_option", "magic_option_layout"}, 2, "6533_MicIn_option"},
    };
    const QString reason = QStringLiteral("no sound-system backend yet");
    for (const Case& c : cases) {
        AudioPageHarness harness(false);
        ASSERT_TRUE(harness.Start());
        harness.ShowPanel(c.panel);
        harness.Audio().view.*c.state = AudioControlState{false, reason.toStdString(), {}};
        harness.Panels().ShowSettings();
        for (const char* name : c.controls) {
            QWidget* control = harness.Control(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_FALSE(control->isEnabled()) << name;
            EXPECT_TRUE(control->toolTip().endsWith(QStringLiteral(": ") + reason)) << name;
            EXPECT_EQ(control->accessibleDescription(), reason) << name;
        }
        const size_t before = harness.Audio().calls.size();
        harness.Click(c.controls.front());
        EXPECT_EQ(harness.Audio().calls.size(), before) << c.controls.front() << " did something while disabled";
        QWidget* usable = harness.Control(c.stillUsable);
        EXPECT_TRUE(usable->isEnabled()) << c.stillUsable;
        EXPECT_TRUE(usable->toolTip().isEmpty()) << c.stillUsable;
        // A served control names what serves it.
        harness.Audio().view.*c.state = AudioControlState{true, {}, "PipeWire filter chain"};
        harness.Panels().ShowSettings();
        EXPECT_TRUE(harness.Control(c.controls.front())->toolTip().endsWith(QStringLiteral(": PipeWire filter chain")))
            << c.controls.front();
    }
}

}  // namespace
}  // namespace ivra::panels
