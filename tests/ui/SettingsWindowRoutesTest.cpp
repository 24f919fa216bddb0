#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "KeyboardPageHarness.h"
#include "dui/LanguageResources.h"
#include "shell/SetWnd.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {
namespace {

// The settings window as the main window opens it: from "setbtn" beside the
// window, one at a time; its language combo changes the whole program's
// language; the badge messages; unplugging a device closes it.
TEST(SettingsWindowRoutesTest, OpenedFromTheMainWindowItChangesTheLanguageAndClosesWithTheDevice) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    MainWnd& window = harness.Window();
    auto* setbtn = window.GetPaintManager().Find<QAbstractButton>(QStringLiteral("setbtn"));
    ASSERT_NE(setbtn, nullptr);
    QTest::mouseClick(setbtn, Qt::LeftButton);
    QPointer<SetWnd> settings = window.SettingsWindow();
    ASSERT_TRUE(settings);
    QTRY_VERIFY(settings->isVisible());
    QTest::mouseClick(setbtn, Qt::LeftButton);
    EXPECT_EQ(window.SettingsWindow(), settings.data());  // one at a time

    auto* combo = settings->GetPaintManager().Find<QComboBox>(QStringLiteral("Language_combox_info"));
    ASSERT_NE(combo, nullptr);
    QTRY_COMPARE(combo->count(), static_cast<int>(window.Language()->Languages().size()));
    EXPECT_EQ(combo->currentIndex(), window.Language()->CurrentIndex());
    const int other = window.Language()->CurrentIndex() == 0 ? 1 : 0;
    combo->setCurrentIndex(other);
    emit combo->activated(other);
    EXPECT_EQ(window.Language()->CurrentIndex(), other);
    // The settings window follows the language too.
    auto* title = settings->GetPaintManager().Find<QLabel>(QStringLiteral("set_title"));
    EXPECT_EQ(title->text(), dui::LanguageResources::Instance().Text(QStringLiteral("SetWndTitleText")));

    window.SendMessage(message::kUpdateBadgeShown, 0, 0);
    EXPECT_TRUE(window.UpdateBadgeShown());
    window.SendMessage(message::kUpdateBadgeCleared, 0, 0);
    EXPECT_FALSE(window.UpdateBadgeShown());

    harness.Backend().Unplug(harness.Backend().IdOf(harness.Keyboard()));
    QTRY_VERIFY(!settings);
    window.SendMessage(message::kOpenSettingsCentred, 0, 0);
    EXPECT_NE(window.SettingsWindow(), nullptr);
    window.CloseChildWindows();
    QTRY_VERIFY(window.SettingsWindow() == nullptr);
}

}  // namespace
}  // namespace ivra::shell
