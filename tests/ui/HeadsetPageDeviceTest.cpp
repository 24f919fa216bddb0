// The headset page in the program's window with the simulated headset and
// its sound card: a preset, the microphone's switch and a voice chosen on
// the page reach the card's properties, and a property the card does not
// serve shows disabled with the card's reason.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include "HeadsetPageDeviceFixture.h"
#include "SimHeadset.h"
#include "audio/AudioPropertyNames.h"
#include "models/profile/HeadsetAudioSettings.h"

namespace ivra::testing {
namespace {

class HeadsetPageDeviceTest : public SimulatedPageFixture {
protected:
    std::optional<double> Card(AudioEndpoint endpoint, const std::string& name) {
        return headset_->Card().Value(endpoint, name);
    }
    std::shared_ptr<sim::SimHeadset> headset_ = std::make_shared<sim::SimHeadset>();
};

TEST_F(HeadsetPageDeviceTest, PresetMicrophoneAndVoiceReachTheSoundCard) {
    ASSERT_NO_FATAL_FAILURE(Start("HD", headset_));
    Click("6533_voice_Op_tab");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Panels()->Equaliser() != nullptr; }, 5000));
    // The sound controls work once the headset is connected.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Control("6533_eq_option_3")->isEnabled(); }, 5000));

    // The preset's levels (as the profile keeps them) are on the card's
    // bands and on the sliders.
    Click("6533_eq_option_3");
    EXPECT_TRUE(Control<QAbstractButton>("6533_eq_option_3")->isChecked());
    EXPECT_TRUE(Control<QLabel>("hs_eq_message")->text().isEmpty());
    for (int band = 0; band < kEqualiserBands; ++band) {
        const std::string name = audio_property::EqualiserBand(band);
        const int shown = Control<QSlider>(("6533_eq_hz_slider_" + std::to_string(band)).c_str())->value();
        EXPECT_EQ(Card(AudioEndpoint::kPlayback, name), shown) << name;
    }

    ASSERT_TRUE(Control<QAbstractButton>("6533_MicIn_option")->isChecked()) << "the card's microphone is not muted";
    Click("6533_MicIn_option");
    EXPECT_EQ(Card(AudioEndpoint::kCapture, audio_property::kMute), 1.0);
    EXPECT_FALSE(Control<QAbstractButton>("6533_MicIn_option")->isChecked());

    Click("magic_Op_tab");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Panels()->Voice() != nullptr; }, 5000));
    ASSERT_FALSE(Control<QAbstractButton>("magic_enable_option")->isChecked());
    Click("magic_enable_option");
    EXPECT_EQ(Card(AudioEndpoint::kCapture, audio_property::kVoiceChangerEnable), 1.0);
    Click("magic_option_2");
    EXPECT_EQ(Card(AudioEndpoint::kCapture, audio_property::kVoiceChangerSelection), 1.0);
}

TEST_F(HeadsetPageDeviceTest, AnUnservedPropertyShowsDisabledWithTheCardsReason) {
    headset_->Card().SetUnavailable(AudioEndpoint::kCapture, audio_property::kVoiceChangerEnable,
                                    "no voice effects on this card");
    ASSERT_NO_FATAL_FAILURE(Start("HD", headset_));
    Click("magic_Op_tab");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Panels()->Voice() != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Device()->Audio()->Audio().equaliser.available; }, 5000))
        << "the headset is not connected";
    QWidget* voice = Control("magic_enable_option");
    EXPECT_FALSE(voice->isEnabled());
    EXPECT_TRUE(voice->toolTip().contains(QStringLiteral("no voice effects on this card")))
        << voice->toolTip().toStdString();
    EXPECT_TRUE(voice->toolTip().endsWith(voice->accessibleDescription())) << voice->toolTip().toStdString();
    EXPECT_TRUE(Device()->Audio()->Audio().mic.available) << "the microphone is served";
}

}  // namespace
}  // namespace ivra::testing
