// The mouse page in the program's window with the simulated mouse plugged
// in, on the cable or behind its receiver: what the user does on the page
// (DPI stages, report rate, a macro on a button, a recoil bullet) reaches the
// mouse's memory and the profile file, and the battery and the receiver's
// link show.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "drivers/mouse/KestrelMouseDevice.h"
#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimMouseLayout.h"
#include "SimReceiver.h"
#include "SimulateOption.h"
#include "base/JsonHelpers.h"
#include "controls/RegisterControls.h"
#include "discovery/DeviceCatalogue.h"
#include "drivers/MacroImage.h"
#include "drivers/mouse/MouseRecoilImage.h"
#include "models/keys/KeyFunctionOptions.h"
#include "models/profile/MacroList.h"
#include "models/profile/MouseSettings.h"
#include "models/profile/RecoilFiles.h"
#include "dui/DialogBuilder.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "shell/MainWnd.h"

namespace ivra::shell {
namespace {

class MousePageDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", (temp_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (temp_.path() + QStringLiteral("/config")).toUtf8());
        backend_.SetInstantTimeouts(true);
        std::string error;
        ASSERT_TRUE(sim::CatalogueForSimulatedDevices(throughReceiver_ ? "mouse-receiver" : "mouse",
                                                      DeviceCatalogue::Shipped(), catalogue_, error))
            << error;
        controls::RegisterControlClasses();
        window_ = std::make_unique<MainWnd>(backend_, catalogue_);
        QString built;
        ASSERT_TRUE(window_->Create(QStringLiteral(IVRA_SOURCE_DIR "/skin"), QStringLiteral("main.ui"), &built))
            << built.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->isVisible() && window_->Strip() != nullptr; }));
        // A battery at 80 %, charging, for the power panel's first refresh.
        mouse_->SetPower(80, 1);
        if (throughReceiver_) {
            receiver_ = std::make_shared<sim::SimReceiver>(mouse_, sim::kMouseReceiverProductId);
            ASSERT_NE(backend_.Plug(receiver_), sim::kNoSimDevice);
        } else {
            ASSERT_NE(backend_.Plug(mouse_), sim::kNoSimDevice);
        }
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return Panels() != nullptr && Device()->Dpi()->Dpi().range.Known(); }, 10000));
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
    }
    void TearDown() override {
        window_.reset();
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The mouse's selector entry, shown or not.
    DeviceScheduler* Entry() {
        SelectorStrip* strip = window_->Strip();
        for (size_t i = 0; strip != nullptr && i < strip->Size(); ++i) {
            if (strip->At(i).Device().Dpi() != nullptr) return &strip->At(i);
        }
        return nullptr;
    }
    KestrelUSBDevice* Device() {
        DeviceScheduler* entry = Entry();
        return entry != nullptr && entry->Shown() ? &entry->Device() : nullptr;
    }
    panels::PageContext* Panels() {
        KestrelUSBDevice* device = Device();
        return device != nullptr ? window_->PagePanelsOf(*device) : nullptr;
    }
    template <class T = QWidget>
    T* Control(const char* name) {
        return qobject_cast<T*>(
            dui::PaintManager::FindSubControlByName(Panels()->PageWidget(), QString::fromLatin1(name)));
    }
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(QTest::qWaitFor([button] { return button->isVisible(); })) << name << " is not shown";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Types `text` over an edit's content and moves the focus away.
    void TypeAndLeave(const char* name, const QString& text) {
        auto* edit = Control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name;
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->isVisible(); })) << name << " is not shown";
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); })) << name;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        edit->clearFocus();
    }
    // Chooses a combo's item as the user does with the keyboard.
    void Choose(const char* name, int item) {
        auto* combo = Control<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name;
        ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->isVisible(); })) << name << " is not shown";
        ASSERT_LT(item, combo->count()) << name;
        combo->setFocus();
        if (combo->currentIndex() > item || combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentIndex() < item) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), item) << name;
    }
    // The profile file the mouse's driver keeps its settings in.
    std::string MouseProfilePath() {
        auto* mouse = dynamic_cast<KestrelMouseDevice*>(Device());
        return mouse != nullptr ? mouse->GetProfilePath() : std::string();
    }
    // The settings the profile file holds.
    MouseSettings ProfileFileSettings() { return ReadMouseSettings(ReadJson(MouseProfilePath())["Device"][0]); }
    sim::SimFirmwareMemory Memory() const { return mouse_->Firmware().Memory(); }

    QTemporaryDir temp_;
    sim::SimHidBackend backend_;
    DeviceCatalogue catalogue_ = DeviceCatalogue::Shipped();
    std::shared_ptr<sim::SimMouse> mouse_ = std::make_shared<sim::SimMouse>();
    // Set by a derived fixture: the mouse is plugged in behind its receiver.
    bool throughReceiver_ = false;
    std::shared_ptr<sim::SimReceiver> receiver_;
    std::unique_ptr<MainWnd> window_;
};

TEST_F(MousePageDeviceTest, ATypedDpiReachesTheMouseAndTheLastStageStaysOn) {
    Click("cursor_Op_tab");
    auto* edit = Control<QLineEdit>("DPI_edit_1");
    ASSERT_NE(edit, nullptr);
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("130"));
    edit->clearFocus();
    const DpiView dpi = Device()->Dpi()->Dpi();
    EXPECT_EQ(dpi.stages[1].levelX, 2);  // step 50, lowest 100 DPI
    EXPECT_EQ(edit->text(), QStringLiteral("100"));

    for (int s = 0; s < 5; ++s) {
        const std::string name = "DPI_enable_check_" + std::to_string(s);
        auto* check = Control<QAbstractButton>(name.c_str());
        ASSERT_NE(check, nullptr);
        if (check->isChecked() && check->isEnabled()) Click(name.c_str());
    }
    int on = 0;
    for (const DpiStage& stage : Device()->Dpi()->Dpi().stages) on += stage.enabled != 0 ? 1 : 0;
    EXPECT_EQ(on, 1);
    int usable = 0;
    for (int s = 0; s < 5; ++s) {
        usable += Control(("DPI_enable_check_" + std::to_string(s)).c_str())->isEnabled() ? 1 : 0;
    }
    EXPECT_EQ(usable, 4) << "the last stage's check cannot be turned off";
}

// A stage's DPI and the report rate reach the mouse's settings record in
// slot 0 and the profile file.
TEST_F(MousePageDeviceTest, ADpiStageAndTheReportRateReachTheMouseAndTheProfile) {
    using namespace sim::mouse_record;
    Click("cursor_Op_tab");
    constexpr size_t kStage = 2;
    constexpr size_t kLevelX = kFirstStage + kStage * kStageSize + 2;
    ASSERT_NE(Memory().data[kReportRate], 1) << "the rate chosen below must be a change";
    TypeAndLeave("DPI_edit_2", QStringLiteral("2400"));
    Click("polling_rate_option_1");

    ASSERT_TRUE(QTest::qWaitFor([this] {
        const sim::SimFirmwareMemory memory = Memory();
        return memory.data[kLevelX] == 48 && memory.data[kReportRate] == 1;
    })) << "level "
        << int{Memory().data[kLevelX]} << ", rate " << int{Memory().data[kReportRate]};
    EXPECT_EQ(Memory().data[kLevelX + 1], 0);
    EXPECT_EQ(Memory().data[kFirstStage + kStage * kStageSize], 1) << "the stage stays on";
    const MouseSettings saved = ProfileFileSettings();
    ASSERT_GT(saved.stages.size(), kStage);
    EXPECT_EQ(saved.stages[kStage].levelX, 48);
    EXPECT_EQ(saved.pointer.reportRate, 1);
    EXPECT_EQ(Control<QLineEdit>("DPI_edit_2")->text(), QStringLiteral("2400"));
}

// A macro made in the macro editor, chosen for button 4 and saved to the
// device: the mouse's key table holds the macro key at button 4's place and
// its macro memory the image of the macros.
TEST_F(MousePageDeviceTest, AMacroOnButtonFourIsSavedToTheMouse) {
    Click("macro_Op_tab");
    Click("macro_btn_name_add");
    Click("macro_btn_name_add");
    MacroList macros(Device()->Binding().UserDataFolder());
    ASSERT_TRUE(macros.Load());
    ASSERT_EQ(macros.Count(), 2u);
    const std::vector<MacroEvent> events = {{macro_event_type::kKey, 0x04, kActionDown, 30},
                                            {macro_event_type::kKey, 0x04, kActionUp, 40}};
    ASSERT_TRUE(macros.SaveEvents(1, events));

    Click("key_Op_tab");
    Click("key_4");
    auto* functions = Control<QComboBox>("keyset_function_combo");
    ASSERT_NE(functions, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([functions] { return functions->isVisible(); }));
    const int macroItem = functions->findData(static_cast<int>(KeyFunctionId::kMacro));
    ASSERT_GE(macroItem, 0);
    Choose("keyset_function_combo", macroItem);
    Choose("keyset_macro_combo", 1);
    Click("key_butt_prosave");

    const std::vector<uint8_t> buttons = sim::SimMouseButtons();
    const auto place = std::find(buttons.begin(), buttons.end(), 4);
    ASSERT_NE(place, buttons.end());
    const size_t key = static_cast<size_t>(place - buttons.begin());
    const std::vector<uint8_t> image = BuildMacroImage({{}, events});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const sim::SimFirmwareMemory memory = Memory();
        return (memory.keyTable[3 * key] & 0xFE) == 0x70 && memory.keyTable[3 * key + 1] == 1 &&
               std::equal(image.begin(), image.end(), memory.macroMemory.begin());
    })) << "key "
        << int{Memory().keyTable[3 * key]} << " " << int{Memory().keyTable[3 * key + 1]};
    EXPECT_EQ(Memory().macroMemory[0], 0xAA);
    EXPECT_EQ(Memory().macroMemory[1], 0x55);
    EXPECT_EQ(ProfileFileSettings().keys.at(4).current.Bytes().type & 0xFE, 0x70);
}

// A recoil bullet edited on the recoil tab and sent: the mouse's recoil
// memory holds the image of the four guns' files, with the bullet's moves
// and delay in gun 2's block.
TEST_F(MousePageDeviceTest, AnEditedRecoilBulletIsSentToTheMouse) {
    Click("mouse_device_seting_option_1");
    Click("shoot_gun_op_2");
    Click("bullet_op_5");
    TypeAndLeave("bullet_x_eidt", QStringLiteral("3"));
    TypeAndLeave("bullet_y_eidt", QStringLiteral("7"));
    TypeAndLeave("bullet_delay_eidt", QStringLiteral("90"));
    Click("shootdate_save_btn");

    const RecoilFiles files(Device()->Binding().UserDataFolder(), Device()->Binding().DefaultDataFolderFile(""));
    EXPECT_EQ(files.Bullet(2, 5), (RecoilBullet{files.Bullet(2, 5).left, 3, files.Bullet(2, 5).up, 7, 90}));
    RecoilEventArrays guns;
    for (int g = 0; g < kRecoilGuns; ++g) guns[static_cast<size_t>(g)] = ReadJson(files.GunFile(g))["Events"];
    const std::vector<uint8_t> image = BuildMacroImage(RecoilImageEvents(guns));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const sim::SimFirmwareMemory memory = Memory();
        return std::equal(image.begin(), image.end(), memory.block23.begin());
    }));
    // Gun 2's block: event count, 2 reserved bytes, then 4-byte events
    // (delay low byte first, press flag and type, distance).
    const std::array<uint8_t, sim::SimFirmwareMemory::kBlockBufferSize> recoil = Memory().block23;
    const size_t block = recoil[kMacroImageHeaderSize + 4] | (recoil[kMacroImageHeaderSize + 5] << 8);
    const auto event = [&recoil, block](size_t e) {  // event e of bullet 5
        const size_t at = block + 4 + 4 * (6 * 5 + e);
        return std::array<int, 3>{recoil[at] | (recoil[at + 1] << 8), recoil[at + 2] & 0x7F, recoil[at + 3]};
    };
    EXPECT_EQ(event(2)[1], macro_event_type::kHorizontalMove);
    EXPECT_EQ(event(2)[2], 3);
    EXPECT_EQ(event(3)[0], 90);
    EXPECT_EQ(event(3)[1], macro_event_type::kVerticalMove);
    EXPECT_EQ(event(3)[2], 7);
}

// The battery the mouse reports shows on the power panel once it is read.
TEST_F(MousePageDeviceTest, TheBatteryShowsOnThePowerPanel) {
    auto* value = Control<QLabel>("device_power_value");
    auto* gauge = Control<QProgressBar>("device_Power_progress");
    ASSERT_TRUE(value != nullptr && gauge != nullptr);
    ASSERT_TRUE(QTest::qWaitFor([value] { return value->text() == QStringLiteral("80%"); }, 10000))
        << value->text().toStdString();
    EXPECT_EQ(gauge->value(), 20);
    EXPECT_TRUE(gauge->isVisible()) << "charging on the cable shows the gauge";
    EXPECT_FALSE(Control("device_wuxian_logo")->isVisible());
}

class MouseReceiverPageDeviceTest : public MousePageDeviceTest {
protected:
    MouseReceiverPageDeviceTest() { throughReceiver_ = true; }
};

// Behind its receiver the page shows the wireless mark; a lost link hides
// the mouse's entry and a regained one brings it back.
TEST_F(MouseReceiverPageDeviceTest, TheLinkLossHidesTheMouseUntilItIsBack) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return Control("device_wuxian_logo")->isVisible(); }, 10000));
    DeviceScheduler* entry = Entry();
    ASSERT_NE(entry, nullptr);

    receiver_->SetLinked(false);
    ASSERT_TRUE(QTest::qWaitFor([entry] { return !entry->Shown(); }, 10000)) << "the lost link is not shown";
    EXPECT_TRUE(window_->Strip()->NoDeviceNoticeShown());

    receiver_->SetLinked(true);
    ASSERT_TRUE(QTest::qWaitFor([entry] { return entry->Shown(); }, 10000)) << "the mouse did not come back";
    EXPECT_FALSE(window_->Strip()->NoDeviceNoticeShown());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Control("device_wuxian_logo")->isVisible(); }, 10000));
}

}  // namespace
}  // namespace ivra::shell
