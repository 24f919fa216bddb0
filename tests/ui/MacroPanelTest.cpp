// The macro editor on the keyboard page, driven as the user drives it: real
// clicks, typing and focus changes, a scripted input source for recording,
// and the macro files on disk as the result.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../IvractlRunner.h"
#include "KeyboardPageHarness.h"
#include "dui/LanguageResources.h"
#include "ScriptedInputSource.h"
#include "models/keys/KeyFunctionOptions.h"
#include "models/profile/MacroList.h"
#include "panels/macro/MacroActionMenu.h"
#include "panels/macro/MacroEventRow.h"
#include "panels/macro/MacroPanel.h"
#include "profile/DeviceProfileUI.h"
#include "shell/WindowMessages.h"

namespace ivra::panels {
namespace {

// The key codes the panel stores for the letters A and B; recording Linux KEY_A must yield kUsageA
// in the file, as the first test checks.
constexpr uint8_t kUsageA = 0x04;
constexpr uint8_t kUsageB = 0x05;

// The down flag chooses kActionDown or kActionUp, so a pointer-move case can also state its action
// with the same flag.
MacroEvent Event(int type, int button, bool down, uint16_t delay) {
    MacroEvent event;
    event.type = type;
    event.button = button;
    event.action = down ? kActionDown : kActionUp;
    event.delay = delay;
    return event;
}
MacroEvent Key(uint8_t usage, bool down, uint16_t delay) {
    return Event(macro_event_type::kKey, usage, down, delay);
}

// Writes each event's type, button, action and delay into one string, so a failed EXPECT_EQ prints
// both whole sequences; action is appended as is, without to_string.
std::string Describe(const std::vector<MacroEvent>& events) {
    std::string text;
    for (const MacroEvent& e : events) {
        text += std::to_string(e.type) + "/" + std::to_string(e.button) + "/" + e.action + "/" +
                std::to_string(e.delay) + " ";
    }
    return text;
}

class MacroPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unavailable source comes first, so the panel has to pass over it, record from
        // script_, and show the first source's reason, which the first test checks.
        harness_.Services().inputSources = [this] { return std::vector<IInputSource*>{&unavailable_, &script_}; };
        unavailable_.SetUnavailable("no global input here");
        // Stands in for the window's message box: each message key is kept in order, and the
        // answer comes from answers_ front first, or is 1 once answers_ is empty; the deletion
        // cases use 1 to go on and 2 to stop.
        harness_.Services().message = [this](const QString& key, int /*buttons*/, int /*number*/) {
            messages_.push_back(key.toStdString());
            if (answers_.empty()) return 1;
            const int answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        };
        ASSERT_TRUE(harness_.Start());
        // The window must be active for real clicks to move the focus; Type and Leave wait for
        // that focus.
        harness_.Window().activateWindow();
        QApplication::setActiveWindow(&harness_.Window());
        harness_.OpenTab("macro_Op_tab");
        panel_ = harness_.Panels()->Macros();
        ASSERT_NE(panel_, nullptr);
    }

    // The per-device data folder both the panel and ivractl read and write macros in.
    std::filesystem::path Folder() { return harness_.Device()->Binding().UserDataFolder(); }
    // Loads a fresh list from disk on every call, so checks see the files and not the panel's
    // memory; a failed load fails the test.
    MacroList Macros() {
        MacroList macros(Folder());
        EXPECT_TRUE(macros.Load());
        return macros;
    }
    // Events of macro `index` as the file holds them right now.
    std::vector<MacroEvent> FileEvents(std::size_t index) { return Macros().LoadEvents(index).content.events; }

    QListWidget* List(const char* name) { return harness_.Control<QListWidget>(name); }
    MacroEventRow* Row(int index) {
        QListWidget* list = List("macro_action_list");
        // Event rows are item widgets; qobject_cast yields null if the item carries no
        // MacroEventRow.
        return qobject_cast<MacroEventRow*>(list->itemWidget(list->item(index)));
    }
    // A click on a list's item, where the item shows no child widget.
    void ClickItem(const char* listName, int index) {
        QListWidget* list = List(listName);
        ASSERT_NE(list->item(index), nullptr) << listName << " " << index;
        // Clicks 2 pixels inside the item's left edge at its vertical centre, so the click lands
        // on the item itself.
        const QRect rect = list->visualItemRect(list->item(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
    }
    // Replaces an edit's text by typing.
    void Type(QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        // Click to focus, wait for the focus, then select all and delete, so the edit is empty
        // before typing.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); })) << edit->objectName().toStdString();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Typed key by key, so the edit's checks see each keystroke just as they would for a user.
        QTest::keyClicks(edit, text);
    }
    void Type(const char* name, const QString& text) { Type(harness_.Control<QLineEdit>(name), text); }
    // Moves the focus away from the edit, as a click elsewhere does.
    void Leave() {
        // The macro name edit is used as a neutral target: taking the focus there ends editing in
        // a row's delay cell, which is when a typed delay is saved.
        auto* other = harness_.Control<QLineEdit>("macro_edit_macroname");
        QTest::mouseClick(other, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([other] { return other->hasFocus(); }));
    }
    // A macro with `events` in its file, shown in the editor.
    void ShowMacroWith(const std::vector<MacroEvent>& events) {
        // Expects exactly one macro afterwards, so it suits only a fresh harness; the events are
        // written to the file behind the panel's back.
        harness_.Click("macro_btn_name_add");
        ASSERT_EQ(Macros().Count(), 1u);
        ASSERT_TRUE(Macros().SaveEvents(0, events));
        // Cancel reloads the editor from the file, so the list count must then match `events`.
        harness_.Click("macro_btn_cancel");  // shows the file again
        ASSERT_EQ(List("macro_action_list")->count(), static_cast<int>(events.size()));
    }
    // A real ivractl process on the window's macros, run to its end.
    testing::CommandRun Ivractl(const std::string& args) {
        // lexically_normal keeps a trailing slash, which makes filename() empty; dropping it gives
        // the last folder name. For "/x/data/kbd/" the data dir becomes "/x/data" and the kind
        // "kbd".
        std::filesystem::path folder = Folder().lexically_normal();
        if (folder.filename().empty()) folder = folder.parent_path();
        // The data dir and the kind are single-quoted for the shell, and IVRA_HOME points the
        // process at the source tree.
        return testing::RunIvractl("--data-dir '" + folder.parent_path().string() + "' --kind " +
                                       folder.filename().string() + " " + args,
                                   folder.parent_path(), "IVRA_HOME='" IVRA_SOURCE_DIR "'");
    }
    // Looks a text key up in the currently loaded language, to compare against messages that
    // arrive already translated.
    std::string Text(const char* key) {
        return dui::LanguageResources::Instance().Text(QString::fromLatin1(key)).toStdString();
    }
    // Wraps `input` between the start and stop clicks and asserts that recording is on inside and
    // off after.
    void Record(const std::function<void()>& input) {
        harness_.Click("macro_btn_starredio");
        ASSERT_TRUE(panel_->Recording());
        input();
        harness_.Click("macro_btn_stopredio");
        ASSERT_FALSE(panel_->Recording());
    }

    // Drives the real keyboard page: its window, device, simulated firmware and controls.
    testing::KeyboardPageHarness harness_;
    // Always unavailable, so the panel must fall back to script_.
    sim::ScriptedInputSource unavailable_;
    // The source tests press keys on; it reports when the panel has it running.
    sim::ScriptedInputSource script_;
    // Every message key the panel showed, in order; most tests expect it empty.
    std::vector<std::string> messages_;
    // Answers handed out front first to the messages that follow; cleared by use.
    std::vector<int> answers_;
    // Taken from the harness once the macro tab is open; not owned here.
    MacroPanel* panel_ = nullptr;
};

TEST_F(MacroPanelTest, RecordWithFixedDelaysEditADelayMoveARowThenAKeyRunsItFromTheKeyboard) {
    // A new macro gets the default name macro_1 and one file.
    harness_.Click("macro_btn_name_add");
    ASSERT_EQ(Macros().Count(), 1u);
    EXPECT_EQ(List("macro_name_list")->item(0)->text(), QStringLiteral("macro_1"));

    // Fixed-time recording: every recorded event gets the typed delay, not the real time between
    // key presses.
    harness_.Click("macro_check_time");
    Type("macro_fixed_time_edit", QStringLiteral("30"));
    harness_.Click("macro_btn_starredio");
    ASSERT_TRUE(panel_->Recording());
    ASSERT_TRUE(script_.Running());
    // While recording: the strip and the list are locked, stop replaces start,
    // and the panel says which source records and why the better one cannot.
    EXPECT_FALSE(harness_.Window().GetPaintManager().FindControl(QStringLiteral("device_select_layout"))->isEnabled());
    EXPECT_FALSE(harness_.Control("macro_name_tab")->isEnabled());
    EXPECT_FALSE(harness_.Control("macro_btn_starredio")->isVisible());
    EXPECT_TRUE(harness_.Control("macro_btn_stopredio")->isVisible());
    const QString state = harness_.Control<QLabel>("macro_record_source_label")->text();
    EXPECT_TRUE(state.contains(QStringLiteral("script"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("no global input here"))) << state.toStdString();

    // Two presses of A without a release count as one row, so the four rows are A down, A up, B
    // down, B up.
    script_.Press(KEY_A);
    script_.Press(KEY_A);  // auto-repeat: one row
    script_.Release(KEY_A);
    script_.Press(KEY_B);
    script_.Release(KEY_B);
    // Row 3 is the fourth and last of those rows.
    EXPECT_EQ(List("macro_action_list")->currentRow(), 3);  // the last recorded row is selected
    harness_.Click("macro_btn_stopredio");
    ASSERT_FALSE(panel_->Recording());
    EXPECT_FALSE(script_.Running());
    EXPECT_TRUE(harness_.Window().GetPaintManager().FindControl(QStringLiteral("device_select_layout"))->isEnabled());
    EXPECT_TRUE(harness_.Control("macro_btn_starredio")->isVisible());
    // All four delays are 30, the fixed time, whatever the real timing of the script.
    EXPECT_EQ(Describe(FileEvents(0)), Describe({Key(kUsageA, true, 30), Key(kUsageA, false, 30),
                                                 Key(kUsageB, true, 30), Key(kUsageB, false, 30)}));
    // "A down, 30 ms" in the window's language.
    const dui::LanguageResources& texts = dui::LanguageResources::Instance();
    // The row's accessible name fills the row template with the key name plus the "pressed" word,
    // and with the delay.
    EXPECT_EQ(Row(0)->accessibleName(), texts.Text(QStringLiteral("macro_access_row_text"))
                                            .arg(texts.Text(QStringLiteral("keyboard_key_A")) + QLatin1Char(' ') +
                                                     texts.Text(QStringLiteral("macro_access_pressed_text")),
                                                 QStringLiteral("30")));

    // A delay typed into a row's cell is saved when the cell loses the focus;
    // the cell refuses what is not a delay.
    Type(Row(1)->DelayCell(), QStringLiteral("2x50"));
    // Characters that are not digits are refused, so "2x50" leaves "250".
    EXPECT_EQ(Row(1)->DelayCell()->text(), QStringLiteral("250"));
    // Each further zero is tried against the 65535 limit: 2500 and 25000 fit, 250000 does not, so
    // every later zero is refused as well.
    QTest::keyClicks(Row(1)->DelayCell(), QStringLiteral("0000"));  // 2500000: more than 65535
    EXPECT_EQ(Row(1)->DelayCell()->text(), QStringLiteral("25000"));
    // Typing alone writes nothing; the save waits for the cell to lose the focus.
    EXPECT_EQ(FileEvents(0)[1].delay, 30);  // not yet
    Leave();
    EXPECT_EQ(FileEvents(0)[1].delay, 25000);

    // The edited row is selected; moving it up saves at once.
    EXPECT_EQ(List("macro_action_list")->currentRow(), 1);
    // Moving the selected row up swaps it with row 0 and writes the file at once, without a save
    // click.
    harness_.Click("macro_btn_up");
    EXPECT_EQ(List("macro_action_list")->currentRow(), 0);
    EXPECT_EQ(Describe(FileEvents(0)), Describe({Key(kUsageA, false, 25000), Key(kUsageA, true, 30),
                                                 Key(kUsageB, true, 30), Key(kUsageB, false, 30)}));
    EXPECT_TRUE(messages_.empty());

    // The macro goes onto a key on the key tab, and "Save to device" puts the
    // macro into the keyboard's macro memory and the key into its key table.
    harness_.OpenTab("key_Op_tab");
    // Picks the first key position that maps to a device key and whose button is visible and
    // enabled, so the click below reaches a real key.
    KestrelKeyboardDevice& keyboard = *harness_.Device();
    const KeyPositionMaps maps = keyboard.Maps();
    int position = -1;
    for (size_t p = 0; p < maps.deviceKey.size() && position < 0; ++p) {
        const std::string name = "key_" + std::to_string(p);
        auto* button = harness_.Control<QAbstractButton>(name.c_str());
        if (maps.deviceKey[p] != kNoDeviceKey && button && button->isVisible() && button->isEnabled()) {
            position = static_cast<int>(p);
        }
    }
    ASSERT_GE(position, 0);
    harness_.Click(("key_" + std::to_string(position)).c_str());
    // Chooses a combo item by keyboard: focus, Home to the first item, then Down until the wanted
    // index; the ASSERT catches an index that Down cannot reach.
    const auto choose = [this](const char* comboName, int item) {
        auto* combo = harness_.Control<QComboBox>(comboName);
        ASSERT_NE(combo, nullptr) << comboName;
        ASSERT_TRUE(combo->isVisible()) << comboName;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentIndex() < item) QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), item) << comboName;
    };
    auto* functions = harness_.Control<QComboBox>("keyset_function_combo");
    ASSERT_NE(functions, nullptr);
    // Looks the macro function up by its item data, not by its place in the list.
    choose("keyset_function_combo", functions->findData(static_cast<int>(KeyFunctionId::kMacro)));
    choose("keyset_macro_combo", 0);
    // Zeroes both memories, so anything the save writes shows up as a non-zero byte.
    harness_.Keyboard().Firmware().ModifyMemory([](sim::SimFirmwareMemory& memory) {
        memory.keyTable.fill(0);
        memory.macroMemory.fill(0);
    });
    harness_.Click("key_butt_prosave");
    // The streamed front() is evaluated only when the check fails, that is when messages_ holds
    // something.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    const sim::SimFirmwareMemory memory = harness_.Keyboard().Firmware().Memory();
    // The key table holds 3 bytes per device key, so device key 5 starts at byte 15.
    const size_t key = maps.deviceKey[static_cast<size_t>(position)];
    EXPECT_EQ(memory.keyTable[3 * key], 0x70);      // runs a macro
    EXPECT_EQ(memory.keyTable[3 * key + 1], 0x00);  // the first one
    EXPECT_TRUE(std::any_of(memory.macroMemory.begin(), memory.macroMemory.end(), [](uint8_t b) { return b != 0; }));
    // The device model's key list shows the same function as the firmware now holds.
    EXPECT_EQ(keyboard.KeyList()[static_cast<size_t>(position)].current.type, 0x70);
}

TEST_F(MacroPanelTest, RecordingDeliveredFromAnotherThreadReachesTheRowsOnTheUiThread) {
    harness_.Click("macro_btn_name_add");
    harness_.Click("macro_check_time");
    // Typed out of range on purpose; the field ends clipped, as checked after recording.
    Type("macro_fixed_time_edit", QStringLiteral("99999"));  // clipped to 65535
    Record([this] {
        // Presses from a thread that is not the UI thread.
        std::thread source([this] {
            script_.Press(KEY_A);
            script_.Release(KEY_A);
        });
        // After the join both presses have been delivered, yet the list stays empty until the UI
        // thread runs its queued work, which qWaitFor lets happen.
        source.join();
        EXPECT_EQ(List("macro_action_list")->count(), 0);  // queued for the UI thread
        ASSERT_TRUE(QTest::qWaitFor([this] { return List("macro_action_list")->count() == 2; }));
    });
    EXPECT_EQ(harness_.Control<QLineEdit>("macro_fixed_time_edit")->text(), QStringLiteral("65535"));
    // The clipped 65535 is the delay stored for both events.
    EXPECT_EQ(Describe(FileEvents(0)), Describe({Key(kUsageA, true, 65535), Key(kUsageA, false, 65535)}));
}

// While the computer goes to sleep or wakes, nothing is recorded.
TEST_F(MacroPanelTest, NothingIsRecordedWhileTheComputerSleeps) {
    harness_.Click("macro_btn_name_add");
    Record([this] {
        // Between suspend and resume the A presses must be dropped; only the B pair after resume
        // reaches the file.
        harness_.Window().SendMessage(shell::message::kSuspend, 0, 0);
        script_.Press(KEY_A);
        script_.Release(KEY_A);
        harness_.Window().SendMessage(shell::message::kResume, 0, 0);
        script_.Press(KEY_B);
        script_.Release(KEY_B);
    });
    ASSERT_EQ(FileEvents(0).size(), 2u);
    EXPECT_EQ(FileEvents(0)[0].button, kUsageB);
}

TEST_F(MacroPanelTest, EditingCommandsChangeTheRowsAndSaveEveryTime) {
    // Distinct delays make every reordering visible in Describe's output.
    const std::vector<MacroEvent> three = {Key(kUsageA, true, 10), Key(kUsageA, false, 20), Key(kUsageB, true, 30)};
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<MacroEvent> expected;
    };
    const uint16_t constant = 40;  // the constant time of the last fixed-time recording
    // Each case's action and the events it must leave, before the event added behind the editor's
    // back, which every case expects at the end.
    const std::vector<Case> cases = {
        {"up on the first row",
         [this] {
             // Up on row 0 has nowhere to go; the file must still be rewritten with the added
             // event kept.
             ClickItem("macro_action_list", 0);
             harness_.Click("macro_btn_up");
         },
         three},
        {"down on the last row",
         [this] {
             ClickItem("macro_action_list", 2);
             harness_.Click("macro_btn_down");
         },
         three},
        {"to the top",
         [this] {
             ClickItem("macro_action_list", 2);
             harness_.Click("macro_btn_uptop");
         },
         {three[2], three[0], three[1]}},
        {"to the bottom",
         [this] {
             ClickItem("macro_action_list", 0);
             harness_.Click("macro_btn_downbottom");
         },
         {three[1], three[2], three[0]}},
        {"delete",
         [this] {
             ClickItem("macro_action_list", 1);
             harness_.Click("macro_btn_delete");
         },
         {three[0], three[2]}},
        {"delete all", [this] { harness_.Click("macro_btn_deleteall"); }, {}},
        {"pointer move 255, the longest",
         [this] {
             ClickItem("macro_action_list", 0);
             // 255 is the largest distance accepted; the new row goes after the selected row 0.
             Type("mouse_x_left_edit", QStringLiteral("255"));
             harness_.Click("macro_inset_moveleftkey_btn");
         },
         {three[0], Event(macro_event_type::kHorizontalMove, 255, true, constant), three[1], three[2]}},
        {"pointer move down without a selection goes first",
         [this] {
             // No row is selected after the reload, so the insert goes to the top.
             Type("mouse_y_down_edit", QStringLiteral("7"));
             harness_.Click("macro_inset_movedownkey_btn");
         },
         {Event(macro_event_type::kVerticalMove, 7, false, constant), three[0], three[1], three[2]}},
        {"left_click inserts down and up",
         [this] {
             MacroEventRow* row = Row(0);
             // Opens the row's context menu the way a right click does, at (5, 5) inside the row.
             QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(row, &menu);
             ASSERT_NE(panel_->ActionMenu(), nullptr);
             auto* item = panel_->ActionMenu()->findChild<QAbstractButton*>(QStringLiteral("left_click"));
             ASSERT_NE(item, nullptr);
             QTest::mouseClick(item, Qt::LeftButton);
         },
         {three[0], Event(1, 0x01, true, constant), Event(1, 0x01, false, constant), three[1], three[2]}},
    };
    // The file starts as `three`, and the constant delay is set next before any case runs.
    ShowMacroWith(three);
    // A fixed-time recording without events sets the constant time.
    harness_.Click("macro_check_time");
    Type("macro_fixed_time_edit", QString::number(constant));
    // A fixed-time recording with no input changes no rows but leaves the constant time that
    // inserted rows use.
    Record([] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from `three` again; cancel reloads the editor, so earlier cases leave
        // nothing behind.
        ASSERT_TRUE(Macros().SaveEvents(0, three));
        harness_.Click("macro_btn_cancel");
        // An event is added behind the editor's back: every command saves,
        // and keeps it.
        std::vector<MacroEvent> added = three;
        // Saved after the reload, so the editor still shows only `three` when the command runs,
        // and its save must merge this event in.
        added.push_back(Key(0x1E, true, 1));
        ASSERT_TRUE(Macros().SaveEvents(0, added));
        c.act();
        std::vector<MacroEvent> expected = c.expected;
        expected.push_back(added.back());
        EXPECT_EQ(Describe(FileEvents(0)), Describe(expected));
        // After the save the editor shows the merged events, the same as the file.
        EXPECT_EQ(Describe(panel_->ShownEvents()), Describe(expected));
    }
    EXPECT_TRUE(messages_.empty());
}

// A distance the device cannot take is refused with ivractl's reason, not
// cut to its low byte (300 would move 44 pixels).
TEST_F(MacroPanelTest, APointerMoveBeyondOneByteIsRefused) {
    const std::vector<MacroEvent> two = {Key(kUsageA, true, 10), Key(kUsageA, false, 20)};
    ShowMacroWith(two);
    // 256 is one past the limit, 300 would wrap to 44 in one byte, and the last does not fit in an
    // int.
    for (const char* distance : {"256", "300", "99999999999"}) {
        SCOPED_TRACE(distance);
        // Cleared per distance, so each attempt must produce exactly one message.
        messages_.clear();
        Type("mouse_x_left_edit", QString::fromLatin1(distance));
        harness_.Click("macro_inset_moveleftkey_btn");
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("is out of range 0..255"), std::string::npos) << messages_[0];
        // The refused insert leaves both the file and the editor as they were.
        EXPECT_EQ(Describe(FileEvents(0)), Describe(two));
        EXPECT_EQ(Describe(panel_->ShownEvents()), Describe(two));
    }
}

TEST_F(MacroPanelTest, ActionMenuRecordsAroundTheSelectedEventInTheOrderPressed) {
    const std::vector<MacroEvent> two = {Key(kUsageA, true, 10), Key(kUsageA, false, 20)};
    struct Case {
        const char* item;
        int row;  // the row whose menu is opened
        std::vector<MacroEvent> expected;
    };
    const Case cases[] = {
        // The first recording of the editor leaves the events before it alone.
        {"redio_previous_ignore_time", 1, {two[0], Key(kUsageB, true, 0), Key(kUsageB, false, 0), two[1]}},
        // The editor has recorded before, so the selected event now waits
        // the recording's time (none) until the first new one.
        {"redio_later_ignore_time", 0, {Key(kUsageA, true, 0), Key(kUsageB, true, 0), Key(kUsageB, false, 0), two[1]}},
        // The key replaces the selected event's key; its action and delay stay.
        {"macro_action_edit", 0, {Key(kUsageB, true, 10), two[1]}},
    };
    ShowMacroWith(two);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Resetting the file and reloading makes each case start from `two`; the cases still
        // depend on their order, since the editor remembers recording before.
        ASSERT_TRUE(Macros().SaveEvents(0, two));
        harness_.Click("macro_btn_cancel");
        MacroEventRow* row = Row(c.row);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(row, &menu);
        ASSERT_NE(panel_->ActionMenu(), nullptr);
        auto* item = panel_->ActionMenu()->findChild<QAbstractButton*>(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(item, Qt::LeftButton);
        // The menu item starts a recording at once; stop is clicked after B is pressed and
        // released.
        ASSERT_TRUE(panel_->Recording());
        script_.Press(KEY_B);
        script_.Release(KEY_B);
        harness_.Click("macro_btn_stopredio");
        EXPECT_EQ(Describe(FileEvents(0)), Describe(c.expected));
    }
}

TEST_F(MacroPanelTest, EveryControlHasAnAccessibleNameInTheLanguage) {
    ShowMacroWith({Key(kUsageA, true, 10)});
    const dui::LanguageResources& texts = dui::LanguageResources::Instance();
    // The tab's parent serves as the panel root, so every control of the macro page is searched.
    QWidget* panel = harness_.Control("macro_name_tab")->parentWidget();
    std::vector<QWidget*> controls;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        // Only controls a user reaches: buttons, line edits, lists and event rows.
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QListWidget*>(widget) || qobject_cast<MacroEventRow*>(widget)) {
            controls.push_back(widget);
        }
    }
    // More than 30 controls, so an empty or wrong root cannot pass the loop trivially.
    ASSERT_GT(controls.size(), 30u);
    for (QWidget* control : controls) {
        const QString name = control->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << control->objectName().toStdString();
        // A name that still looks like a text key, by its prefix or because the language knows it
        // as a key, means the lookup did not happen.
        EXPECT_FALSE(name.startsWith(QStringLiteral("macro_"))) << name.toStdString() << " is a bare text key";
        EXPECT_FALSE(texts.Has(name)) << name.toStdString() << " is a bare text key";
    }
    // The names follow the language (the next window loads its own again).
    QWidget* add = harness_.Control("macro_btn_name_add");
    QStringList names;
    // Loads English then Chinese and reapplies texts to the panel; the add button's name must
    // follow each, and the two must differ.
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(QStringLiteral(IVRA_SOURCE_DIR "/skin/") +
                                                                    QString::fromLatin1(file)));
        texts.ReloadText(panel);
        EXPECT_EQ(add->accessibleName(), texts.Text(QStringLiteral("macro_access_add"))) << file;
        names << add->accessibleName();
    }
    EXPECT_NE(names[0], names[1]);
}

TEST_F(MacroPanelTest, AMacroFileThatCannotBeReadIsNeverSavedOver) {
    ShowMacroWith({Key(kUsageA, true, 10)});
    const std::filesystem::path file = Macros().MacroFile(0);
    {
        // Leaves the file as unparsable JSON, truncated mid-array.
        std::ofstream out(file, std::ios::trunc);
        out << "{ \"Events\": [ not json";
    }
    harness_.Click("macro_btn_cancel");  // shows the file again
    // The unreadable file shows no rows and one message.
    EXPECT_EQ(List("macro_action_list")->count(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    // Delete all and save each give one more message instead of writing, three in total.
    harness_.Click("macro_btn_deleteall");
    harness_.Click("macro_btn_save");
    EXPECT_EQ(messages_.size(), 3u);
    std::ifstream in(file);
    // The file's bytes are exactly what was written above.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ \"Events\": [ not json");
}

TEST_F(MacroPanelTest, DeletingAMacroThatAKeyRunsAsksTwice) {
    constexpr int kPosition = 3;
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<std::string> questions;
        std::size_t macrosLeft;
    };
    const Case cases[] = {
        {"no to the second question keeps both", {1, 2}, {"message_text_4", "message_text_2"}, 2},
        {"no to the first question asks nothing more", {2}, {"message_text_4"}, 2},
        {"yes to both deletes the macro and frees the key", {1, 1}, {"message_text_4", "message_text_2"}, 1},
    };
    harness_.Click("macro_btn_name_add");
    harness_.Click("macro_btn_name_add");
    // An assignment that runs the second macro (index 1); the cases share this state and run in
    // order, the last one deleting the macro.
    const Assignment runsSecond{0x70, 1, 0};
    // Kept to check that deleting the macro puts the key back to its default.
    const Assignment defaults = harness_.Device()->KeyList()[kPosition].defaults.Bytes();
    ASSERT_TRUE(harness_.Device()->SetKeyAssignment(kPosition, runsSecond));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        answers_ = c.answers;
        // Selects the second macro by a click, as the index check confirms.
        ClickItem("macro_name_list", 1);
        ASSERT_EQ(panel_->CurrentMacroIndex(), 1);
        harness_.Click("macro_btn_name_sub");
        // The questions asked, in order: a 2 to the first stops the asking, a 1 leads to the
        // second.
        EXPECT_EQ(messages_, c.questions);
        EXPECT_EQ(Macros().Count(), c.macrosLeft);
        EXPECT_EQ(panel_->MacroNames().size(), static_cast<qsizetype>(c.macrosLeft));
        const Assignment now = harness_.Device()->KeyList()[kPosition].current.Bytes();
        // The key still runs the second macro exactly when both macros remain.
        EXPECT_EQ(now == runsSecond, c.macrosLeft == 2);
        if (c.macrosLeft == 1) {
            EXPECT_EQ(now, defaults);
        }
    }
}

TEST_F(MacroPanelTest, RenameRefusesATakenNameAndNoSourceMeansNoRecording) {
    harness_.Click("macro_btn_name_add");
    harness_.Click("macro_btn_name_add");
    // Differs from macro_1 only by case and is still refused as taken, so the check ignores case.
    Type("macro_edit_macroname", QStringLiteral("MACRO_1"));
    harness_.Click("macro_btn_name_edit");
    EXPECT_EQ(messages_, std::vector<std::string>{"message_text_5"});
    Type("macro_edit_macroname", QStringLiteral("Sprint"));
    harness_.Click("macro_btn_name_edit");
    // A free name renames the second macro on disk and in the list.
    EXPECT_EQ(Macros().Names(), (std::vector<std::string>{"macro_1", "Sprint"}));
    EXPECT_EQ(List("macro_name_list")->item(1)->text(), QStringLiteral("Sprint"));

    // With both sources unavailable nothing records, the tab stays usable and the label gives the
    // script's reason.
    script_.SetUnavailable("the script is switched off");
    harness_.Click("macro_btn_starredio");
    EXPECT_FALSE(panel_->Recording());
    EXPECT_TRUE(harness_.Control("macro_name_tab")->isEnabled());
    const QString state = harness_.Control<QLabel>("macro_record_source_label")->text();
    EXPECT_TRUE(state.contains(QStringLiteral("the script is switched off"))) << state.toStdString();
}

// Assistive tools walk the event list by its rows: each row says its event
// and delay, and says the new delay once it is edited.
TEST_F(MacroPanelTest, TheEventListsRowsSayTheirEvents) {
    ShowMacroWith({Key(kUsageA, true, 30), Key(kUsageA, false, 40)});
    QListWidget* list = List("macro_action_list");
    // The list's accessible interface must offer a table, so tools walk it row by row.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(node, nullptr);
    QAccessibleTableInterface* table = node->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QAccessibleInterface* cell = table->cellAt(row, 0);
        ASSERT_NE(cell, nullptr);
        // Each cell's name is the row widget's own accessible name, and it is not empty.
        EXPECT_EQ(cell->text(QAccessible::Name), Row(row)->accessibleName()) << row;
        EXPECT_FALSE(cell->text(QAccessible::Name).isEmpty()) << row;
    }
    // Changing the delay renames the row, so the table cell now mentions 75.
    Row(1)->SetDelay(75);
    EXPECT_TRUE(table->cellAt(1, 0)->text(QAccessible::Name).contains(QStringLiteral("75")))
        << table->cellAt(1, 0)->text(QAccessible::Name).toStdString();
}

// Another program adds events while the editor shows the macro; each edit
// of the editor is applied to the file as it is then, so the file keeps
// both, whether the folder watch showed the new events first or not.
TEST_F(MacroPanelTest, EventsAnotherProgramAddsWhileTheMacroIsOpenSurviveTheEditorsEdits) {
    ShowMacroWith({Key(kUsageA, true, 10)});
    // Set once; every round's insert uses this distance.
    Type("mouse_x_left_edit", QStringLiteral("5"));
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (const char* action : {"down", "up"}) {
            // Each round another process adds two key events, a down then an up, to the first
            // macro's file.
            const testing::CommandRun added = Ivractl(std::string("macro event add 0 10 5 ") + action + " 7");
            ASSERT_EQ(added.status, 0) << added.err;
        }
        // On odd rounds the editor first shows the file; on even rounds it edits events it has not
        // seen yet, so both paths of the merge are taken.
        if (round % 2 == 1) {
            // The watch shows the other program's events in the open editor.
            EXPECT_TRUE(
                QTest::qWaitFor([this] { return Describe(panel_->ShownEvents()) == Describe(FileEvents(0)); }, 5000));
        }
        // Inserts a left move after row 0, so the first event always stays the original A down.
        ClickItem("macro_action_list", 0);
        harness_.Click("macro_inset_moveleftkey_btn");
    }
    const std::vector<MacroEvent> file = FileEvents(0);
    const auto count = [&file](int type) {
        return std::count_if(file.begin(), file.end(), [type](const MacroEvent& e) { return e.type == type; });
    };
    // The original event plus the two added each round must all survive: 1 + 2 * 6 = 13 key
    // events, and 6 moves.
    EXPECT_EQ(count(macro_event_type::kKey), 1 + 2 * kRounds) << Describe(file);
    EXPECT_EQ(count(macro_event_type::kHorizontalMove), kRounds) << Describe(file);
    EXPECT_EQ(file.front(), Key(kUsageA, true, 10));
    EXPECT_EQ(Describe(panel_->ShownEvents()), Describe(file));  // the editor shows the merged events
    EXPECT_TRUE(messages_.empty());
}

// A delay being typed is kept when the watch reports another program's
// change, and its save merges with that change.
TEST_F(MacroPanelTest, TheWatchRefreshesTheOpenEditorButKeepsADelayBeingTyped) {
    ShowMacroWith({Key(kUsageA, true, 10), Key(kUsageA, false, 20)});
    // Signals each time the profile panel loads a change made outside the window.
    QSignalSpy loaded(harness_.Window().ProfilePanelOf(*harness_.Device()),
                      &profile::ui::DeviceProfileUI::ExternalChangeLoaded);
    const testing::CommandRun first = Ivractl("macro event add 0 10 5 down 7");
    ASSERT_EQ(first.status, 0) << first.err;
    // The watch brings the first added event into the open editor: three rows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return List("macro_action_list")->count() == 3; }, 5000));

    // Typed without leaving the cell, so the edit is still in progress.
    Type(Row(1)->DelayCell(), QStringLiteral("99"));
    loaded.clear();
    ASSERT_EQ(Ivractl("macro event add 0 10 5 up 8").status, 0);
    // Waits for the second change to be loaded while the delay is being typed.
    ASSERT_TRUE(loaded.wait(5000));
    // The loaded change does not replace the rows under the cell being typed in: still three rows
    // and still "99".
    EXPECT_EQ(List("macro_action_list")->count(), 3);
    EXPECT_EQ(Row(1)->DelayCell()->text(), QStringLiteral("99"));
    // Leaving saves the delay, merged with both changes from outside: 99 on row 1 and the two
    // added events at the end.
    Leave();
    const std::vector<MacroEvent> merged = {Key(kUsageA, true, 10), Key(kUsageA, false, 99), Key(kUsageB, true, 7),
                                            Key(kUsageB, false, 8)};
    EXPECT_EQ(Describe(FileEvents(0)), Describe(merged));
    EXPECT_EQ(Describe(panel_->ShownEvents()), Describe(merged));
    EXPECT_TRUE(messages_.empty());
}

// Another program deletes the macro the editor shows: an edit says so and
// writes nothing (the macro now at its index keeps its events), and a
// recording is kept as a new macro.
TEST_F(MacroPanelTest, AnEditOfAMacroAnotherProgramDeletedIsNotSavedIntoAnother) {
    const std::vector<MacroEvent> second = {Key(kUsageB, true, 5)};
    ShowMacroWith({Key(kUsageA, true, 10)});
    // A second macro with its own event; it must not receive the other macro's edits.
    harness_.Click("macro_btn_name_add");
    ASSERT_TRUE(Macros().SaveEvents(1, second));
    // Clicking the first macro puts its events in the editor.
    ClickItem("macro_name_list", 0);  // shows its events
    ASSERT_EQ(Describe(panel_->ShownEvents()), Describe({Key(kUsageA, true, 10)}));

    harness_.Click("macro_btn_starredio");
    // The shown macro is deleted from outside while the recording runs.
    ASSERT_EQ(Ivractl("macro delete 0").status, 0);
    script_.Press(KEY_A);
    script_.Release(KEY_A);
    harness_.Click("macro_btn_stopredio");
    // The only message says the recording was kept, naming the new macro.
    EXPECT_EQ(
        messages_,
        std::vector<std::string>{
            QString::fromStdString(Text("macro_recording_kept_text")).arg(QStringLiteral("macro_1")).toStdString()});
    ASSERT_EQ(Macros().Count(), 2u);
    // The second macro, now at index 0, keeps its single event.
    EXPECT_EQ(Describe(FileEvents(0)), Describe(second));
    // The kept macro gets the event that was shown plus the recorded down and up, and takes the
    // name macro_1 after macro_2.
    EXPECT_EQ(FileEvents(1).size(), 3u);  // the events shown and the two recorded
    EXPECT_EQ(panel_->MacroNames(), (QStringList{QStringLiteral("macro_2"), QStringLiteral("macro_1")}));
    EXPECT_EQ(panel_->CurrentMacroIndex(), 1);

    messages_.clear();
    // The kept macro is deleted from outside while the editor shows it.
    ASSERT_EQ(Ivractl("macro delete 1").status, 0);
    ClickItem("macro_action_list", 0);
    // An edit of the deleted macro is refused with a message and writes nothing.
    harness_.Click("macro_inset_moveleftkey_btn");
    EXPECT_EQ(messages_, std::vector<std::string>{Text("macro_deleted_elsewhere_text")});
    ASSERT_EQ(Macros().Count(), 1u);
    EXPECT_EQ(Describe(FileEvents(0)), Describe(second));
    EXPECT_EQ(panel_->MacroNames(), QStringList{QStringLiteral("macro_2")});
    // The editor ends on the remaining macro, showing its events.
    EXPECT_EQ(Describe(panel_->ShownEvents()), Describe(second));
}

}  // namespace
}  // namespace ivra::panels
