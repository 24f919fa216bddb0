/*
 * Drives the keyboard page's key-set panel as a user would, through a harness that runs the window
 * against a simulated keyboard, a scripted input source for key capture and a message service that
 * records each message key. The fixture starts the harness, activates the window so that
 * focus-driven capture works, opens the key tab and picks one usable key position for every test.
 * Each change is then checked in three places: the device object's current key list, the profile
 * file on disk, and the simulated firmware's key table. Choices are made through the combos, edits
 * and buttons by name, so a test follows the path a click or keystroke takes through the panel.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KeyboardPageHarness.h"
#include "ScriptedInputSource.h"
#include "base/JsonHelpers.h"
#include "dui/LanguageResources.h"
#include "models/keys/KeyFunctionOptions.h"
#include "models/profile/MacroList.h"
#include "panels/keyset/KeySetPanel.h"

namespace ivra::panels {
namespace {

// Command number that the simulated keyboard's fault log counts with Seen() and that a fault can
// target. Its count rising proves a key table write was sent, and a fault on it makes that write
// fail.
constexpr uint8_t kKeyTableWriteCommand = 9;

// Renders an assignment as the hex text the expectations compare, such as "20 01 06".
std::string Hex(Assignment a) {
    return FormatAssignment(a);
}

// Fixture shared by every test here. SetUp wires the services before Start, so the panel sees the
// scripted source and the recording message callback from its first use.
class KeySetPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the scripted source is offered, so focusing the key edit starts capture on it. The
        // no-display test replaces this list with its own.
        harness_.Services().inputSources = [this] { return std::vector<IInputSource*>{&script_}; };
        // Records the message key, with the number appended when it is not negative. For example
        // ("message_text_7", _, -1) is stored as "message_text_7", and a number of 3 adds " 3".
        harness_.Services().message = [this](const QString& key, int, int number) {
            messages_.push_back(key.toStdString() + (number >= 0 ? " " + std::to_string(number) : ""));
            return 1;
        };
        ASSERT_TRUE(harness_.Start());
        // Focus only counts inside the active window, and capture follows the key edit's focus.
        // Without this, FocusKeyEdit's hasFocus check would fail.
        harness_.Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&harness_.Window()));
        harness_.OpenTab("key_Op_tab");
        panel_ = harness_.Panels()->KeySet();
        ASSERT_NE(panel_, nullptr);
        // Chosen once, and every test then works on this position.
        position_ = FirstMappedKey();
        ASSERT_GE(position_, 0);
    }

    // Dereferences the harness's device without a check, so it is only meant for use after Start
    // succeeded.
    KestrelKeyboardDevice& Keyboard() { return *harness_.Device(); }

    // A key of the page that the keyboard has a key number for and that can
    // be chosen on the key tab.
    int FirstMappedKey() {
        // Takes positions in page order. Positions without a device key are skipped because their
        // key table entry cannot be read, and hidden or disabled buttons are skipped because a
        // click would not open them. Returns -1 when none qualifies, which SetUp asserts against.
        const KeyPositionMaps maps = Keyboard().Maps();
        for (size_t p = 0; p < maps.deviceKey.size(); ++p) {
            if (maps.deviceKey[p] == kNoDeviceKey) continue;
            const std::string name = "key_" + std::to_string(p);
            auto* button = harness_.Control<QAbstractButton>(name.c_str());
            if (button != nullptr && button->isVisible() && button->isEnabled()) return static_cast<int>(p);
        }
        return -1;
    }

    void OpenKey(int position) {
        // Each position has a button named after it, e.g. position 5 is "key_5".
        const std::string name = "key_" + std::to_string(position);
        harness_.Click(name.c_str());
    }

    // Chooses the item of a combo as the user does with the keyboard.
    void Choose(const char* comboName, int item) {
        auto* combo = harness_.Control<QComboBox>(comboName);
        ASSERT_NE(combo, nullptr) << comboName;
        ASSERT_TRUE(combo->isVisible()) << comboName << " is not shown";
        ASSERT_LT(item, combo->count()) << comboName;
        combo->setFocus();
        // Index moves are relative, so the combo first goes to the top when the target lies above,
        // or when nothing is chosen (-1). Example: current 4, item 2 gives Home to 0, then Down
        // twice. Each Down is a separate user change the panel reacts to.
        if (combo->currentIndex() > item || combo->currentIndex() < 0) QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentIndex() < item) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), item) << comboName;
    }
    void ChooseFunction(KeyFunctionId id) {
        auto* combo = harness_.Control<QComboBox>("keyset_function_combo");
        ASSERT_NE(combo, nullptr);
        // Looks the item up by its data rather than by index, because ids and item positions
        // differ once an id is missing. With the ids offered below (0,1,2,3,5,...), id 5 is item
        // 4.
        const int item = combo->findData(static_cast<int>(id));
        ASSERT_GE(item, 0) << "function " << static_cast<int>(id) << " is not offered";
        Choose("keyset_function_combo", item);
    }
    void TypeInto(const char* editName, const char* text) {
        auto* edit = harness_.Control<QLineEdit>(editName);
        ASSERT_NE(edit, nullptr) << editName;
        ASSERT_TRUE(edit->isVisible()) << editName << " is not shown";
        // The click also moves the focus off the key edit, which ends any running capture.
        // selectAll makes the typed text replace the old value.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Gives the key edit the focus with a click, so that keys are captured.
    void FocusKeyEdit() {
        auto* edit = harness_.Control<QLineEdit>("keyset_keyboard_text_edit");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        // The click is what starts capture. The hasFocus assertion fails if the window is not
        // active.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
    }

    // The keyboard's own key table entry for the page's key `position`.
    std::string DeviceAssignment(int position) {
        // Maps the page position to the keyboard's key number. The key table holds three bytes per
        // key number, so key 10 reads bytes 30, 31 and 32.
        const size_t key = Keyboard().Maps().deviceKey[static_cast<size_t>(position)];
        const auto memory = harness_.Keyboard().Firmware().Memory();
        return Hex({memory.keyTable[3 * key], memory.keyTable[3 * key + 1], memory.keyTable[3 * key + 2]});
    }
    // The "Assignment" of key `position` in the profile file.
    std::string ProfileAssignment(int position) {
        // Reads the file anew on each call, so it shows what was written and not an in-memory
        // copy. The first device whose KeyList is an array long enough is used.
        const Json::Value profile = ReadJson(Keyboard().GetProfilePath());
        for (const Json::Value& device : profile["Device"]) {
            const Json::Value& keys = device["KeyList"];
            if (keys.isArray() && static_cast<Json::ArrayIndex>(position) < keys.size()) {
                return Hex(IntToAssignment(keys[static_cast<Json::ArrayIndex>(position)]["Assignment"].asInt()));
            }
        }
        // Returned instead of throwing so that a failed comparison shows the reason.
        return "no key list";
    }
    std::string CurrentAssignment(int position) {
        // The assignment currently held by the device object for this position.
        return Hex(Keyboard().KeyList()[static_cast<size_t>(position)].current.Bytes());
    }
    std::string DefaultAssignment(int position) {
        // The position's default assignment, which Default and Cancel compare against.
        return Hex(Keyboard().KeyList()[static_cast<size_t>(position)].defaults.Bytes());
    }
    bool SaveButtonsEnabled() {
        // Needs all three save buttons enabled, and SaveButtonsDisabled needs all three disabled.
        // A mixed state therefore fails both, where a single negation would let it pass one of
        // them.
        return harness_.Control<QAbstractButton>("key_butt_keysave")->isEnabled() &&
               harness_.Control<QAbstractButton>("key_butt_keycancel")->isEnabled() &&
               harness_.Control<QAbstractButton>("key_butt_prosave")->isEnabled();
    }
    bool SaveButtonsDisabled() {
        return !harness_.Control<QAbstractButton>("key_butt_keysave")->isEnabled() &&
               !harness_.Control<QAbstractButton>("key_butt_keycancel")->isEnabled() &&
               !harness_.Control<QAbstractButton>("key_butt_prosave")->isEnabled();
    }
    // The key edit shows the captured key as its language text, not the raw code.
    QString KeyEditText() { return harness_.Control<QLineEdit>("keyset_keyboard_text_edit")->text(); }

    // The source outlives the window that borrows it, as the window's own do.
    sim::ScriptedInputSource script_;
    testing::KeyboardPageHarness harness_;
    // Message keys in the order they were raised, with numbers as formatted in SetUp.
    std::vector<std::string> messages_;
    // Owned by the window, and valid only while harness_ runs.
    KeySetPanel* panel_ = nullptr;
    int position_ = -1;
};

// The whole journey: a key gets Ctrl+C by capture, and "Save to device"
// puts it into the keyboard's key table and the profile file.
TEST_F(KeySetPanelTest, AKeyGetsCtrlCByCaptureAndIsSavedToTheDevice) {
    // The key panel stays hidden until a key position is clicked.
    ASSERT_FALSE(harness_.Control("keyset_layout")->isVisible()) << "no key is chosen yet";
    OpenKey(position_);
    ASSERT_TRUE(harness_.Control("keyset_layout")->isVisible());
    ChooseFunction(KeyFunctionId::kKeyboardKey);
    // Page 6 of the function stack holds the keyboard-key controls.
    EXPECT_EQ(harness_.Control<QStackedWidget>("function_switch_tablayout")->currentIndex(), 6);
    // Ctrl is ticked before capture starts, and the captured key must keep it.
    harness_.Click("key_ComBox_check_1");
    FocusKeyEdit();
    ASSERT_TRUE(script_.Running()) << "the key edit's focus starts the capture";
    // The label names which source is capturing.
    EXPECT_TRUE(harness_.Control<QLabel>("keyset_capture_source_text")->text().contains(QLatin1String("script")));

    ASSERT_TRUE(script_.Press(KEY_C));
    ASSERT_TRUE(script_.Release(KEY_C));
    EXPECT_EQ(KeyEditText(), dui::LanguageResources::Instance().Text(QStringLiteral("keyboard_key_C")));
    EXPECT_TRUE(harness_.Control<QAbstractButton>("key_ComBox_check_1")->isChecked());
    // The capture is stored at once, before any save, and the change is left pending.
    EXPECT_EQ(CurrentAssignment(position_), "20 01 06");
    EXPECT_TRUE(SaveButtonsEnabled());

    // Another change is written to the keyboard only by "Save to device".
    harness_.Keyboard().Firmware().ModifyMemory([](sim::SimFirmwareMemory& memory) { memory.keyTable.fill(0); });
    const uint32_t writesBefore = harness_.Keyboard().Faults().Seen(kKeyTableWriteCommand);
    // The click takes the focus from the key edit, so capture stops as well.
    harness_.Click("key_butt_prosave");
    EXPECT_FALSE(script_.Running()) << "leaving the key edit ends the capture";
    EXPECT_GT(harness_.Keyboard().Faults().Seen(kKeyTableWriteCommand), writesBefore);
    EXPECT_EQ(DeviceAssignment(position_), "20 01 06");
    EXPECT_EQ(ProfileAssignment(position_), "20 01 06");
    EXPECT_TRUE(SaveButtonsDisabled());
    // The streamed message is only evaluated when the expectation fails, so front() is reached
    // only when messages exist.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Pressing the combination as the user does: releasing Ctrl after C keeps
// Ctrl+C; a right-hand modifier shows as the left-hand option.
TEST_F(KeySetPanelTest, PressingAModifierAndAKeyCapturesTheCombination) {
    OpenKey(position_);
    ChooseFunction(KeyFunctionId::kKeyboardKey);
    FocusKeyEdit();
    // A modifier on its own ticks its option and stores "20 01 00", with the key part still empty.
    ASSERT_TRUE(script_.Press(KEY_RIGHTCTRL));
    EXPECT_EQ(CurrentAssignment(position_), "20 01 00");
    EXPECT_TRUE(harness_.Control<QAbstractButton>("key_ComBox_check_1")->isChecked());
    EXPECT_TRUE(KeyEditText().isEmpty());
    ASSERT_TRUE(script_.Press(KEY_C));
    ASSERT_TRUE(script_.Release(KEY_C));
    // Releasing the modifier last does not clear the Ctrl+C already stored.
    ASSERT_TRUE(script_.Release(KEY_RIGHTCTRL));
    EXPECT_EQ(CurrentAssignment(position_), "20 01 06");

    // Shift chosen by hand, then A.
    harness_.Click("key_ComBox_check_2");
    EXPECT_EQ(CurrentAssignment(position_), "20 02 06");
    FocusKeyEdit();
    // A press alone is enough to capture; no release is sent.
    ASSERT_TRUE(script_.Press(KEY_A));
    EXPECT_EQ(CurrentAssignment(position_), "20 02 04");
    EXPECT_EQ(KeyEditText(), dui::LanguageResources::Instance().Text(QStringLiteral("keyboard_key_A")));
    EXPECT_TRUE(messages_.empty());
}

// Keys pressed while the edit does not have the focus are not captured, and
// a better source that cannot start says why.
TEST_F(KeySetPanelTest, CaptureRunsOnlyWhileTheKeyEditHasTheFocus) {
    // Unavailable and offered first, so the panel must fall back to script_ and show why the first
    // source could not start.
    sim::ScriptedInputSource global;
    global.SetUnavailable("no X11 display");
    // Captures the local source by reference, which stays valid to the end of this test.
    harness_.Services().inputSources = [&] { return std::vector<IInputSource*>{&global, &script_}; };
    OpenKey(position_);
    ChooseFunction(KeyFunctionId::kKeyboardKey);
    const std::string before = CurrentAssignment(position_);
    // Press reports false when no capture is running.
    EXPECT_FALSE(script_.Press(KEY_A)) << "nothing captures before the edit has the focus";
    FocusKeyEdit();
    EXPECT_EQ(panel_->CaptureSource(), &script_);
    const QString shown = harness_.Control<QLabel>("keyset_capture_source_text")->text();
    EXPECT_TRUE(shown.contains(QLatin1String("no X11 display"))) << shown.toStdString();
    // The same reason text is given as the edit's tooltip.
    EXPECT_EQ(harness_.Control<QLineEdit>("keyset_keyboard_text_edit")->toolTip(), shown);
    harness_.Click("key_ComBox_check_3");  // the focus moves to the option
    EXPECT_FALSE(script_.Running());
    EXPECT_EQ(panel_->CaptureSource(), nullptr);
    EXPECT_FALSE(script_.Press(KEY_B));
    // Only the click on option 3 changed the key. The B pressed after focus left was not captured.
    EXPECT_EQ(CurrentAssignment(position_), "20 04 00") << before;
}

// Choices that are stored at once, each the way the user makes it; the
// keyboard's key table and the profile file follow.
TEST_F(KeySetPanelTest, EachFunctionStoresItsAssignmentAtOnce) {
    // A macro to choose.
    {
        // Three macros are added to the user data folder so that macro index 2 exists. The list is
        // then loaded again to read their names, which are handed to the panel's combo.
        MacroList macros(Keyboard().Binding().UserDataFolder());
        ASSERT_TRUE(macros.Load());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(macros.Add());
        QStringList names;
        ASSERT_TRUE(macros.Load());
        for (const std::string& name : macros.Names()) names << QString::fromStdString(name);
        panel_->SetMacroNames(names);
    }
    // Each case has a description for the trace, the user actions, and the bytes expected in all
    // three stores.
    struct Case {
        const char* what;
        std::function<void()> choose;
        const char* expected;
    };
    const Case cases[] = {
        {"media: volume up by its combo",
         [&] {
             ChooseFunction(KeyFunctionId::kMedia);
             Choose("keyset_media_combo", 6);
         },
         "30 E9 00"},
        {"system: sleep",
         [&] {
             ChooseFunction(KeyFunctionId::kSystem);
             Choose("keyset_system_combo", 1);
         },
         "40 02 00"},
        {"key combination: Ctrl+V",
         [&] {
             ChooseFunction(KeyFunctionId::kCombination);
             Choose("keyset_combokey_combo", 6);
         },
         "20 01 19"},
        {"mouse button: right",
         [&] {
             ChooseFunction(KeyFunctionId::kMouseButton);
             Choose("keyset_mousekey_combo", 2);
         },
         "10 02 00"},
        {"macro 2 repeated 5 times",
         [&] {
             ChooseFunction(KeyFunctionId::kMacro);
             Choose("keyset_macro_combo", 2);
             // Choosing the repeat-count item reveals the cycle edit that takes the count.
             Choose("keyset_macro_over_combo", kMacroRepeatCountItem);
             EXPECT_TRUE(harness_.Control("keyset_macro_cycle_layout")->isVisible());
             TypeInto("keyset_macro_cycle_edit", "5");
             // Typed values are stored only through "Apply", so this case clicks it. The
             // combo-only cases store on the choice itself.
             harness_.Click("key_butt_keysave");
         },
         "71 02 05"},
        {"wheel down 3 times, delay 2, speed 5",
         [&] {
             ChooseFunction(KeyFunctionId::kWheel);
             TypeInto("keyset_mousewheel_num_edit", "3");
             TypeInto("keyset_mousewheel_delay_edit", "2");
             TypeInto("keyset_mousewheel_speed_edit", "5");
             // The wheel's direction is chosen last, and that choice stores the three values typed
             // before it.
             Choose("keyset_mousewheel_combo", 1);
         },
         "12 25 FD"},
        {"fire: the numbers keep their low byte",
         [&] {
             ChooseFunction(KeyFunctionId::kFire);
             // 300 is 0x12C, and only its low byte 0x2C reaches the second byte of the assignment.
             TypeInto("keyset_mousefire_interval_edit", "300");
             TypeInto("keyset_mousefire_num_edit", "2");
             harness_.Click("key_butt_keysave");
         },
         "14 2C 02"},
    };
    // Every case reopens the same position, replacing the previous case's assignment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenKey(position_);
        c.choose();
        EXPECT_EQ(CurrentAssignment(position_), c.expected);
        EXPECT_EQ(ProfileAssignment(position_), c.expected);
        EXPECT_EQ(DeviceAssignment(position_), c.expected);
        EXPECT_TRUE(SaveButtonsEnabled());
    }
    EXPECT_TRUE(messages_.empty());
}

// Opening a key shows what it does: the choices made before come back.
TEST_F(KeySetPanelTest, OpeningAKeyShowsItsAssignment) {
    // Sets the bytes directly, as the wheel case above would store them, so that opening must read
    // them back into the controls.
    ASSERT_TRUE(Keyboard().SetKeyAssignment(position_, {0x12, 0x25, 0xFD}));
    OpenKey(position_);
    auto* functions = harness_.Control<QComboBox>("keyset_function_combo");
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kWheel));
    // Page 3 of the function stack holds the wheel controls.
    EXPECT_EQ(harness_.Control<QStackedWidget>("function_switch_tablayout")->currentIndex(), 3);
    EXPECT_EQ(harness_.Control<QComboBox>("keyset_mousewheel_combo")->currentIndex(), 1);
    EXPECT_EQ(harness_.Control<QLineEdit>("keyset_mousewheel_num_edit")->text(), QStringLiteral("3"));
    EXPECT_EQ(harness_.Control<QLineEdit>("keyset_mousewheel_delay_edit")->text(), QStringLiteral("2"));
    EXPECT_EQ(harness_.Control<QLineEdit>("keyset_mousewheel_speed_edit")->text(), QStringLiteral("5"));

    // A different second byte from the captured Ctrl+C, which the panel must still show as the
    // Ctrl option.
    ASSERT_TRUE(Keyboard().SetKeyAssignment(position_, {0x20, 0x10, 0x06}));
    OpenKey(position_);
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kKeyboardKey));
    EXPECT_TRUE(harness_.Control<QAbstractButton>("key_ComBox_check_1")->isChecked()) << "right Ctrl shows as Ctrl";
    EXPECT_EQ(KeyEditText(), dui::LanguageResources::Instance().Text(QStringLiteral("keyboard_key_C")));

    // With the default restored, opening shows the Default function on page 0 and leaves nothing
    // pending.
    ASSERT_TRUE(Keyboard().RestoreKeyDefault(position_));
    OpenKey(position_);
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kDefault));
    EXPECT_EQ(harness_.Control<QStackedWidget>("function_switch_tablayout")->currentIndex(), 0);
    EXPECT_TRUE(SaveButtonsDisabled()) << "opening a key changes nothing";
}

// "Default" shows the key's default without storing it; "Apply" stores it.
// "Cancel" stores back the assignment the key had when it was opened (or
// last saved to the device): a function tried and cancelled leaves the key,
// the profile and the keyboard as they were.
TEST_F(KeySetPanelTest, DefaultShowsTheDefaultAndCancelStoresTheOpenedAssignment) {
    // Relies on the key starting at its default, which the assertion below checks.
    const std::string factory = DefaultAssignment(position_);
    ASSERT_EQ(CurrentAssignment(position_), factory);
    auto* functions = harness_.Control<QComboBox>("keyset_function_combo");
    // The one check applied to the device object, the profile file and the firmware table.
    const auto expectStored = [&](const std::string& assignment, const char* when) {
        EXPECT_EQ(CurrentAssignment(position_), assignment) << when;
        EXPECT_EQ(ProfileAssignment(position_), assignment) << when;
        EXPECT_EQ(DeviceAssignment(position_), assignment) << when;
    };
    OpenKey(position_);
    // "Keyboard key" stores the key off until a key is captured.
    ChooseFunction(KeyFunctionId::kKeyboardKey);
    // Choosing the keyboard-key function alone already stores "20 00 00" everywhere.
    expectStored("20 00 00", "keyboard key chosen");
    harness_.Click("key_butt_keycancel");
    expectStored(factory, "cancelled");
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kDefault));
    EXPECT_TRUE(SaveButtonsDisabled());

    ChooseFunction(KeyFunctionId::kMedia);
    Choose("keyset_media_combo", 7);
    expectStored("30 E2 00", "media chosen");
    // "Default" switches the function combo but stores nothing, and the change stays pending.
    harness_.Click("key_butt_keydefalut");
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kDefault));
    EXPECT_EQ(CurrentAssignment(position_), "30 E2 00") << "Default only shows";
    EXPECT_TRUE(SaveButtonsEnabled());
    harness_.Click("key_butt_keycancel");
    expectStored(factory, "default shown, then cancelled");

    // Saved to the device, the media key is what Cancel goes back to.
    ChooseFunction(KeyFunctionId::kMedia);
    Choose("keyset_media_combo", 7);
    // Saving to the device makes the media assignment the one that Cancel returns to.
    harness_.Click("key_butt_prosave");
    ChooseFunction(KeyFunctionId::kKeyboardKey);
    harness_.Click("key_butt_keycancel");
    expectStored("30 E2 00", "cancelled after a save");
    EXPECT_EQ(functions->currentData().toInt(), static_cast<int>(KeyFunctionId::kMedia));
    EXPECT_EQ(harness_.Control<QComboBox>("keyset_media_combo")->currentIndex(), 7);

    harness_.Click("key_butt_keydefalut");
    // Default followed by Apply stores the factory bytes in all three places.
    harness_.Click("key_butt_keysave");
    expectStored(factory, "default applied");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(KeySetPanelTest, AKeyboardIsNotOfferedDpiOrRecoilKeys) {
    OpenKey(position_);
    auto* functions = harness_.Control<QComboBox>("keyset_function_combo");
    std::vector<int> offered;
    for (int i = 0; i < functions->count(); ++i) offered.push_back(functions->itemData(i).toInt());
    // The ids 4 and 10 are absent from the offered list.
    EXPECT_EQ(offered, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 11}));
    // A DPI key stored by other means shows no function rather than one
    // the keyboard does not offer.
    ASSERT_TRUE(Keyboard().SetKeyAssignment(position_, {0x13, 0x01, 0x00}));
    OpenKey(position_);
    // The combo then shows no selection at all.
    EXPECT_EQ(functions->currentIndex(), -1);
}

// A write the keyboard refuses, or macros that cannot be sent, are said,
// and the save buttons stay enabled so that the user can try again.
TEST_F(KeySetPanelTest, AFailedSaveToTheDeviceIsShownAndNotTakenForDone) {
    // The macro list file that the second case corrupts and then removes.
    const std::filesystem::path macroList =
        std::filesystem::path(Keyboard().Binding().UserDataFolder()) / MacroList::kListFileName;
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::function<void()> mendIt;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"the keyboard refuses the key table",
         [&] {
             // Makes the keyboard answer every key table write with a failing status.
             harness_.Keyboard().Faults().Add({kKeyTableWriteCommand, 0, sim::SimFaultKind::kStatus, 0xFF});
         },
         [&] { harness_.Keyboard().Faults().Clear(); },
         {"keyset_keys_not_written_text"}},
        {"the macro list cannot be read",
         [&] { std::ofstream(macroList) << "not a macro list"; },
         [&] { std::filesystem::remove(macroList); },
         {"message_text_7"}},
    };
    // Each case starts from the same system choice. Messages are cleared before breaking so that
    // only the save's messages are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenKey(position_);
        ChooseFunction(KeyFunctionId::kSystem);
        Choose("keyset_system_combo", 0);
        messages_.clear();
        c.breakIt();
        harness_.Click("key_butt_prosave");
        EXPECT_EQ(messages_, c.messages);
        EXPECT_TRUE(SaveButtonsEnabled());

        // Once mended, a direct SaveToDevice succeeds, clears the pending state and writes "40 01
        // 00".
        c.mendIt();
        messages_.clear();
        EXPECT_TRUE(panel_->SaveToDevice());
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(SaveButtonsDisabled());
        EXPECT_EQ(DeviceAssignment(position_), "40 01 00");
        // Puts the key back to its default, so the next case starts as the first one did.
        harness_.Click(("key_" + std::to_string(position_)).c_str());
        harness_.Click("key_butt_keydefalut");
        harness_.Click("key_butt_keysave");
    }
}

// After the profile was reset (or loaded, or read back) no key is open and
// nothing is waiting to be saved.
TEST_F(KeySetPanelTest, ShowingNewSettingsClosesThePanel) {
    OpenKey(position_);
    ChooseFunction(KeyFunctionId::kSystem);
    Choose("keyset_system_combo", 2);
    ASSERT_TRUE(SaveButtonsEnabled());
    // Reloading the settings closes the open key and discards the pending change without saving
    // it.
    harness_.Panels()->ShowSettings();
    EXPECT_FALSE(harness_.Control("keyset_layout")->isVisible());
    EXPECT_TRUE(SaveButtonsDisabled());
    EXPECT_EQ(panel_->OpenPosition(), -1);
}

// The choices offer a macro the kind no longer has (deleted behind the
// panel's back): the key keeps its assignment, and the reason is shown.
TEST_F(KeySetPanelTest, AMacroThatDoesNotExistIsRefused) {
    // Two names are offered while the macro list holds none, so the chosen index points at no
    // macro.
    panel_->SetMacroNames({QStringLiteral("a"), QStringLiteral("b")});
    OpenKey(position_);
    ChooseFunction(KeyFunctionId::kMacro);  // stores each function it passes
    const std::string before = CurrentAssignment(position_);
    messages_.clear();
    Choose("keyset_macro_combo", 1);
    // "Apply" refuses it. The stored assignment is the one left by passing through the function
    // combo.
    harness_.Click("key_butt_keysave");
    EXPECT_EQ(CurrentAssignment(position_), before);
    EXPECT_EQ(ProfileAssignment(position_), before);
    ASSERT_FALSE(messages_.empty());
    // The reason names both the index and the empty list.
    EXPECT_NE(messages_.back().find("macro 1 does not exist (there are no macros)"), std::string::npos)
        << messages_.back();
}

TEST_F(KeySetPanelTest, TheMacroChoicesFollowTheMacroEditor) {
    // Walk-through: [a,b,c] plus d gives [a,b,c,d]. Renaming index 1 gives [a,B,c,d]. The empty
    // name and the out-of-range index 9 change nothing, and removing 0 leaves [B,c,d].
    panel_->SetMacroNames({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    panel_->AddMacroName(QStringLiteral("d"));
    panel_->RenameMacroName(1, QStringLiteral("B"));
    panel_->RenameMacroName(2, QString());  // an empty name changes nothing
    panel_->RenameMacroName(9, QStringLiteral("x"));
    panel_->RemoveMacroName(0);
    auto* combo = harness_.Control<QComboBox>("keyset_macro_combo");
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("B"), QStringLiteral("c"), QStringLiteral("d")}));
    // Replacing the whole list leaves no item chosen.
    panel_->SetMacroNames({QStringLiteral("only")});
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), -1);
}

TEST_F(KeySetPanelTest, TheControlsAreNamedFromTheirLabels) {
    // Accessible names come from the texts of the labels next to the controls.
    OpenKey(position_);
    const auto text = [](const char* key) { return dui::LanguageResources::Instance().Text(QString::fromLatin1(key)); };
    EXPECT_EQ(harness_.Control("keyset_function_combo")->accessibleName(), text("keyset_function_text"));
    EXPECT_EQ(harness_.Control("keyset_keyboard_text_edit")->accessibleName(), text("keyset_key_text"));
    EXPECT_EQ(harness_.Control("key_ComBox_check_4")->accessibleName(), text("keyset_modifier_win"));
    EXPECT_EQ(harness_.Control("key_butt_prosave")->accessibleName(), text("keyset_prosave_btn_text"));
    // Guards against a missing language key, which would otherwise let both sides of the
    // comparisons above come out as the bare key.
    EXPECT_NE(text("keyset_prosave_btn_text"), QStringLiteral("keyset_prosave_btn_text")) << "the language has it";
    // The function combo's items are in the user's language.
    auto* functions = harness_.Control<QComboBox>("keyset_function_combo");
    // Item 0 is the Default function, shown in the loaded language.
    EXPECT_EQ(functions->itemText(0), text("keyset_function_default"));
}

}  // namespace
}  // namespace ivra::panels
