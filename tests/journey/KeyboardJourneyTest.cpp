// The keyboard page as a user meets it in the real window: real clicks and
// keys, what the X server shows, and the files the program writes.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <cstdio>

#include "RealWindow.h"

namespace ivra::journey {
namespace {

// The shown key buttons of the picture, by name.
std::vector<std::pair<QString, QRect>> ShownKeys(RealWindow& window) {
    std::vector<std::pair<QString, QRect>> keys;
    for (int position = 0; position < 160; ++position) {
        const QString name = QStringLiteral("key_%1").arg(position);
        const QRect place = window.Find(name);
        if (!place.isEmpty()) keys.emplace_back(name, place);
    }
    return keys;
}

// The share of a key's pixels that show `lit` (hue within 20 degrees, strong
// and bright): a lit cap glows with its colour; legends and borders do not.
double LitShare(const QImage& screen, const QRect& key, const QColor& lit) {
    int hits = 0;
    for (int y = key.top(); y <= key.bottom(); ++y) {
        for (int x = key.left(); x <= key.right(); ++x) {
            const QColor pixel = screen.pixelColor(x, y).toHsv();
            const int distance = std::abs(pixel.hsvHue() - lit.hsvHue());
            const bool sameHue = pixel.hsvHue() >= 0 && std::min(distance, 360 - distance) <= 20;
            if (sameHue && pixel.hsvSaturation() > 150 && pixel.value() > 90) ++hits;
        }
    }
    return static_cast<double>(hits) / std::max(1, key.width() * key.height());
}

// The keys that do not show `lit`, as "name (share %)"; empty when all do.
QStringList KeysNotShowing(RealWindow& window, const std::vector<std::pair<QString, QRect>>& keys, const QColor& lit) {
    const QRect picture = window.Find(QStringLiteral("device_key_light"));
    const QImage screen = XServer::Grab(picture);
    QStringList dark;
    if (screen.isNull()) return {QStringLiteral("(no grab of the picture)")};
    for (const auto& [name, place] : keys) {
        const double share = LitShare(screen, place.translated(-picture.topLeft()), lit);
        if (share < 0.25) dark << QStringLiteral("%1 (%2 %)").arg(name).arg(qRound(share * 100));
    }
    return dark;
}

// Types a value into an edit as a user does and confirms it with Return.
::testing::AssertionResult EnterValue(RealWindow& window, const QString& edit, const QString& value) {
    if (auto clicked = window.Click(edit); !clicked) return clicked;
    if (auto selected = window.PressKeys({QStringLiteral("ctrl+a")}); !selected) return selected;
    if (auto typed = window.Type(value); !typed) return typed;
    return window.PressKeys({QStringLiteral("Return")});
}

// The steady effect in red, chosen in the lighting panel: every key of the
// picture shows it at once, without the pointer passing over the keys.
TEST(KeyboardJourney, TheKeysShowTheChosenSteadyRedWithoutThePointerOnThem) {
    RealWindow window;
    ASSERT_TRUE(window.Start());
    const auto keys = ShownKeys(window);
    ASSERT_GT(keys.size(), 80U);

    ASSERT_TRUE(window.Click(QStringLiteral("deng_Op_tab")));
    ASSERT_TRUE(window.ChooseComboItem(QStringLiteral("light_combo_modeSelect"), QStringLiteral("Steady")));
    ASSERT_TRUE(EnterValue(window, QStringLiteral("deng_edit_R"), QStringLiteral("255")));
    ASSERT_TRUE(EnterValue(window, QStringLiteral("deng_edit_G"), QStringLiteral("0")));
    ASSERT_TRUE(EnterValue(window, QStringLiteral("deng_edit_B"), QStringLiteral("0")));

    QStringList dark;
    const bool red = RealWindow::Await([&] { return (dark = KeysNotShowing(window, keys, Qt::red)).isEmpty(); });
    if (!red) window.Grab(QStringLiteral("device_key_light")).save(QStringLiteral("journey-not-red.png"));
    EXPECT_TRUE(red) << "not red: " << dark.join(QStringLiteral(", ")).toStdString()
                     << " (the picture is in journey-not-red.png)";
}

// Here the desktop has no tray (openbox alone): the window's close button
// ends the program, as the tray's Exit does, and promptly. SIGTERM ends it
// the same way.
TEST(KeyboardJourney, WithoutATrayTheCloseButtonEndsTheProgramPromptly) {
    constexpr std::chrono::milliseconds kPrompt(1000);
    RealWindow window;
    ASSERT_TRUE(window.Start());
    const QRect close = window.AwaitUsable(QStringLiteral("closebtn"));
    ASSERT_FALSE(close.isEmpty());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(window.ClickAt(close.center()));
    ASSERT_GE(window.AwaitEnd().count(), 0) << "the program did not end; it said:\n" << window.Output().toStdString();
    const std::chrono::milliseconds took(clock.elapsed());
    EXPECT_LT(took, kPrompt);
    EXPECT_EQ(window.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.Process().exitCode(), 0);
    std::printf("closing ended the program in %lld ms\n", static_cast<long long>(took.count()));

    RealWindow again;
    ASSERT_TRUE(again.Start());
    const std::chrono::milliseconds terminated = again.Terminate();
    ASSERT_GE(terminated.count(), 0);
    EXPECT_LT(terminated, kPrompt);
    // It ended through its own exit, not killed by the signal.
    EXPECT_EQ(again.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.Process().exitCode(), 0);
    std::printf("SIGTERM ended the program in %lld ms\n", static_cast<long long>(terminated.count()));
}

}  // namespace
}  // namespace ivra::journey
