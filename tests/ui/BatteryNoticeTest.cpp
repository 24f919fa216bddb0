// The batteries as the user meets them: a desktop notification on a private
// session bus (a notification server of the test's own records the Notify
// calls) when the simulated mouse's battery falls below the threshold, once
// per crossing; the tray's tooltip lines and low-battery badge, in the
// window's language, from any thread.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DBusPrivateBus.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimulateOption.h"
#include "TemporaryFolder.h"
#include "base/DebugOutput.h"
#include "base/UiLoop.h"
#include "dbus/DesktopNotifier.h"
#include "dui/LanguageResources.h"
#include "services/BatteryWatch.h"
#include "services/DeviceScheduler.h"
#include "services/DeviceService.h"
#include "shell/AppIcon.h"
#include "shell/BatteryTray.h"

namespace ivra::shell {
namespace {

using ivra::testing::PrivateBus;

constexpr int kWaitMs = 5000;
const QString kSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");

struct Notification {
    QString appName;
    QString icon;
    QString summary;
    QString body;
};

// org.freedesktop.Notifications as a desktop offers it, recording each call.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    bool Start(QDBusConnection bus) {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public slots:
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/, int /*timeout*/) {
        received.push_back({appName, icon, summary, body});
        return static_cast<uint>(received.size());
    }

public:
    std::vector<Notification> received;
};

class BatteryNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml"));
        ASSERT_TRUE(bus_.Started()) << bus_.Error().toStdString();
        ASSERT_TRUE(server_.Start(bus_.Connect()));
        notifier_ = std::make_unique<dbus::DesktopNotifier>(bus_.Connect());
        tray_ = std::make_unique<BatteryTray>(notifier_.get(), AppIcon(), QStringLiteral("Ivra"));
        watch_ = std::make_unique<BatteryWatch>(root_.Path(), *tray_);

        backend_.SetInstantTimeouts(true);
        std::string error;
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices("mouse", DeviceCatalogue::Shipped(), catalogue_, error)) << error;
        service_ = std::make_unique<DeviceService>(catalogue_, &backend_);
        service_->SetDataRoots(root_.Path(), IVRA_SOURCE_DIR);
        ASSERT_TRUE(service_->BuildDevices(loop_, loop_, watch_.get(), {}, clock_));
        service_->SetLightControlFlags(false);
    }
    void TearDown() override {
        if (service_) service_->CloseDevices();
    }

    void Advance(uint32_t ms) {
        clock_.Advance(ms);
        loop_.Pump();
    }
    void Scan() {
        ASSERT_EQ(service_->ScanOnce(), ScanPassResult::kDone);
        loop_.Pump();
    }
    void PlugAt(uint8_t percent) {
        mouse_->SetPower(percent, 0);
        ASSERT_NE(backend_.Plug(mouse_), sim::kNoSimDevice);
        Scan();
        Advance(entry_delay::kConnectMs);
        Advance(entry_delay::kFirstPowerStatusMs);
    }
    // The battery at the power timer's next reading.
    void Reading(uint8_t percent, uint8_t charge = 0) {
        mouse_->SetPower(percent, charge);
        Advance(entry_delay::kPowerStatusMs);
    }
    bool WaitForNotifications(size_t count) {
        return QTest::qWaitFor([&] { return server_.received.size() >= count; }, kWaitMs);
    }

    PrivateBus bus_;
    NotificationServer server_;
    sim::TemporaryFolder root_{"ivra-battery-notice"};
    std::unique_ptr<dbus::DesktopNotifier> notifier_;
    std::unique_ptr<BatteryTray> tray_;
    std::unique_ptr<BatteryWatch> watch_;
    sim::ManualClock clock_;
    UiLoop loop_{clock_};
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    std::unique_ptr<DeviceService> service_;
    std::shared_ptr<sim::SimMouse> mouse_ = std::make_shared<sim::SimMouse>();
};

TEST_F(BatteryNoticeTest, TheMouseFallingBelowTheThresholdIsNotifiedOncePerCrossing) {
    PlugAt(20);
    for (uint8_t percent : {14, 13, 12}) Reading(percent);
    ASSERT_TRUE(WaitForNotifications(1));
    const Notification& first = server_.received[0];
    EXPECT_EQ(first.appName, QStringLiteral("Ivra Wireless Manager"));
    EXPECT_EQ(first.icon, QLatin1String(kLowBatteryIconName));
    EXPECT_EQ(first.summary, QStringLiteral("Mouse: battery low"));
    EXPECT_EQ(first.body, QStringLiteral("The Mouse's battery is at 14 %. Charge it soon."));

    // Unplugged and plugged in again, still at 12 %: nothing new.
    backend_.Unplug(backend_.IdOf(*mouse_));
    Scan();
    PlugAt(12);
    // Charged above 20 and falling again: the second notice.
    Reading(21, 1);
    Reading(16);
    Reading(13);
    ASSERT_TRUE(WaitForNotifications(2));
    // Calls arrive in the order sent: a notice for the reconnection would
    // have come before this one.
    QTest::qWait(50);
    ASSERT_EQ(server_.received.size(), 2u);
    EXPECT_EQ(server_.received[1].body, QStringLiteral("The Mouse's battery is at 13 %. Charge it soon."));
}

// Without a notification server the call fails: said once in the debug
// lines, and the program runs on.
TEST(DesktopNotifierTest, AMissingServerIsSaidOnce) {
    std::vector<std::string> lines;
    SetDebugSink([&lines](std::string_view line) { lines.emplace_back(line); });
    PrivateBus bus;
    ASSERT_TRUE(bus.Started()) << bus.Error().toStdString();
    dbus::DesktopNotifier notifier(bus.Connect());
    EXPECT_TRUE(notifier.Notify(QStringLiteral("battery-caution"), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(notifier.Notify(QStringLiteral("battery-caution"), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lines.empty(); }, kWaitMs));
    QTest::qWait(100);
    SetDebugSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("org.freedesktop.DBus.Error.ServiceUnknown"), std::string::npos) << lines[0];
}

// The tooltip lists each battery with its state, the icon carries the badge
// while one is low, and both follow the language; reports from a device
// thread are shown on the interface's thread.
TEST(BatteryTrayTest, TooltipLinesAndTheLowBadgeFollowTheLevelsAndTheLanguage) {
    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml"));
    BatteryTray tray(nullptr, AppIcon(), QStringLiteral("Ivra"));
    const auto image = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
    const QImage plain = image(AppIcon());
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("Ivra"));
    EXPECT_EQ(image(tray.Icon()), plain);

    const std::vector<BatteryLevel> levels = {
        {"mouse", "ms_device_name_text", 1, 14, ChargeState::kDischarging, false, true},
        {"HD", "hd_device_name_text", 3, 80, ChargeState::kCharging, true, false},
        {"keyboard", "kb_device_name_text", 0, 100, ChargeState::kFull, true, false},
    };
    std::thread device([&] { tray.OnBatteryLevels(levels, 15); });
    device.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.AnyLow(); }, kWaitMs));
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("Ivra\nMouse: 14 % (low)\nHeadset: 80 %, charging\n"
                                             "Keyboard: 100 %, charged"));
    EXPECT_NE(image(tray.Icon()), plain);
    const dbus::BatteryLevelList entries = tray.DBusLevels();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1], (dbus::BatteryLevelEntry{QStringLiteral("HD"), QStringLiteral("Headset"), 80, 1, false}));

    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_cn.xml"));
    tray.Retranslate();
    EXPECT_EQ(tray.ToolTip().section(QLatin1Char('\n'), 1, 1), QStringLiteral("鼠标：14%（电量低）"));
    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml"));

    // Charging, the mouse is no longer low: the badge goes.
    tray.OnBatteryLevels({{"mouse", "ms_device_name_text", 1, 14, ChargeState::kCharging, true, false}}, 15);
    EXPECT_FALSE(tray.AnyLow());
    EXPECT_EQ(image(tray.Icon()), plain);
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("Ivra\nMouse: 14 %, charging"));
}

}  // namespace
}  // namespace ivra::shell

#include "BatteryNoticeTest.moc"
