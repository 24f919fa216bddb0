#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <mutex>

#include "base/DebugOutput.h"
#include "controls/RegisterControls.h"
#include "controls/UpdateInfoListItemUI.h"
#include "dui/LanguageResources.h"
#include "models/power/BatteryThresholdFile.h"
#include "shell/AutostartEntry.h"
#include "shell/SetWnd.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {
namespace {

const QString kSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");

// Answers by the product name in the request body; an item it has no answer
// for fails as an unreachable server would. With `hang` it never answers
// and only returns when the check is aborted.
class FakeHttp : public update::IHttpClient {
public:
    // The test thread reads bodies under the same mutex while a check may still be sending, so
    // each request body is recorded under the lock.
    update::HttpResult Send(const update::HttpRequest& request, const update::HttpLimits&,
                            const std::atomic<bool>& abort) override {
        {
            const std::lock_guard lock(mutex);
            bodies.push_back(request.body);
        }
        if (hang) {
            // Blocks until the abort flag is notified with a value other than false; the hang test
            // relies on closing the window to get here.
            abort.wait(false);
            return {false, 0, {}, false, "aborted"};
        }
        // The first product name found in the body picks the reply; the map iterates in key order,
        // so "K70_KB" is tried before "M40".
        for (const auto& [product, reply] : replies) {
            if (request.body.find(product) != std::string::npos) return {true, 200, reply, false, {}};
        }
        // An item with no reply gets a failure, which the window shows as nothing being known
        // about it.
        return {false, 0, {}, false, "unreachable"};
    }
    std::map<std::string, std::string> replies;
    std::atomic<bool> hang{false};
    std::mutex mutex;
    std::vector<std::string> bodies;
};

class SetWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", temp_.filePath(QStringLiteral("config")).toUtf8());
        controls::RegisterControlClasses();
        dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
        // The second row's version 0x0105 is listed as "V0105", and a reply version of "0106" is
        // taken as newer.
        rows_ = {{0, 1, 100, "NORVO", "ALL", "M40", "Ivra Wireless Manager", "Beta 1.0"},
                 {2, 2, 0x0105, "NORVO", "K70", "K70_KB", "K70 keyboard", "1.05"}};
        // Returns a copy of rows_ at the time of the call, so a test can change rows_ between two
        // Opens.
        services_.updateRows = [this] { return rows_; };
        services_.http = &http_;
        // A non-empty base URL makes the check send requests; the tests that clear it expect no
        // request at all.
        services_.updateBaseUrl = "https://updates.example.com/";
        services_.languageConfig = QStringLiteral(IVRA_SOURCE_DIR "/DefaultData/Language.config");
        services_.updateTimeFile = temp_.filePath(QStringLiteral("data/updatetime.config"));
        // Records the question and answers with answer_, which a test sets before clicking.
        services_.confirm = [this](const QString& text) {
            confirmed_ << text;
            return answer_;
        };
        services_.tell = [this](const QString& text) { told_ << text; };
        services_.openUrl = [this](const QUrl& url) {
            opened_ << url;
            return true;
        };
        // This path is what the desktop entry's Exec line must carry.
        services_.autostartProgram = QStringLiteral("/opt/ivra/bin/ivra-wireless-manager");
    }
    void TearDown() override {
        // The window is destroyed before XDG_CONFIG_HOME is restored, so it never sees the user's
        // real configuration.
        window_.reset();
        if (oldConfig_.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        }
    }

    // Builds and shows the window and waits until its check ended.
    ::testing::AssertionResult Open(bool waitForCheck = true) {
        window_ = std::make_unique<SetWnd>(services_);
        // The spy exists before Create and show, so a check that ends at once is still caught.
        QSignalSpy finished(window_.get(), &SetWnd::CheckFinished);
        QString error;
        if (!window_->Create(kSkin, QStringLiteral("setwnd.ui"), &error)) {
            return ::testing::AssertionFailure() << error.toStdString();
        }
        window_->show();
        // The hang test passes false, since its check never finishes on its own.
        if (waitForCheck && !finished.wait(5000)) return ::testing::AssertionFailure() << "the check did not end";
        return ::testing::AssertionSuccess();
    }
    template <class T = QWidget>
    T* Control(const char* name) {
        return window_->GetPaintManager().Find<T>(QString::fromLatin1(name));
    }
    QString StatusText() { return Control<QLabel>("Update_Status_text")->text(); }
    static QString Text(const char* key) { return dui::LanguageResources::Instance().Text(QString::fromLatin1(key)); }

    QTemporaryDir temp_;
    QByteArray oldConfig_;
    FakeHttp http_;
    std::vector<UpdateItemRow> rows_;
    SetWndServices services_;
    std::unique_ptr<SetWnd> window_;
    QStringList confirmed_;
    QStringList told_;
    QList<QUrl> opened_;
    bool answer_ = true;
};

TEST_F(SetWndTest, AnOfferedUpdateIsTickedAndConfirmingOpensItsPageAndHoldsTheWindow) {
    http_.replies["K70_KB"] = R"({"name":"K70","version":"0106","path":"https://example.com/k70.zip"})";
    http_.replies["M40"] = R"({"name":"AP","version":"100","version_name":"Beta 1.0"})";
    ASSERT_TRUE(Open());
    // 630 by 500 is the size at 96 DPI; the DPI test scales it.
    EXPECT_EQ(window_->size(), QSize(630, 500));
    const auto list = window_->ListRows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Status(), 7);
    EXPECT_FALSE(list[0]->Check()->isEnabled());
    EXPECT_EQ(list[1]->Status(), 1);
    EXPECT_TRUE(list[1]->Ticked());
    // The offered version is shown with a leading V, as the installed one is.
    EXPECT_EQ(list[1]->findChild<QLabel*>(QStringLiteral("updateRev"))->text(), QStringLiteral("V0106"));
    EXPECT_EQ(window_->GetCheckState(), CheckState::kUpdatesFound);
    EXPECT_EQ(StatusText(), Text("HaveUpdateInfoText"));
    auto* update = Control<QAbstractButton>("update_fw_and_ap");
    EXPECT_TRUE(update->isVisible() && update->isEnabled());
    // Unticking the only offered row withdraws the button; ticking brings it back.
    list[1]->Check()->click();
    EXPECT_FALSE(update->isVisible());
    list[1]->Check()->click();
    ASSERT_TRUE(update->isVisible());
    {
        // The check stores today's date with unpadded month and day, for example "2020-1-2", as
        // the up-to-date test stores it.
        QFile file(services_.updateTimeFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QDate today = QDate::currentDate();
        EXPECT_TRUE(file.readAll().contains(
            QStringLiteral("\"%1-%2-%3\"").arg(today.year()).arg(today.month()).arg(today.day()).toUtf8()));
    }

    // Choosing update switches to the confirmation page; OK then asks with a text holding the
    // download path and opens it once.
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(Control<QStackedWidget>("get_update_tab_layout")->currentIndex(), 1);
    QTest::mouseClick(Control<QAbstractButton>("update_OK_btn"), Qt::LeftButton);
    ASSERT_EQ(confirmed_.size(), 1);
    EXPECT_TRUE(confirmed_[0].contains(QStringLiteral("https://example.com/k70.zip")));
    EXPECT_EQ(opened_, QList<QUrl>{QUrl(QStringLiteral("https://example.com/k70.zip"))});
    EXPECT_EQ(list[1]->Status(), 3);
    EXPECT_FALSE(update->isEnabled());
    EXPECT_EQ(Control<QStackedWidget>("get_update_tab_layout")->currentIndex(), 0);

    // Waiting for its download, the row holds the window against its own
    // close button; the main window still closes it.
    QTest::mouseClick(Control<QAbstractButton>("closebtn"), Qt::LeftButton);
    // Only the close button is held off while the row waits; ForceClose still hides the window.
    EXPECT_TRUE(window_->isVisible());
    window_->ForceClose();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(SetWndTest, OnlySecureDownloadPagesTheUserAcceptedAreOpened) {
    struct Case {
        const char* path;
        bool userAccepts;
        bool asked;
    };
    // Only an https path with a host reaches the question; each other path is told about once and
    // never opened, and a declined question opens nothing either.
    const Case cases[] = {
        {"http://example.com/k70.zip", true, false},  {"file:///usr/bin/xterm", true, false},
        {"javascript:alert(1)", true, false},         {"https://", true, false},
        {"https://example.com/k70.zip", false, true},
    };
    for (const Case& c : cases) {
        confirmed_.clear();
        told_.clear();
        opened_.clear();
        answer_ = c.userAccepts;
        // The reply's path is spliced into the JSON verbatim, one case at a time.
        http_.replies["K70_KB"] = std::string(R"({"name":"K70","version":"0106","path":")") + c.path + "\"}";
        // Each pass builds a fresh window, dropping the previous one.
        ASSERT_TRUE(Open()) << c.path;
        const auto list = window_->ListRows();
        ASSERT_EQ(list[1]->Status(), 1) << c.path;
        QTest::mouseClick(Control<QAbstractButton>("update_fw_and_ap"), Qt::LeftButton);
        QTest::mouseClick(Control<QAbstractButton>("update_OK_btn"), Qt::LeftButton);
        EXPECT_TRUE(opened_.isEmpty()) << c.path;
        EXPECT_EQ(confirmed_.size(), c.asked ? 1 : 0) << c.path;
        EXPECT_EQ(told_.size(), c.asked ? 0 : 1) << c.path;
        // Not opened: no download to wait for, and the window closes.
        EXPECT_EQ(list[1]->Status(), 1) << c.path;
        EXPECT_FALSE(list[1]->Check()->isEnabled()) << c.path;
        QTest::mouseClick(Control<QAbstractButton>("closebtn"), Qt::LeftButton);
        EXPECT_FALSE(window_->isVisible()) << c.path;
    }
}

TEST_F(SetWndTest, TheStatusAreaTellsWhatTheCheckFound) {
    // The worked example: nothing answers, so nothing is known.
    ASSERT_TRUE(Open());
    auto list = window_->ListRows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Check()->text(), QStringLiteral("Ivra Wireless Manager"));
    EXPECT_EQ(list[0]->findChild<QLabel*>(QStringLiteral("OldRev"))->text(), QStringLiteral("Beta 1.0"));
    EXPECT_EQ(list[1]->findChild<QLabel*>(QStringLiteral("OldRev"))->text(), QStringLiteral("V0105"));
    EXPECT_EQ(list[1]->findChild<QLabel*>(QStringLiteral("update_status_text"))->text(), Text("UpdateOkText"));
    EXPECT_EQ(StatusText(), Text("NoUpdateInfoText"));
    EXPECT_FALSE(Control("update_status_ring")->isVisible());
    EXPECT_TRUE(Control("update_status_image")->isVisible());
    // One request per row.
    EXPECT_EQ(http_.bodies.size(), 2u);

    rows_.clear();
    // With no rows the list stays empty and the status is the same.
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window_->ListRows().empty());
    EXPECT_EQ(StatusText(), Text("NoUpdateInfoText"));

    // Without an update service nothing is asked, and the window says so.
    rows_ = {{2, 2, 0x0105, "NORVO", "K70", "K70_KB", "K70 keyboard", "1.05"}};
    http_.bodies.clear();
    services_.updateBaseUrl.clear();
    ASSERT_TRUE(Open());
    // Without a base URL no request is made, yet the row is still listed.
    EXPECT_TRUE(http_.bodies.empty());
    EXPECT_EQ(window_->ListRows().size(), 1u);
    EXPECT_EQ(StatusText(), Text("UpdateNoServiceText"));
}

TEST_F(SetWndTest, UpToDateShowsThePreviousCheckDateInTheCurrentLanguage) {
    QDir().mkpath(temp_.filePath(QStringLiteral("data")));
    QFile stored(services_.updateTimeFile);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // A previous check date stored in the window's own format.
    stored.write(R"({"updatelasttime": {"value": "2020-1-2"}})");
    stored.close();
    http_.replies["K70_KB"] = R"({"name":"K70","version":"0105"})";
    http_.replies["M40"] = R"({"name":"AP","version":"100"})";
    ASSERT_TRUE(Open());
    EXPECT_EQ(window_->GetCheckState(), CheckState::kUpToDate);
    // The status text is followed by the stored date, not by today's.
    EXPECT_EQ(StatusText(), Text("UpdateIsLastText") + "2020-1-2");
    dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_cn.xml");
    // After the language resources change, the message makes the window redo its texts in the new
    // language.
    window_->SendMessage(message::kLanguageChanged, 0, 0);
    EXPECT_EQ(StatusText(), Text("UpdateIsLastText") + "2020-1-2");
    // Proves the key resolves in the loaded language instead of coming back as the bare key.
    EXPECT_NE(Text("UpdateIsLastText"), QStringLiteral("UpdateIsLastText"));
    EXPECT_EQ(window_->ListRows()[0]->findChild<QLabel*>(QStringLiteral("update_status_text"))->text(),
              Text("UpdateOkText"));
    // The language resources are one shared instance, so English is restored for the tests that
    // follow.
    dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml");
}

TEST_F(SetWndTest, ClosingDuringACheckThatNeverAnswersReturnsAtOnce) {
    http_.hang = true;
    ASSERT_TRUE(Open(false));
    // Waits until the request has been sent, so the close below happens during the check.
    ASSERT_TRUE(QTest::qWaitFor([this] {
        const std::lock_guard lock(http_.mutex);
        return !http_.bodies.empty();
    }));
    EXPECT_EQ(window_->GetCheckState(), CheckState::kChecking);
    EXPECT_TRUE(Control("update_status_ring")->isVisible());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(Control<QAbstractButton>("closebtn"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    // Closing must abort the hanging request instead of waiting for it.
    EXPECT_LT(timer.elapsed(), 1000);
    window_.reset();  // nothing of the check is left to report to a window that is gone
    // Runs pending events once after the window is gone.
    QTest::qWait(0);
}

TEST_F(SetWndTest, AnUnsupportedDpiFallsBackTo96WithADebugLine) {
    std::vector<std::string> lines;
    // Captures debug lines into a local vector, which is why the sink is cleared before the test
    // ends.
    SetDebugSink([&lines](std::string_view line) { lines.emplace_back(line); });
    services_.updateBaseUrl.clear();
    ASSERT_TRUE(Open());
    window_->SetDpi(144);
    EXPECT_EQ(window_->Dpi(), 144);
    // 144 is one and a half times 96: 630 by 500 becomes 945 by 750.
    EXPECT_EQ(window_->size(), QSize(945, 750));
    window_->SetDpi(100);
    // 100 is not accepted, so the window falls back to 96 and its base size, and writes one debug
    // line.
    EXPECT_EQ(window_->Dpi(), 96);
    EXPECT_EQ(window_->size(), QSize(630, 500));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SET_WND DPI SET ERROR"), 1);
    window_->SetDpi(96);
    // A supported value writes no further line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SET_WND DPI SET ERROR"), 1);
    SetDebugSink({});
}

TEST_F(SetWndTest, TheAutostartSwitchWritesAndRemovesTheDesktopEntry) {
    services_.updateBaseUrl.clear();
    const QString entry = temp_.filePath(QStringLiteral("config/autostart/ivra-wireless-manager.desktop"));
    // The entry lies under the temporary XDG_CONFIG_HOME that SetUp set.
    ASSERT_EQ(AutostartEntry::EntryPath(), entry);
    ASSERT_TRUE(Open());
    auto* toggle = Control<QAbstractButton>("autostart_btn");
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Exec=\"/opt/ivra/bin/ivra-wireless-manager\" --tray\n")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // Opened again, the switch shows the entry's presence.
    ASSERT_TRUE(Open());
    toggle = Control<QAbstractButton>("autostart_btn");
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Switching off deletes the entry file.
    EXPECT_FALSE(QFile::exists(entry));

    // A program path with characters the entry format escapes.
    EXPECT_TRUE(AutostartEntry(QStringLiteral("/a b/\"q\"$x%"))
                    .EntryText()
                    .contains(QStringLiteral("Exec=\"/a b/\\\\\"q\\\\\"\\\\$x%%\" --tray\n")));
}

// The threshold row shows the stored value, stores what the user steps or
// types to, says "Never" at 0, and on a failed store tells why and shows
// what is stored.
TEST_F(SetWndTest, TheBatteryThresholdRowStoresTheValueAndTellsAFailure) {
    services_.updateBaseUrl.clear();
    const std::filesystem::path root = temp_.filePath(QStringLiteral("data")).toStdString();
    // Stored before Open, so the row starts at 20.
    ASSERT_TRUE(power::WriteThreshold(root, 20).ok);
    services_.batteryDataRoot = root;
    int changes = 0;
    services_.batteryThresholdChanged = [&changes] { ++changes; };
    ASSERT_TRUE(Open());
    auto* spin = Control<QSpinBox>("battery_threshold_spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 20);
    EXPECT_EQ(spin->maximum(), 50);

    spin->setFocus();
    // A step stores at once: 20 becomes 21.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(power::ReadThreshold(root).threshold, 21);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("35"));
    EXPECT_EQ(power::ReadThreshold(root).threshold, 21) << "typing alone stores nothing";
    QTest::keyClick(spin, Qt::Key_Return);
    // Return commits the typed 35.
    EXPECT_EQ(power::ReadThreshold(root).threshold, 35);
    spin->setValue(0);
    EXPECT_EQ(spin->text(), Text("set_battery_threshold_off_text"));
    EXPECT_EQ(power::ReadThreshold(root).threshold, 0);
    // Three stores so far: the step, the Return and the zero.
    EXPECT_EQ(changes, 3);

    // A folder where the file belongs: the value cannot be stored.
    std::filesystem::remove(root / power::kThresholdFileName);
    // A directory under the file's name makes the write fail.
    std::filesystem::create_directory(root / power::kThresholdFileName);
    spin->setValue(10);
    ASSERT_EQ(told_.size(), 1);
    // Only the text before the first % is compared, since the rest of the message is filled in.
    EXPECT_TRUE(told_[0].startsWith(Text("set_battery_threshold_failed_text").section(QLatin1Char('%'), 0, 0)))
        << told_[0].toStdString();
    EXPECT_EQ(spin->value(), 15) << "the default that applies is shown again";
    // A failed store does not call batteryThresholdChanged.
    EXPECT_EQ(changes, 3);
}

TEST_F(SetWndTest, WithoutADataRootTheThresholdRowIsHidden) {
    services_.updateBaseUrl.clear();
    // No batteryDataRoot is set, so the threshold row is hidden.
    ASSERT_TRUE(Open());
    auto* spin = Control<QSpinBox>("battery_threshold_spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_FALSE(spin->isVisible());
}

}  // namespace
}  // namespace ivra::shell
