#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QMenu>
#include <QColor>
#include <QApplication>
#include <QSet>
#include <QSignalSpy>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "KeyboardPageHarness.h"
#include "shell/AboutWnd.h"
#include "shell/MsgWnd.h"
#include "shell/SkinFrame.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/KeyButtonAccessible.h"
#include "controls/RegisterControls.h"
#include "dui/LanguageResources.h"

namespace ivra::shell {
namespace {

bool Interactive(QAccessible::Role role) {
    static const QSet<QAccessible::Role> kRoles = {
        QAccessible::PushButton, QAccessible::Button,         QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::ComboBox,   QAccessible::Slider,         QAccessible::SpinBox,  QAccessible::EditableText,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::List,     QAccessible::PageTab};
    return kRoles.contains(role);
}

// Every shown interactive control below `root` that assistive tools would
// hear without a name, as "objectName (role)".
QStringList UnnamedControls(QObject* root) {
    QStringList unnamed;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node == nullptr || !node->isValid() || node->state().invisible) return;
        if (Interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject* object = node->object();
            unnamed << (object ? object->objectName() : QStringLiteral("?")) + QStringLiteral(" (") +
                           QString::number(node->role(), 16) + QLatin1Char(')');
        }
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return unnamed;
}

// The main window and each panel of the keyboard page, as a user of a
// screen reader meets them: no interactive control is nameless.
TEST(AccessibilityTest, EveryControlOfTheWindowAndTheKeyboardPanelsHasAName) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    for (const char* tab : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"}) {
        harness.OpenTab(tab);
        const QStringList unnamed = UnnamedControls(&harness.Window());
        EXPECT_TRUE(unnamed.isEmpty()) << tab << ": " << unnamed.join(QStringLiteral(", ")).toStdString();
    }
}

// A key button says its label, its light and what it does instead.
TEST(AccessibilityTest, AKeyButtonSaysItsLabelLightAndAssignment) {
    testing::KeyboardPageHarness harness;  // loads the language
    ASSERT_TRUE(harness.Start());
    const auto text = [](const char* key) { return dui::LanguageResources::Instance().Text(QString::fromLatin1(key)); };
    const QString red = text("key_state_lit_text").arg(text("colour_red_text"));
    EXPECT_EQ(controls::KeyButtonAccessibleName("A", "Ctrl+C", false, true, QColor(255, 0, 0), 255),
              "A, " + red + ", " + text("key_state_assigned_text").arg("Ctrl+C"));
    EXPECT_EQ(controls::KeyButtonAccessibleName("A", "A", true, true, QColor(250, 10, 5), 120), "A, " + red);
    EXPECT_EQ(controls::KeyButtonAccessibleName("A", "A", true, true, QColor(255, 0, 0), 0),
              "A, " + text("key_state_unlit_text"));
    EXPECT_EQ(controls::ColourName(QColor(240, 240, 255)), text("colour_white_text"));
    EXPECT_EQ(controls::ColourName(QColor(0, 0, 255)), text("colour_blue_text"));

    // The page's key buttons answer through Qt's accessibility.
    controls::DeviceKeyButtonUI* key = nullptr;
    for (auto* button : harness.Page()->findChildren<controls::DeviceKeyButtonUI*>()) {
        if (!button->KeyLabel().isEmpty()) {
            key = button;
            break;
        }
    }
    ASSERT_NE(key, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(key);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->text(QAccessible::Name).startsWith(key->KeyLabel() + ", "))
        << node->text(QAccessible::Name).toStdString();
}

// The key picture is one stop of the focus chain: Tab reaches one key, the
// arrows move between keys, Return picks one, and Tab goes on to the panels.
TEST(AccessibilityTest, TheKeyPictureIsOneFocusStopWalkedWithTheArrows) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    harness.OpenTab("key_Op_tab");
    const QList<controls::DeviceKeyButtonUI*> keys = harness.Page()->findChildren<controls::DeviceKeyButtonUI*>();
    ASSERT_GT(keys.size(), 60);
    controls::DeviceKeyButtonUI* stop = nullptr;
    int stops = 0;
    for (controls::DeviceKeyButtonUI* key : keys) {
        if ((key->focusPolicy() & Qt::TabFocus) != 0) {
            stop = key;
            ++stops;
        }
    }
    ASSERT_EQ(stops, 1);
    harness.Window().activateWindow();
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(stop->hasFocus());

    QTest::keyClick(stop, Qt::Key_Right);
    auto* right = qobject_cast<controls::DeviceKeyButtonUI*>(QApplication::focusWidget());
    ASSERT_NE(right, nullptr);
    EXPECT_GT(right->geometry().center().x(), stop->geometry().center().x());
    EXPECT_LT(std::abs(right->geometry().center().y() - stop->geometry().center().y()), stop->height());
    QTest::keyClick(right, Qt::Key_Down);
    auto* below = qobject_cast<controls::DeviceKeyButtonUI*>(QApplication::focusWidget());
    ASSERT_NE(below, nullptr);
    EXPECT_GT(below->geometry().center().y(), right->geometry().center().y());
    // The key focused last holds the stop now.
    EXPECT_NE(below->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_EQ(stop->focusPolicy() & Qt::TabFocus, 0);

    QSignalSpy picked(below, &QAbstractButton::clicked);
    QTest::keyClick(below, Qt::Key_Return);
    EXPECT_EQ(picked.size(), 1);

    QTest::keyClick(below, Qt::Key_Tab);
    EXPECT_EQ(qobject_cast<controls::DeviceKeyButtonUI*>(QApplication::focusWidget()), nullptr);
}

// The tray menu is a window of its own: it has a name and its items say
// what they do and can be pressed; the light-control item says whether it
// is on.
TEST(AccessibilityMenusTest, TheTrayMenuAndItsItemsAreNamed) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    QMenu* menu = harness.Window().TrayMenu();
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::PopupMenu);
    EXPECT_FALSE(node->text(QAccessible::Name).trimmed().isEmpty());
    ASSERT_EQ(node->childCount(), menu->actions().size());
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* item = node->child(i);
        QAction* action = menu->actions().at(i);
        EXPECT_EQ(item->text(QAccessible::Name), action->text()) << action->objectName().toStdString();
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        if (action->objectName() == QLatin1String("control_light")) {
            EXPECT_TRUE(item->state().checkable);
            EXPECT_EQ(item->state().checked, harness.Window().LightControl());
        }
    }
}

// A key button can be pressed by assistive tools as a click presses it.
TEST(AccessibilityActionsTest, AKeyButtonOffersPressAndPicksTheKey) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    harness.OpenTab("key_Op_tab");
    auto* key = harness.Control<controls::DeviceKeyButtonUI>("key_2");
    ASSERT_NE(key, nullptr);
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(key)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    QSignalSpy clicked(key, &QAbstractButton::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.size(), 1);
}

// A colour swatch's "Toggle" and "Press" choose its colour, as a click does.
TEST(AccessibilityActionsTest, AColourSwatchsToggleChoosesItsColour) {
    testing::KeyboardPageHarness harness;
    ASSERT_TRUE(harness.Start());
    harness.OpenTab("deng_Op_tab");
    for (const auto& [swatch, action] : {std::pair{"color_option_3", QAccessibleActionInterface::toggleAction()},
                                         {"color_option_5", QAccessibleActionInterface::pressAction()}}) {
        auto* button = harness.Control<QAbstractButton>(swatch);
        ASSERT_NE(button, nullptr) << swatch;
        const QColor colour(button->property("bkcolor").toString());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(node->actionInterface(), nullptr) << swatch;
        ASSERT_TRUE(node->actionInterface()->actionNames().contains(action)) << swatch;
        node->actionInterface()->doAction(action);
        EXPECT_EQ(harness.Control<QLineEdit>("deng_edit_R")->text(), QString::number(colour.red())) << swatch;
        EXPECT_EQ(harness.Control<QLineEdit>("deng_edit_G")->text(), QString::number(colour.green())) << swatch;
        EXPECT_EQ(harness.Control<QLineEdit>("deng_edit_B")->text(), QString::number(colour.blue())) << swatch;
        EXPECT_TRUE(node->state().checkable) << swatch;
    }
}

}  // namespace
}  // namespace ivra::shell

// The dialogs, as a screen reader meets them.
namespace ivra::shell {
namespace {

const QString kDialogSkin = QStringLiteral(IVRA_SOURCE_DIR "/skin");

// What a shown message box tells assistive tools, and where its focus is.
struct BoxSeen {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString focused;
    bool focusNamed = false;
    QStringList unnamed;
};

// A confirmation is an alert named by its title, opening on a visible,
// named button; Escape answers "no".
TEST(AccessibilityTest, AConfirmationIsANamedAlertThatOpensOnCancel) {
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kDialogSkin + "/lan_en.xml");
    BoxSeen seen;
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(box);
            seen.role = node->role();
            seen.name = node->text(QAccessible::Name);
            QWidget* focus = box->focusWidget();
            seen.focused = focus && focus->isVisible() ? focus->objectName() : QStringLiteral("none");
            if (focus) {
                seen.focusNamed = !QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name).isEmpty();
            }
            seen.unnamed = UnnamedControls(box);
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    EXPECT_EQ(ShowMessageBox(nullptr, kDialogSkin, "Delete", "message_text_22", 96, true, 1), 0);
    EXPECT_EQ(seen.role, QAccessible::AlertMessage);
    EXPECT_EQ(seen.name, "Delete");
    EXPECT_EQ(seen.focused, "cancel_btn");
    EXPECT_TRUE(seen.focusNamed);
    EXPECT_TRUE(seen.unnamed.isEmpty()) << seen.unnamed.join(", ").toStdString();

    // A box with one button opens on it, and Return takes it.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgWnd*>(top);
            if (box == nullptr || !box->isVisible()) continue;
            seen.focused = box->focusWidget() ? box->focusWidget()->objectName() : QStringLiteral("none");
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    EXPECT_EQ(ShowMessageBox(nullptr, kDialogSkin, "", "message_text_22", 96, true, 0), 1);
    EXPECT_EQ(seen.focused, "confirm_btn");
}

// The about window is a named dialog whose title buttons are named and
// drawn, and Escape closes it.
TEST(AccessibilityTest, TheAboutWindowIsANamedDialogThatEscapeCloses) {
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kDialogSkin + "/lan_en.xml");
    AboutWnd about;
    ASSERT_TRUE(about.Create(kDialogSkin, "AboutWnd.ui"));
    QStringList unnamed;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QStringList undrawn;
    QTimer::singleShot(0, [&] {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&about);
        role = node->role();
        name = node->text(QAccessible::Name);
        unnamed = UnnamedControls(&about);
        for (auto* button : about.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text().isEmpty() && button->icon().isNull()) {
                undrawn << button->objectName();
            }
        }
        QTest::keyClick(&about, Qt::Key_Escape);
    });
    about.ShowModal();  // returns once Escape closed it
    EXPECT_EQ(role, QAccessible::Dialog);
    EXPECT_EQ(name, "About");
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    EXPECT_TRUE(undrawn.isEmpty()) << "invisible: " << undrawn.join(", ").toStdString();
    EXPECT_FALSE(about.isVisible());
}

// The background picker is in the accessibility tree while it is open, as a
// named dialog whose colour swatches are named.
TEST(AccessibilityTest, TheBackgroundPickerIsANamedDialogInTheTree) {
    controls::RegisterControlClasses();
    dui::LanguageResources::Instance().LoadLanguage(kDialogSkin + "/lan_en.xml");
    QTemporaryDir dir;
    QPointer<SkinFrame> picker = new SkinFrame(nullptr, dir.filePath("main.ini"));
    ASSERT_TRUE(picker->Create(kDialogSkin, "skin.ui"));
    picker->show();
    picker->GetPaintManager().Find<QAbstractButton>("skin_color")->click();

    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < application->childCount(); ++i) {
        if (application->child(i)->object() == picker) found = application->child(i);
    }
    ASSERT_NE(found, nullptr) << "the picker is not in the application's tree";
    EXPECT_EQ(found->role(), QAccessible::Dialog);
    EXPECT_EQ(found->text(QAccessible::Name), dui::LanguageResources::Instance().Text("skin_frame_name_text"));
    const QStringList unnamed = UnnamedControls(picker);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&picker] { return picker.isNull(); }));  // closed and gone
}

}  // namespace
}  // namespace ivra::shell
