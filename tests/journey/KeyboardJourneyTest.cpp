// The keyboard page as a user meets it in the real window: real clicks and
// keys, what the X server shows, and the files the program writes.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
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

// The selected profile's file, as the keyboard folder's profile list names
// it ("keyboard/ID.Json"); empty when the list cannot be read.
QString SelectedProfileFile(const RealWindow& window) {
    const QJsonObject list = window.ReadJson(QStringLiteral("keyboard/ProfileList.ini")).object();
    const int selected = list.value(QStringLiteral("profileselect")).toInt(-1);
    const QJsonArray profiles = list.value(QStringLiteral("profilelist")).toArray();
    if (selected < 0 || selected >= profiles.size()) return {};
    const QString id = profiles[selected].toObject().value(QStringLiteral("profileUUID")).toVariant().toString();
    return id.isEmpty() ? QString() : QStringLiteral("keyboard/%1.Json").arg(id);
}

// The keyboard's section of a profile file.
QJsonObject KeyboardSection(const RealWindow& window, const QString& file) {
    return window.ReadJson(file).object().value(QStringLiteral("Device")).toArray().at(0).toObject();
}

int StoredReportRate(const RealWindow& window, const QString& file) {
    return KeyboardSection(window, file)
        .value(QStringLiteral("SystemStages"))
        .toObject()
        .value(QStringLiteral("PollingRate"))
        .toInt(-1);
}

// A key's stored assignment (the integer the profile keeps); -1 when absent.
int StoredAssignment(const RealWindow& window, const QString& file, int position) {
    const QJsonArray keys = KeyboardSection(window, file).value(QStringLiteral("KeyList")).toArray();
    if (position < 0 || position >= keys.size()) return -1;
    return keys[position].toObject().value(QStringLiteral("Assignment")).toInt(-1);
}

// Types a value into an edit as a user does and confirms it with Return.
::testing::AssertionResult EnterValue(RealWindow& window, const QString& edit, const QString& value) {
    if (auto clicked = window.Click(edit); !clicked) return clicked;
    if (auto selected = window.PressKeys({QStringLiteral("ctrl+a")}); !selected) return selected;
    if (auto typed = window.Type(value); !typed) return typed;
    return window.PressKeys({QStringLiteral("Return")});
}

// The steady effect in red, chosen in the lighting panel: every key of the
// picture shows it at once, without the pointer passing over the keys. Then
// a new profile takes the next change, and a key's tried function is
// cancelled.
TEST(KeyboardJourney, SteadyRedShowsAtOnceNewTakesTheNextChangeAndCancelRevertsAKey) {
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

    // "New" makes the new profile the one the window works on: a report rate
    // chosen next lands in the new profile's file, not in the old one.
    const QString first = SelectedProfileFile(window);
    ASSERT_FALSE(first.isEmpty());
    if (window.Find(QStringLiteral("device_add_btn")).isEmpty()) {
        ASSERT_TRUE(window.Click(QStringLiteral("profile_fun_spread_btn")));
    }
    ASSERT_TRUE(window.Click(QStringLiteral("device_add_btn")));
    QString added;
    ASSERT_TRUE(RealWindow::Await([&] {
        added = SelectedProfileFile(window);
        return !added.isEmpty() && added != first;
    })) << "New selected no new profile";
    const int firstRate = StoredReportRate(window, first);
    const int rate = (StoredReportRate(window, added) + 1) % 4;
    ASSERT_TRUE(window.Click(QStringLiteral("system_Op_tab")));
    ASSERT_TRUE(window.Click(QStringLiteral("polling_rate_option_%1").arg(rate)));
    EXPECT_TRUE(RealWindow::Await([&] { return StoredReportRate(window, added) == rate; }))
        << "the new profile holds report rate " << StoredReportRate(window, added) << ", not " << rate;
    EXPECT_EQ(StoredReportRate(window, first), firstRate) << "the old profile was changed";

    // A key opened, "Keyboard key" chosen (stored at once, the key off until
    // one is pressed), then Cancel: the profile holds the key's assignment
    // as it was when it was opened.
    ASSERT_TRUE(window.Click(QStringLiteral("key_Op_tab")));
    int position = -1;
    for (const auto& [name, place] : ShownKeys(window)) {
        if (window.AwaitUsable(name, std::chrono::milliseconds(300)).isEmpty()) continue;
        position = name.mid(4).toInt();
        ASSERT_TRUE(window.Click(name));
        break;
    }
    ASSERT_GE(position, 0) << "no key can be chosen on the key tab";
    const int opened = StoredAssignment(window, added, position);
    ASSERT_GE(opened, 0);
    ASSERT_TRUE(window.ChooseComboItem(QStringLiteral("keyset_function_combo"), QStringLiteral("Keyboard key")));
    EXPECT_TRUE(RealWindow::Await([&] { return StoredAssignment(window, added, position) != opened; }))
        << "choosing \"Keyboard key\" stored nothing";
    ASSERT_TRUE(window.Click(QStringLiteral("key_butt_keycancel")));
    EXPECT_TRUE(RealWindow::Await([&] { return StoredAssignment(window, added, position) == opened; }))
        << "after Cancel the profile holds " << StoredAssignment(window, added, position) << ", not " << opened;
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
