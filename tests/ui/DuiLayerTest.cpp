/*
 * Tests the skin layer by building a window from a test skin and driving its controls with real
 * mouse and key events. TestWindow records each notification it gets as a Seen entry and each
 * message reaching HandleMessage. The tests then check the order and values of those records.
 * SetUp registers a factory class before Create so the skin's TestPanel tags can be built. The
 * window's own CreateControl builds the other custom class. The window is shown, made active and
 * exposed before any test body runs.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "QtPrinters.h"
#include "dui/ControlFactory.h"
#include "dui/LanguageResources.h"
#include "dui/WindowImplBase.h"

namespace ivra::dui {
namespace {

// One recorded notification: its type, the sender's control name and wParam. The tests read wParam
// as the slider's value (60) or the combo's new index (1).
struct Seen {
    QString type;
    QString sender;
    quintptr wParam;
};

class TestWindow : public WindowImplBase {
public:
    QString GetWindowClassName() const override { return QStringLiteral("TestWindow"); }
    void InitWindow() override { ++initCount; }
    void Notify(TNotifyUI& msg) override { seen.push_back({msg.type, ControlName(msg.sender), msg.wParam}); }
    QWidget* CreateControl(const QString& className, QWidget* parent) override {
        // The name is matched without regard to case. Every other class gets nullptr, and the
        // tests expect the factory to build TestPanel instead.
        if (className.compare(QStringLiteral("kestrelkeyboarddevice"), Qt::CaseInsensitive) == 0) {
            auto* page = new QFrame(parent);
            // madeBy tells the tests which creator built a control: "window" here, "factory" in
            // SetUp.
            page->setProperty("madeBy", "window");
            return page;
        }
        return nullptr;
    }
    // Records the message and reports it handled. The posting test counts these entries to see
    // when a posted message arrives.
    bool HandleMessage(uint message, quintptr wParam, qintptr lParam) override {
        messages.push_back({message, wParam, lParam});
        return true;
    }
    // Returns the types from one sender, in arrival order, matched by exact name. For example,
    // clicking key_Op_tab, switching to it, then clicking it again gives click, selectchanged,
    // click.
    QStringList Types(const QString& sender) const {
        QStringList types;
        for (const Seen& s : seen) {
            if (s.sender == sender) types << s.type;
        }
        return types;
    }
    std::vector<Seen> seen;
    std::vector<std::tuple<uint, quintptr, qintptr>> messages;
    int initCount = 0;
};

class DuiLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before Create so every TestPanel tag in the skin is built by this lambda,
        // including the one in the included file.
        ControlFactory::Instance().RegistControl(QStringLiteral("TestPanel"), [](QWidget* parent) {
            auto* panel = new QLabel(parent);
            panel->setProperty("madeBy", "factory");
            return panel;
        });
        QString error;
        // On failure, the error text explains why the skin could not be built.
        ASSERT_TRUE(window.Create(IVRA_UI_TEST_DATA_DIR, QStringLiteral("window.ui"), &error)) << error.toStdString();
        window.show();
        // The window must be active and exposed before QTest sends input, or clicks would not move
        // focus.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <class T>
    T* Control(const char* name) {
        return window.GetPaintManager().Find<T>(QString::fromLatin1(name));
    }
    TestWindow window;
};

TEST_F(DuiLayerTest, BuildsTheSkinWithCustomControlsAndIncludes) {
    EXPECT_EQ(window.initCount, 1);
    PaintManager& pm = window.GetPaintManager();
    // Names are found without regard to case.
    EXPECT_EQ(pm.FindControl("KEY_BUTT_PROSAVE"), pm.FindControl("key_butt_prosave"));
    ASSERT_NE(pm.FindControl("Key_Butt_Prosave"), nullptr);
    EXPECT_EQ(pm.FindControl("page")->property("madeBy").toString(), "window");
    EXPECT_EQ(pm.FindControl("panel")->property("madeBy").toString(), "factory");
    // The included file's own custom tags come from the factory.
    EXPECT_EQ(pm.FindControl("included_panel")->property("madeBy").toString(), "factory");
    QWidget* holder = pm.FindControl("include_holder");
    // The search covers only holder's subtree. So a name lookup there ignores case, and
    // DPI_edit_1, which lies outside the holder, is not found.
    EXPECT_EQ(PaintManager::FindSubControlByName(holder, "INCLUDED_LABEL"), pm.FindControl("included_label"));
    EXPECT_EQ(PaintManager::FindSubControlByName(holder, "DPI_edit_1"), nullptr);

    // QTRY_COMPARE keeps processing events until the comparison holds, because windowinit may
    // arrive after Create returns. Exactly one windowinit, from root, is expected.
    QTRY_COMPARE(window.Types("root"), QStringList{"windowinit"});

    TestWindow broken;
    QString error;
    // Create fails here, and its error must mention missing.ui even though missing.xml is the name
    // passed in.
    EXPECT_FALSE(broken.Create(IVRA_UI_TEST_DATA_DIR, QStringLiteral("missing.xml"), &error));
    EXPECT_TRUE(error.contains("missing.ui"));
}

TEST_F(DuiLayerTest, AnEditLosesFocusBeforeTheClickThatTookIt) {
    auto* edit = Control<QLineEdit>("DPI_edit_1");
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "800");
    QTest::mouseClick(Control<QAbstractButton>("key_butt_prosave"), Qt::LeftButton);
    QStringList order;
    for (const Seen& s : window.seen) {
        if (s.type != "windowinit") order << s.type + ":" + s.sender;
    }
    // There are three textchanged entries, one per typed character of "800". killfocus must come
    // before the button's click.
    EXPECT_EQ(order, (QStringList{"setfocus:DPI_edit_1", "textchanged:DPI_edit_1", "textchanged:DPI_edit_1",
                                  "textchanged:DPI_edit_1", "killfocus:DPI_edit_1", "click:key_butt_prosave"}));
}

TEST_F(DuiLayerTest, OptionGroupsSelectOneOrNone) {
    auto* light = Control<QAbstractButton>("deng_Op_tab");
    auto* keys = Control<QAbstractButton>("key_Op_tab");
    QTest::mouseClick(light, Qt::LeftButton);
    EXPECT_TRUE(light->isChecked());
    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_TRUE(keys->isChecked());
    EXPECT_FALSE(light->isChecked());
    QTest::mouseClick(keys, Qt::LeftButton);  // clicking the selected one keeps it
    EXPECT_TRUE(keys->isChecked());
    // Only the click that changed the selection adds selectchanged. The second click on the
    // already selected option does not.
    EXPECT_EQ(window.Types("key_Op_tab"), (QStringList{"click", "selectchanged", "click"}));
    PaintManager::SelectOption(keys, false);  // a group may end with none selected
    EXPECT_FALSE(keys->isChecked());
    EXPECT_FALSE(light->isChecked());
}

TEST_F(DuiLayerTest, SlidersCombosAndReturn) {
    auto* slider = Control<QSlider>("DPI_slider_2");
    // While the slider is held down, each set value is reported as movevaluechanged. Releasing it
    // reports one valuechanged whose wParam is the last value, 60.
    slider->setSliderDown(true);
    slider->setValue(40);
    slider->setValue(60);
    slider->setSliderDown(false);
    EXPECT_EQ(window.Types("DPI_slider_2"), (QStringList{"movevaluechanged", "movevaluechanged", "valuechanged"}));
    EXPECT_EQ(window.seen.back().wParam, 60u);

    auto* combo = Control<QComboBox>("device_profile_combo");
    combo->addItems({"profile1", "profile2"});
    combo->setFocus();
    // After addItems the combo is at index 0, so Key_Down moves it to 1 and records one itemselect
    // with wParam 1.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(window.Types("device_profile_combo"), QStringList{"itemselect"});
    EXPECT_EQ(window.seen.back().wParam, 1u);

    QTest::mouseClick(Control<QLineEdit>("DPI_edit_1"), Qt::LeftButton);
    QTest::keyClick(Control<QLineEdit>("DPI_edit_1"), Qt::Key_Return);
    EXPECT_TRUE(window.Types("DPI_edit_1").contains("return"));
}

TEST_F(DuiLayerTest, TimersAreOneShotAndReplaced) {
    PaintManager& pm = window.GetPaintManager();
    // Each emission's second argument is the timer id, read below as fired[i][1].
    QSignalSpy fired(&pm, &PaintManager::TimerFired);
    QWidget* owner = pm.FindControl("page");
    pm.SetTimer(owner, 1055, 5);
    pm.SetTimer(owner, 1055, 20);  // replaces the first
    pm.SetTimer(owner, 1032, 1);
    // Killed before its 1 ms interval passes, so 1032 never fires.
    pm.KillTimer(owner, 1032);
    EXPECT_TRUE(pm.HasTimer(owner, 1055));
    EXPECT_FALSE(pm.HasTimer(owner, 1032));
    ASSERT_TRUE(fired.wait(2000));
    pm.SetTimer(owner, 7, 30);  // a later timer: the killed and replaced ones had their chance
    ASSERT_TRUE(fired.wait(2000));
    // Exactly two firings: 1055 at its replacing 20 ms interval, and 7. Neither the replaced 5 ms
    // timer nor the killed one fired. Because timers are one-shot, 1055 is gone afterwards.
    ASSERT_EQ(fired.size(), 2);
    EXPECT_EQ(fired[0][1].toInt(), 1055);
    EXPECT_EQ(fired[1][1].toInt(), 7);
    EXPECT_FALSE(pm.HasTimer(owner, 1055));
    // Each firing also reaches the window as a timer notification sent by page.
    EXPECT_EQ(window.Types("page"), (QStringList{"timer", "timer"}));
}

TEST_F(DuiLayerTest, LanguageTextsAreAppliedAndKeptOnAFailedLoad) {
    LanguageResources& language = LanguageResources::Instance();
    // LanguageResources is a single shared instance, so the language loaded here outlasts this
    // test.
    ASSERT_TRUE(language.LoadLanguage(QString(IVRA_UI_TEST_DATA_DIR) + "/lan_en.xml"));
    language.ReloadText(&window);
    auto* label = Control<QLabel>("included_label");
    EXPECT_EQ(label->text(), "Hello");
    EXPECT_EQ(language.LanguageName(), "English");
    QString error;
    // window.ui is not a language file, so loading fails. The texts loaded before stay in place,
    // as the next line checks.
    EXPECT_FALSE(language.LoadLanguage(QString(IVRA_UI_TEST_DATA_DIR) + "/window.ui", &error));
    EXPECT_EQ(language.Text("hello_text"), "Hello");
    // An unknown key comes back as the key itself.
    EXPECT_EQ(language.Text("no_such_key"), "no_such_key");
}

TEST_F(DuiLayerTest, PostedMessagesRunLaterOnTheWindowThread) {
    // PostMessage only queues, so nothing is recorded until QTRY_COMPARE runs the event loop.
    // SendMessage delivers at once and returns HandleMessage's result.
    window.PostMessage(0x0C12, 3, 0);
    EXPECT_TRUE(window.messages.empty());
    QTRY_COMPARE(window.messages.size(), 1u);
    EXPECT_EQ(std::get<0>(window.messages[0]), 0x0C12u);
    EXPECT_TRUE(window.SendMessage(0x0C13, 4, 0));
    EXPECT_EQ(window.messages.size(), 2u);
}

}  // namespace
}  // namespace ivra::dui
