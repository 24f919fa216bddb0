// The profile operations in the program's window, checked against what the
// window shows, the files and the keyboard: after each, the combo box, the
// panels, the device and the stored selection name the same profile.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <string>

#include "KeyboardPageHarness.h"
#include "base/JsonHelpers.h"
#include "drivers/keyboard/KeyboardSettingsRecord.h"
#include "profile/DeviceProfileUI.h"

namespace ivra::profile::ui {
namespace {

namespace fs = std::filesystem;

class ProfileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness_.Start());
        profiles_ = harness_.Window().ProfilePanelOf(Keyboard());
        ASSERT_NE(profiles_, nullptr);
        profiles_->SetMessageBox([this](const QString& text, int buttons, int) {
            told_ << text;
            return buttons == 1 ? 1 : 0;  // every confirmation is answered yes
        });
        if (harness_.Control("profile_menu_layout")->isHidden()) harness_.Click("profile_fun_spread_btn");
    }

    KestrelKeyboardDevice& Keyboard() { return *harness_.Device(); }
    QComboBox* Combo() { return harness_.Control<QComboBox>("device_profile_combo"); }
    int StoredReportRate(const fs::path& file) {
        return ReadJson(file)["Device"][0]["SystemStages"]["PollingRate"].asInt();
    }
    int ShownReportRate() {
        for (int option = 0; option < 4; ++option) {
            const std::string name = "polling_rate_option_" + std::to_string(option);
            if (harness_.Control<QAbstractButton>(name.c_str())->isChecked()) return option;
        }
        return -1;
    }
    int KeyboardReportRate() {
        const sim::SimFirmwareMemory memory = harness_.Keyboard().Firmware().Memory();
        return memory.SettingsRecord(memory.ActiveSlot())[settings::kPollingRate];
    }
    // The combo box, the name edit, the list file's selection and the
    // device's profile are one and the same.
    void ExpectInStep(const char* after) {
        const ProfileStore& store = profiles_->Store();
        ProfileStore reread({store.ListFile().parent_path(), {}, 1});
        ASSERT_TRUE(reread.LoadProfileList()) << after;
        EXPECT_EQ(Combo()->currentIndex(), store.CurrentIndex()) << after;
        EXPECT_EQ(reread.CurrentIndex(), store.CurrentIndex()) << after;
        EXPECT_EQ(reread.CurrentProfileId(), store.CurrentProfileId()) << after;
        EXPECT_EQ(harness_.Control<QLineEdit>("device_profile_name_edit")->text(), Combo()->currentText()) << after;
        EXPECT_EQ(Keyboard().Binding().CurrentProfileId(), store.CurrentProfileId()) << after;
        EXPECT_EQ(fs::path(Keyboard().GetProfilePath()), store.CurrentProfileFile()) << after;
    }

    testing::KeyboardPageHarness harness_;
    DeviceProfileUI* profiles_ = nullptr;
    QStringList told_;
};

// "New" selects the new profile in the window as in the list file: the next
// change lands in the new profile's file and reaches the keyboard.
TEST_F(ProfileWindowTest, NewIsTheProfileTheNextChangeLandsIn) {
    const fs::path first = profiles_->Store().CurrentProfileFile();
    const int firstRate = StoredReportRate(first);
    harness_.Click("device_add_btn");
    ExpectInStep("new");
    const fs::path added = profiles_->Store().CurrentProfileFile();
    ASSERT_NE(added, first);

    const int rate = (StoredReportRate(added) + 1) % 4;
    harness_.OpenTab("system_Op_tab");
    harness_.Click(("polling_rate_option_" + std::to_string(rate)).c_str());
    EXPECT_EQ(StoredReportRate(added), rate);
    EXPECT_EQ(StoredReportRate(first), firstRate);
    QTRY_COMPARE(KeyboardReportRate(), rate);
    EXPECT_TRUE(told_.isEmpty()) << told_.join(", ").toStdString();
}

// Deleting the selected profile shows its neighbour on every tab and sends
// it to the keyboard.
TEST_F(ProfileWindowTest, DeleteShowsTheNowSelectedProfileEverywhere) {
    const int firstRate = StoredReportRate(profiles_->Store().CurrentProfileFile());
    harness_.Click("device_add_btn");
    harness_.OpenTab("system_Op_tab");
    const int rate = (firstRate + 1) % 4;
    harness_.Click(("polling_rate_option_" + std::to_string(rate)).c_str());
    ASSERT_EQ(ShownReportRate(), rate);

    harness_.Click("device_sub_btn");
    ExpectInStep("delete");
    EXPECT_EQ(Combo()->count(), 1);
    QTRY_COMPARE(ShownReportRate(), firstRate);
    QTRY_COMPARE(KeyboardReportRate(), firstRate);
    EXPECT_EQ(told_, QStringList{QStringLiteral("message_text_4")});
}

// Every operation of the panel, one after the other, leaves the window in
// step with the files.
TEST_F(ProfileWindowTest, EveryOperationLeavesWindowFilesAndKeyboardInStep) {
    const fs::path exported = fs::path(harness_.DataRoot()).parent_path() / "exported.json";
    profiles_->SetSaveFileDialog([&] { return QString::fromStdString(exported.string()); });
    profiles_->SetOpenFileDialog([&] { return QString::fromStdString(exported.string()); });
    harness_.Click("device_add_btn");
    ExpectInStep("new");
    harness_.Click("device_copy_btn");
    ExpectInStep("copy");
    harness_.Click("device_export_btn");
    harness_.Click("device_import_btn");
    ExpectInStep("import");
    EXPECT_EQ(Combo()->count(), 4);

    Combo()->setFocus();
    QTest::keyClick(Combo(), Qt::Key_Home);
    QTRY_VERIFY(!profiles_->ApplyPending());
    ExpectInStep("select");
    EXPECT_EQ(Combo()->currentIndex(), 0);

    harness_.Control<QLineEdit>("device_profile_name_edit")->setText(QStringLiteral("Work"));
    harness_.Click("device_profile_edit_save_btn");
    ExpectInStep("rename");
    EXPECT_EQ(Combo()->currentText(), "Work");
    harness_.Click("device_reset_btn");
    ExpectInStep("reset");
    harness_.Click("device_sub_btn");
    ExpectInStep("delete");
    EXPECT_EQ(Combo()->count(), 3);
    EXPECT_EQ(told_, (QStringList{QStringLiteral("message_text_22"), QStringLiteral("message_text_4")}));
}

}  // namespace
}  // namespace ivra::profile::ui
