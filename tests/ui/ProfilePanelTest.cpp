/*
 * Exercises the device profile panel (DeviceProfileUI) on widgets built from the shipped skin,
 * with its ProfileStore writing into a temporary folder, and checks both what the panel shows and
 * what the profile files hold. PanelHarness builds the panel and feeds it click and itemselect
 * notifications the way the main window routes them. It also replaces the message box with a
 * recorder whose answer each test sets; file dialogs, the program picker and the unlink choice are
 * likewise replaced per test. Further tests cover tab visibility by device capabilities, a delayed
 * choice landing on its own page in the main window, changes made by the program at IVRACTL_PATH,
 * and ProfileFollower switching profiles as linked programs take the focus.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "QtPrinters.h"
#include "base/JsonHelpers.h"
#include "drivers/keyboard/KeyboardCapabilities.h"
#include "profile/DeviceProfileUI.h"
#include "shell/MainWnd.h"
#include "shell/ProfileFollower.h"
#include "shell/QtOwnerThread.h"
#include "shell/QtTimerService.h"
#include "dui/DialogBuilder.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "SimHidBackend.h"

namespace ivra::profile::ui {
namespace {

namespace fs = std::filesystem;

// Skin and default data both come from the source tree, so the tests use the files that ship.
const QString kSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");
const fs::path kDefaultData = fs::path(IVRA_SOURCE_DIR) / "DefaultData";

// One profile panel built from the shipped skin, its clicks and choices
// routed to the panel as the main window routes them, and a message box
// that records what it was asked and gives a set answer.
class PanelHarness : public dui::INotifyUI {
public:
    // Builds the widget from the skin's DeviceProfile.xml. On failure it reports the builder's
    // error and leaves panel null, which every caller asserts on. The PaintManager sends the
    // widget's notifications to this harness's Notify.
    PanelHarness(const fs::path& dataFolder, const char* kindName) {
        QString error;
        dui::DialogBuilder builder(kSkin);
        widget.reset(builder.Create(QStringLiteral("XML\\CustomControlXML\\DeviceProfile.xml"), nullptr, &error));
        if (!widget) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        paint = std::make_unique<dui::PaintManager>(this);
        paint->AttachRoot(widget.get());
        fs::create_directories(dataFolder);
        ProfileStoreSetup setup;
        setup.dataFolder = dataFolder;
        // The default data file is named after the kind; "keyboard" gives
        // DefaultData/keyboard.Json.
        setup.defaultDataFile = kDefaultData / (std::string(kindName) + ".Json");
        panel = std::make_unique<DeviceProfileUI>(widget.get(), setup);
        // Each question is recorded as its key, then "?" when buttons is 1, then a space and the
        // number when number is 0 or more. The delete confirmation (key message_text_4, buttons 1,
        // no number) is recorded as "message_text_4?".
        panel->SetMessageBox([this](const QString& key, int buttons, int number) {
            asked.push_back(key.toStdString() + (buttons == 1 ? "?" : "") +
                            (number >= 0 ? " " + std::to_string(number) : ""));
            return answer;
        });
        widget->show();
    }
    // Resets the panel before the paint manager, and both before the widget they were built on
    // goes with the remaining members.
    ~PanelHarness() override {
        panel.reset();
        paint.reset();
    }

    // Every notification is recorded as "type name" for the tab test; only clicks and the profile
    // combo's itemselect reach the panel.
    void Notify(dui::TNotifyUI& msg) override {
        const QString name = dui::ControlName(msg.sender);
        notifications.push_back(msg.type.toStdString() + " " + name.toStdString());
        if (msg.type == QLatin1String("click")) panel->OnClick(name);
        if (msg.type == QLatin1String("itemselect") && name == QLatin1String("device_profile_combo")) {
            panel->OnItemSelect();
        }
    }

    // Searches the whole widget tree by name; qobject_cast gives null both for a missing control
    // and for one of another type.
    template <class T = QWidget>
    T* Control(const char* name) const {
        return qobject_cast<T*>(dui::PaintManager::FindSubControlByName(widget.get(), QString::fromLatin1(name)));
    }
    // A real mouse click, so the button reaches the panel by the same notification path a user's
    // click takes. The ASSERT returns only from Click, so the calling test goes on after a missing
    // button.
    void Click(const char* name) {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Returns an empty list if the combo is missing.
    QStringList ComboTexts() const {
        QStringList texts;
        auto* combo = Control<QComboBox>("device_profile_combo");
        for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }
    // The name goes into the edit first, because the panel takes it from there when the save
    // button is clicked.
    void Rename(const QString& name) {
        Control<QLineEdit>("device_profile_name_edit")->setText(name);
        Click("device_profile_edit_save_btn");
    }

    std::unique_ptr<QWidget> widget;
    std::unique_ptr<dui::PaintManager> paint;
    std::unique_ptr<DeviceProfileUI> panel;
    std::vector<std::string> asked;
    std::vector<std::string> notifications;
    // 1 is the yes answer; the tests set 0 to decline a confirmation.
    int answer = 1;
};

// temp is declared before harness, so it exists when the harness initializer calls Folder().
class ProfilePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(harness.panel);
        // A fresh folder starts with the single profile profile1, which the tests below build on.
        ASSERT_TRUE(harness.panel->LoadProfileList());
    }
    fs::path Folder() const { return fs::path(temp.path().toStdString()) / "keyboard"; }
    fs::path Temp(const char* name) const { return fs::path(temp.path().toStdString()) / name; }

    QTemporaryDir temp;
    PanelHarness harness{Folder(), "keyboard"};  // NOLINT(readability-identifier-naming)
};

TEST_F(ProfilePanelTest, AddCopyAndDeleteWithItsConfirmation) {
    EXPECT_EQ(harness.ComboTexts(), QStringList{"profile1"});
    EXPECT_EQ(harness.Control<QLineEdit>("device_profile_name_edit")->text(), "profile1");

    // The new profile becomes the selected one, in the panel and the list
    // file alike; a copy does not change the selection.
    harness.Click("device_add_btn");
    EXPECT_EQ(harness.Control<QComboBox>("device_profile_combo")->currentIndex(), 1);
    EXPECT_EQ(harness.Control<QLineEdit>("device_profile_name_edit")->text(), "profile2");
    harness.Click("device_copy_btn");
    // The copy is appended at the end under the name "profile2 copy", while the selection stays on
    // index 1.
    EXPECT_EQ(harness.ComboTexts(), (QStringList{"profile1", "profile2", "profile2 copy"}));
    EXPECT_EQ(harness.Control<QComboBox>("device_profile_combo")->currentIndex(), 1);
    // ListSelection is the selection stored in the list file, checked here alongside the combo.
    EXPECT_EQ(harness.panel->Store().ListSelection(), 1);
    EXPECT_TRUE(harness.asked.empty());

    // Declined: nothing is deleted.
    harness.answer = 0;
    harness.Click("device_sub_btn");
    EXPECT_EQ(harness.asked, std::vector<std::string>{"message_text_4?"});
    EXPECT_EQ(harness.ComboTexts().size(), 3);

    // The file path is taken before deleting, because afterwards the current profile is another
    // one.
    const fs::path deleted = harness.panel->Store().CurrentProfileFile();
    ASSERT_TRUE(fs::exists(deleted));
    harness.answer = 1;
    harness.Click("device_sub_btn");
    EXPECT_EQ(harness.ComboTexts(), (QStringList{"profile1", "profile2 copy"}));
    // Deleting index 1 of three leaves the selection on index 0.
    EXPECT_EQ(harness.Control<QComboBox>("device_profile_combo")->currentIndex(), 0);
    EXPECT_FALSE(fs::exists(deleted));

    // What the panel shows is what the files say.
    ProfileStore reread({Folder(), kDefaultData / "keyboard.Json", 1});
    ASSERT_TRUE(reread.LoadProfileList());
    EXPECT_EQ(reread.Names(), (std::vector<std::string>{"profile1", "profile2 copy"}));
    EXPECT_EQ(reread.CurrentIndex(), 0);
}

TEST_F(ProfilePanelTest, TheLastProfileIsNeverDeletedNorAskedAbout) {
    // With one profile left, no confirmation is asked and nothing is removed.
    harness.Click("device_sub_btn");
    EXPECT_TRUE(harness.asked.empty());
    EXPECT_EQ(harness.ComboTexts(), QStringList{"profile1"});
}

TEST_F(ProfilePanelTest, RenameRefusalsAndSuccess) {
    harness.Click("device_add_btn");  // "profile2", now the selected one
    struct Case {
        const char* name;
        const char* message;  // "" for none
        const char* current;  // the selected profile's name afterwards
    };
    // The rows run in order on the same selected profile, so only "Gaming" actually changes its
    // name.
    const Case cases[] = {
        {"PROFILE1", "message_text_5", "profile2"},  // taken, without regard to case
        {"   ", "message_text_25", "profile2"},
        {"", "", "profile2"},          // an empty edit does nothing
        {"profile2", "", "profile2"},  // its own name: silently done
        {"Gaming", "", "Gaming"},
    };
    for (const Case& c : cases) {
        harness.asked.clear();
        harness.Rename(QString::fromLatin1(c.name));
        const std::vector<std::string> expected =
            *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(harness.asked, expected) << '"' << c.name << '"';
        // The added profile sits at index 1; value() gives an empty string if the combo holds
        // fewer items.
        EXPECT_EQ(harness.ComboTexts().value(1), QString::fromLatin1(c.current)) << '"' << c.name << '"';
    }
    ProfileStore reread({Folder(), kDefaultData / "keyboard.Json", 1});
    ASSERT_TRUE(reread.LoadProfileList());
    EXPECT_EQ(reread.Names(), (std::vector<std::string>{"profile1", "Gaming"}));
}

TEST_F(ProfilePanelTest, ResetOnlyAfterConfirmation) {
    const fs::path file = harness.panel->Store().CurrentProfileFile();
    Json::Value changed = ReadJson(file);
    // A key the default data does not have, so a reset must remove it.
    changed["userMarker"] = 1;
    ASSERT_TRUE(WriteJson(file, changed));

    harness.answer = 0;
    harness.Click("device_reset_btn");
    EXPECT_EQ(harness.asked, std::vector<std::string>{"message_text_22?"});
    EXPECT_TRUE(ReadJson(file).isMember("userMarker"));

    harness.answer = 1;
    harness.Click("device_reset_btn");
    const Json::Value reset = ReadJson(file);
    EXPECT_FALSE(reset.isMember("userMarker"));
    // The reset keeps the profile's name and id while restoring the default content.
    EXPECT_EQ(StringMember(reset, "profilename"), "profile1");
    EXPECT_EQ(StringMember(reset, "profileUUID"), harness.panel->Store().CurrentProfileId());
}

// A file that is no profile is not imported, and the window says so in the
// user's language, then why; a cancelled choice says nothing.
TEST_F(ProfilePanelTest, ExportThenImportAndForeignFilesAreRefusedAloud) {
    const fs::path exported = Temp("out.json");
    // The export writes to this path instead of asking the user.
    harness.panel->SetSaveFileDialog([&] { return QString::fromStdString(exported.string()); });
    harness.Click("device_export_btn");
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(StringMember(ReadJson(exported), "profilename"), "profile1");

    Json::Value noId = ReadJson(exported);
    noId.removeMember("profileUUID");
    ASSERT_TRUE(WriteJson(Temp("noid.json"), noId));
    // One file has no profileUUID, one is not JSON, and missing.json is never created, giving
    // three different reasons for refusal.
    std::ofstream(Temp("broken.json")) << "{ not json";

    // Each refusal must begin with the translated refusal text and a newline, followed by a
    // non-empty reason.
    const std::string refused =
        dui::LanguageResources::Instance().Text(QStringLiteral("profile_not_imported_text")).toStdString() + "\n";
    QString chosen;
    harness.panel->SetOpenFileDialog([&] { return chosen; });
    for (const char* name : {"noid.json", "broken.json", "missing.json"}) {
        harness.asked.clear();
        chosen = QString::fromStdString(Temp(name).string());
        harness.Click("device_import_btn");
        EXPECT_EQ(harness.ComboTexts().size(), 1) << name;
        ASSERT_EQ(harness.asked.size(), 1u) << name;
        EXPECT_TRUE(harness.asked[0].starts_with(refused)) << harness.asked[0];
        EXPECT_GT(harness.asked[0].size(), refused.size()) << "no reason given for " << name;
    }
    harness.asked.clear();
    chosen.clear();  // cancelled
    harness.Click("device_import_btn");
    EXPECT_EQ(harness.ComboTexts().size(), 1);

    // The exported file has a profileUUID and imports without any message, adding a second
    // profile.
    chosen = QString::fromStdString(exported.string());
    harness.Click("device_import_btn");
    EXPECT_EQ(harness.ComboTexts().size(), 2);
    EXPECT_TRUE(harness.asked.empty());
}

// From index 2, Up, Up, Down passes through 1, 0 and back to 1. The store still holds 2 while the
// choice waits, and once the delay ends only index 1 is applied, exactly once.
TEST_F(ProfilePanelTest, QuickChoicesApplyOnlyTheLastOnce) {
    harness.Click("device_add_btn");
    harness.Click("device_add_btn");  // the third profile is selected now
    QSignalSpy applied(harness.panel.get(), &DeviceProfileUI::ProfileApplied);
    auto* combo = harness.Control<QComboBox>("device_profile_combo");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_TRUE(harness.panel->ApplyPending());
    EXPECT_EQ(harness.panel->Store().CurrentIndex(), 2);
    // QTRY_COMPARE keeps the event loop running until the delayed apply fires or the wait runs
    // out.
    QTRY_COMPARE(applied.size(), 1);
    EXPECT_EQ(applied[0][0].toInt(), 1);
    EXPECT_EQ(harness.panel->Store().CurrentIndex(), 1);
    EXPECT_EQ(harness.panel->Store().ListSelection(), 1);
    EXPECT_FALSE(harness.panel->ApplyPending());
    // Waits past the apply delay to show that the earlier choices of index 0 and 1 were dropped
    // rather than queued.
    QTest::qWait(DeviceProfileUI::kApplyDelayMs + 100);  // nothing more is coming
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(ProfilePanelTest, SpreadButtonTogglesTheMenu) {
    QWidget* menu = harness.Control("profile_menu_layout");
    ASSERT_NE(menu, nullptr);
    // The toggle is checked against the starting state, whatever the skin sets it to.
    const bool before = menu->isHidden();
    harness.Click("profile_fun_spread_btn");
    EXPECT_NE(menu->isHidden(), before);
    harness.Click("profile_fun_spread_btn");
    EXPECT_EQ(menu->isHidden(), before);
}

TEST_F(ProfilePanelTest, SelectingATabRaisesNoNotification) {
    const char* tabs[] = {"deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
                          "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
    // A type selects the tab at index type − 1; type 3, for example, checks macro_Op_tab. Types 0
    // and 9 have no tab, so all eight must be unchecked.
    for (int type : {3, 8, 1, 0, 9}) {
        harness.notifications.clear();
        harness.panel->SelectFunctionTab(type);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(harness.Control<QAbstractButton>(tabs[i])->isChecked(), i + 1 == type)
                << "type " << type << ' ' << tabs[i];
        }
        // Selecting tabs in code raises no notification, so nothing reaches Notify.
        EXPECT_TRUE(harness.notifications.empty()) << "type " << type;
    }
}

TEST(ProfilePanelTabsTest, EachKindHidesTheTabsItHasNot) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // What a device of each kind has, as far as the tabs go.
    DeviceCapabilities pad;
    // The pad has only linear lights; the headset copies it and adds one audio setting.
    pad.lights.shape = LightZoneShape::kLinear;
    DeviceCapabilities headset = pad;
    headset.audio = {{"volume", 0, 100, true}};
    // The mouse has keys, macros, one setting and DPI stages, so it hides none of the listed tabs.
    DeviceCapabilities mouse;
    mouse.keyCount = 6;
    mouse.macros = true;
    mouse.settings = {{"rate", 0, 3, true}};
    mouse.dpi.stages = 5;
    struct Case {
        DeviceCapabilities capabilities;
        const char* kindName;
        std::vector<const char*> hidden;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {KeyboardCapabilities(),
         "keyboard",
         {"cursor_Op_tab"},
         {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"}},
        {pad, "MousePad", {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"}, {"deng_Op_tab"}},
        {headset,
         "HD",
         {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"},
         {"deng_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"}},
        {mouse, "mouse", {}, {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"}},
    };
    for (const Case& c : cases) {
        // Each kind gets its own data folder and the default data file named after it.
        PanelHarness harness(fs::path(temp.path().toStdString()) / c.kindName, c.kindName);
        ASSERT_TRUE(harness.panel);
        harness.panel->LoadProfileList();
        harness.panel->HideAbsentTabs(c.capabilities);
        for (const char* name : c.hidden) EXPECT_TRUE(harness.Control(name)->isHidden()) << c.kindName << ' ' << name;
        for (const char* name : c.shown) EXPECT_FALSE(harness.Control(name)->isHidden()) << c.kindName << ' ' << name;
    }
}

// The main window applies a chosen profile to the page it was chosen on,
// even when another device is shown before the pause ends.
TEST(ProfilePanelMainWndTest, AChoiceLandsOnItsOwnPage) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // XDG_DATA_HOME points into the temporary folder so the window's profile files land there.
    // Restore puts the old value back when the test returns, including after a failed ASSERT.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", temp.path().toUtf8());
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isEmpty()) qunsetenv("XDG_DATA_HOME");
            else qputenv("XDG_DATA_HOME", value);
        }
    } restore{oldData};

    sim::SimHidBackend backend;
    backend.SetInstantTimeouts(true);
    shell::MainWnd window(backend, DeviceCatalogue::Shipped());
    QString error;
    ASSERT_TRUE(window.Create(kSkin, QStringLiteral("main.ui"), &error)) << error.toStdString();
    QTRY_VERIFY(window.isVisible());
    ASSERT_NE(window.Strip(), nullptr);

    SelectorStrip& strip = *window.Strip();
    // A page gets its profile panel once its device is there.
    for (size_t i = 0; i < strip.Size(); ++i) strip.ShowEntry(i, true, false);
    std::vector<std::pair<size_t, DeviceProfileUI*>> panels;  // strip index, panel
    for (size_t i = 0; i < strip.Size(); ++i) {
        // ProfilePanelOf gives null for a device whose page has no profile panel; those entries
        // are skipped.
        if (DeviceProfileUI* panel = window.ProfilePanelOf(strip.At(i).Device())) panels.emplace_back(i, panel);
    }
    ASSERT_GE(panels.size(), 2u);
    auto [indexA, panelA] = panels[0];
    auto [indexB, panelB] = panels[1];
    // Different list files mean the two panels keep separate stores.
    ASSERT_NE(panelA->Store().ListFile(), panelB->Store().ListFile());

    strip.ShowEntry(indexA, true, true);
    auto* add = qobject_cast<QAbstractButton*>(
        dui::PaintManager::FindSubControlByName(panelA->Panel(), QStringLiteral("device_add_btn")));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(panelA->Store().Names().size(), 2u);
    ASSERT_EQ(panelA->Store().CurrentIndex(), 1);  // the new one

    auto* comboA = qobject_cast<QComboBox*>(
        dui::PaintManager::FindSubControlByName(panelA->Panel(), QStringLiteral("device_profile_combo")));
    ASSERT_NE(comboA, nullptr);
    QSignalSpy appliedA(panelA, &DeviceProfileUI::ProfileApplied);
    QSignalSpy appliedB(panelB, &DeviceProfileUI::ProfileApplied);
    // Up from the new profile at index 1 chooses index 0. Page B is shown before the delay ends,
    // yet the choice must be applied to A and leave B untouched.
    QTest::keyClick(comboA, Qt::Key_Up);
    ASSERT_TRUE(panelA->ApplyPending());
    strip.ShowEntry(indexB, true, true);  // another device is now current

    QTRY_COMPARE(appliedA.size(), 1);
    EXPECT_EQ(panelA->Store().CurrentIndex(), 0);
    EXPECT_EQ(panelA->Store().ListSelection(), 0);
    EXPECT_EQ(appliedB.size(), 0);
    EXPECT_EQ(panelB->Store().CurrentIndex(), 0);
}

TEST_F(ProfilePanelTest, WhatAnotherProgramChangesIsTakenInAndARepairIsShown) {
    QSignalSpy loaded(harness.panel.get(), &DeviceProfileUI::ExternalChangeLoaded);
    // The program runs on the test's temporary folder, so it edits the same files the panel
    // watches.
    const std::string ivractl = std::string("'") + IVRACTL_PATH + "' --data-dir '" + temp.path().toStdString() + "' ";
    ASSERT_EQ(std::system((ivractl + "profile add >/dev/null").c_str()), 0);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(harness.ComboTexts(), (QStringList{"profile1", "profile2"}));
    // The outside add leaves the panel's selection on profile1.
    EXPECT_EQ(harness.Control<QComboBox>("device_profile_combo")->currentIndex(), 0);
    ASSERT_EQ(std::system((ivractl + "profile rename Work >/dev/null").c_str()), 0);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(harness.ComboTexts(), (QStringList{"profile1", "Work"}));

    // An unreadable selected profile is replaced, and the user is told.
    const std::string id = ReadJson(Folder() / "ProfileList.ini")["profilelist"][1]["profileUUID"].asString();
    // Truncating the file to "{" makes it unreadable for the next load.
    std::ofstream(Folder() / (id + ".Json"), std::ios::trunc) << "{";
    PanelHarness second(Folder(), "keyboard");
    ASSERT_TRUE(second.panel->LoadProfileList());
    // The message about the replaced profile comes after loading, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.asked.empty(); }, 2000));
    EXPECT_NE(second.asked[0].find("\"Work\" could not be read"), std::string::npos) << second.asked[0];
    // The replacement file carries the profile's former name.
    EXPECT_EQ(ReadJson(Folder() / (id + ".Json"))["profilename"], "Work");
}

// Linking from the panel: the picker's name goes into the list file, the
// panel shows it, a program linked to another profile is refused with the
// reason, and unlinking asks which of several links to drop.
TEST_F(ProfilePanelTest, LinksProgramsToTheCurrentProfileAndUnlinksThem) {
    // English texts are loaded so that the label and message contents can be matched.
    ASSERT_TRUE(dui::LanguageResources::Instance().LoadLanguage(kSkin + "/lan_en.xml"));
    QStringList offered;
    QString picked = QStringLiteral("game.exe");
    harness.panel->SetProgramPicker([&] { return picked; });
    std::optional<QString> unlinkChoice = QString();
    harness.panel->SetUnlinkChoice([&](const QStringList& linked) {
        offered = linked;
        return unlinkChoice;
    });
    auto* label = harness.Control<QLabel>("profile_link_label");
    auto* unlink = harness.Control<QAbstractButton>("device_unlink_btn");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(unlink, nullptr);
    EXPECT_TRUE(label->isHidden());
    EXPECT_FALSE(unlink->isEnabled());

    harness.Click("device_link_btn");
    picked = QStringLiteral("steam_app_570");
    // Both programs are linked to profile1, the selected profile.
    harness.Click("device_link_btn");
    EXPECT_EQ(harness.panel->Store().ListRoot().LinkedProgramsAt(0),
              (std::vector<std::string>{"game.exe", "steam_app_570"}));
    EXPECT_FALSE(label->isHidden());
    EXPECT_TRUE(label->text().contains(QStringLiteral("game.exe, steam_app_570"))) << label->text().toStdString();
    EXPECT_TRUE(unlink->isEnabled());
    const Json::Value stored = ReadJson(Folder() / "ProfileList.ini");
    EXPECT_EQ(stored["profilelist"][0]["profileislink"].asInt(), 1);
    // The list file keeps the link as a flag plus the names joined with "|".
    EXPECT_EQ(stored["profilelist"][0]["profilelinkmame"].asString(), "game.exe|steam_app_570");

    // Another profile cannot take a linked program; the message says which
    // profile has it. The picker cancelled changes nothing.
    harness.Click("device_add_btn");
    // A different case of a linked name is still refused, and the message names the owning
    // profile.
    picked = QStringLiteral("GAME.EXE");
    harness.Click("device_link_btn");
    ASSERT_EQ(harness.asked.size(), 1u);
    EXPECT_NE(harness.asked[0].find("profile1"), std::string::npos) << harness.asked[0];
    // An empty pick counts as cancelled and adds no link.
    picked.clear();
    harness.Click("device_link_btn");
    EXPECT_TRUE(harness.panel->Store().ListRoot().LinkedProgramsAt(1).empty());
    EXPECT_TRUE(label->isHidden());

    // Back on the first profile: two links, so the user is asked; cancelled
    // keeps both, one name drops that one, the last goes without asking.
    harness.Control<QComboBox>("device_profile_combo")->setCurrentIndex(0);
    // OnItemSelect is called directly, as Notify would after an itemselect from the combo.
    harness.panel->OnItemSelect();
    // The unlink button is enabled once the delayed apply has made profile1 current.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unlink->isEnabled(); }, 5000));
    // nullopt means the user cancelled the choice; both links remain.
    unlinkChoice = std::nullopt;
    harness.Click("device_unlink_btn");
    EXPECT_EQ(offered, (QStringList{"game.exe", "steam_app_570"}));
    EXPECT_EQ(harness.panel->Store().ListRoot().LinkedProgramsAt(0).size(), 2u);
    unlinkChoice = QStringLiteral("game.exe");
    harness.Click("device_unlink_btn");
    EXPECT_EQ(harness.panel->Store().ListRoot().LinkedProgramsAt(0), std::vector<std::string>{"steam_app_570"});
    offered.clear();
    // With one link left, the choice callback is not called, and the link flag in the file drops
    // to 0.
    harness.Click("device_unlink_btn");
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(harness.panel->Store().ListRoot().LinkedProgramsAt(0).empty());
    EXPECT_EQ(ReadJson(Folder() / "ProfileList.ini")["profilelist"][0]["profileislink"].asInt(), 0);
}

// An activation (a linked program, D-Bus) selects and applies at once,
// drops a choice still waiting, and is not taken for the user's own choice.
TEST_F(ProfilePanelTest, ActivationSelectsAtOnceAndIsNoUserChoice) {
    harness.Click("device_add_btn");
    harness.Click("device_add_btn");
    QSignalSpy chosen(harness.panel.get(), &DeviceProfileUI::ProfileChosenByUser);
    QSignalSpy applied(harness.panel.get(), &DeviceProfileUI::ProfileApplied);
    harness.Control<QComboBox>("device_profile_combo")->setCurrentIndex(1);
    harness.panel->OnItemSelect();
    // A user's choice of index 1 is now waiting for its delay.
    ASSERT_TRUE(harness.panel->ApplyPending());

    std::string error;
    const std::string first = harness.panel->Store().ListRoot().IdAt(0);
    // Activation applies index 0 at once, drops the waiting choice, and emits ProfileApplied
    // without ProfileChosenByUser.
    ASSERT_TRUE(harness.panel->ActivateProfile(first, error)) << error;
    EXPECT_FALSE(harness.panel->ApplyPending());
    EXPECT_EQ(harness.panel->Store().CurrentIndex(), 0);
    EXPECT_EQ(harness.panel->Store().ListSelection(), 0);
    EXPECT_EQ(harness.Control<QComboBox>("device_profile_combo")->currentIndex(), 0);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(chosen.count(), 0);

    // An id no profile has fails with an error mentioning "no profile".
    EXPECT_FALSE(harness.panel->ActivateProfile("1999_01_01_00_00_00_000", error));
    EXPECT_NE(error.find("no profile"), std::string::npos) << error;

    harness.Control<QComboBox>("device_profile_combo")->setCurrentIndex(2);
    harness.panel->OnItemSelect();
    // A choice made through the combo is reported as the user's own once its delay has passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 5000));
}

// A program watch the test drives: it records how the follower runs it and
// hands the follower's switcher the programs the test names.
class FakeProgramWatch final : public IProgramWatch {
public:
    ProgramWatchMode Mode() const override { return ProgramWatchMode::kActiveWindow; }
    std::string Description() const override { return "the test's watch"; }
    bool Start(IProgramWatchSink& newSink) override {
        sink = &newSink;
        ++starts;
        return true;
    }
    // Counts a stop only while started, so a Stop without a Start leaves stops unchanged.
    void Stop() override {
        if (sink != nullptr) ++stops;
        sink = nullptr;
    }
    // Keeps the names the follower passes, for the test to compare.
    void SetLinkedNames(std::vector<std::string> names) override { linked = std::move(names); }

    IProgramWatchSink* sink = nullptr;
    int starts = 0;
    int stops = 0;
    std::vector<std::string> linked;
};

ProgramIdentity Program(int pid, const char* comm) {
    ProgramIdentity program;
    program.pid = pid;
    program.comm = comm;
    return program;
}

// The window's follower: the watch runs only while a profile is linked, a
// linked program that keeps the focus selects its profile through the panel
// and leaving it brings the one before back, and every change of the current
// profile is announced (for D-Bus) with the profile's name.
TEST_F(ProfilePanelTest, TheWindowFollowsLinkedProgramsThroughThePanel) {
    shell::QtOwnerThread owner;
    shell::QtTimerService timers;
    FakeProgramWatch* watch = nullptr;
    // The factory runs while the follower is constructed, so watch is set straight after.
    shell::ProfileFollower follower(owner, timers, [&] {
        auto made = std::make_unique<FakeProgramWatch>();
        watch = made.get();
        return made;
    });
    ASSERT_NE(watch, nullptr);
    QSignalSpy changed(&follower, &shell::ProfileFollower::ProfileChanged);
    harness.Click("device_add_btn");  // profile2, selected
    follower.AddPanel("keyboard", harness.panel.get());
    // With no profile linked, the watch has not been started.
    EXPECT_EQ(watch->starts, 0);
    EXPECT_FALSE(follower.WatchText().isEmpty());

    harness.panel->SetProgramPicker([] { return QStringLiteral("shooter"); });
    // Linking the first program starts the watch and passes it the linked names.
    harness.Click("device_link_btn");  // profile2 follows "shooter"
    EXPECT_EQ(watch->starts, 1);
    EXPECT_EQ(watch->linked, std::vector<std::string>{"shooter"});
    ASSERT_NE(watch->sink, nullptr);

    // Back on profile1, then the linked program takes the focus.
    std::string error;
    // Names match without regard to case, so "PROFILE1" finds profile1.
    ASSERT_TRUE(follower.ActivateProfileByName("keyboard", "PROFILE1", error)) << error;
    EXPECT_EQ(harness.panel->Store().CurrentIndex(), 0);
    watch->sink->OnFocusedProgram(Program(40, "shooter"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return harness.panel->Store().CurrentIndex() == 1; }, 5000));
    // Focus moving to an unlinked program brings back profile1, the profile before.
    watch->sink->OnFocusedProgram(Program(41, "editor"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return harness.panel->Store().CurrentIndex() == 0; }, 5000));
    // Three changes in order: the activation to profile1, the switch to profile2, and the return
    // to profile1. Each signal carries the kind first and the profile name second.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(1).toString(), QStringLiteral("profile1"));
    EXPECT_EQ(changed.at(1).at(1).toString(), QStringLiteral("profile2"));
    EXPECT_EQ(changed.at(2).at(0).toString(), QStringLiteral("keyboard"));
    EXPECT_EQ(changed.at(2).at(1).toString(), QStringLiteral("profile1"));

    EXPECT_FALSE(follower.ActivateProfileByName("keyboard", "nothing", error));
    EXPECT_NE(error.find("no profile named"), std::string::npos) << error;
    // A kind with no panel added to the follower is refused as well.
    EXPECT_FALSE(follower.ActivateProfileByName("mouse", "profile1", error));

    // The last link gone, the watch stops.
    harness.Control<QComboBox>("device_profile_combo")->setCurrentIndex(1);
    harness.panel->OnItemSelect();
    // profile2 must be current before unlinking, so the test waits for the delayed apply; its
    // single link goes without asking, and the watch stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !harness.panel->ApplyPending(); }, 5000));
    harness.Click("device_unlink_btn");
    EXPECT_EQ(watch->stops, 1);
}

}  // namespace
}  // namespace ivra::profile::ui
