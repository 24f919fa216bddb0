/*
 * Checks the keyboard page's notification routing from end to end. For each listed pair of
 * notification type and control name, RouteNotification picks a route and a number, and
 * PanelForRoute turns that route into a panel object of the running page. That panel's Handle must
 * then accept a PanelNotice built from the same values. The expected panel is compared by Qt
 * meta-object class name. The page is started with scripted services, and a last group checks that
 * each of the four panels refuses a control name no case uses.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include "KeyboardPageHarness.h"
#include "ScriptedInputSource.h"
#include "panels/keyset/KeySetPanel.h"
#include "panels/light/LightPanel.h"
#include "panels/macro/MacroPanel.h"
#include "panels/settings/KeyboardSettingsPanel.h"
#include "shell/PanelForRoute.h"

namespace ivra::shell {
namespace {

// Every control of the keyboard page that a routing table names reaches the
// panel that table names for it, that panel is built on the page, and the
// panel takes the notification as one of its controls' (a panel answers
// false for a control it has nothing for).
TEST(PanelRoutingTest, EveryKeyboardPageControlReachesItsPanel) {
    sim::ScriptedInputSource script;  // outlives the window that borrows it
    testing::KeyboardPageHarness harness;
    // The page's only input source is the scripted one, captured by reference.
    harness.Services().inputSources = [&script] { return std::vector<IInputSource*>{&script}; };
    harness.Services().message = [](const QString&, int, int) { return 0; };  // every question: no
    // The file pickers return an empty path at once, so a click that would open one does not wait
    // for a user.
    harness.Services().openFile = [](const QString&) { return QString(); };
    harness.Services().saveFile = [](const QString&) { return QString(); };
    // Start must succeed before Panels() is dereferenced on the next line.
    ASSERT_TRUE(harness.Start());
    // The page is kept for the accessors KeySet(), Macros() and Settings() used after the loop.
    panels::PageContext& page = *harness.Panels();
    ASSERT_NE(harness.Control("light_combo_modeSelect"), nullptr);  // builds every panel

    // One row per notification: the type string and control name as the page sends them. A control
    // may appear under several types; keyset_keyboard_text_edit has killfocus, setfocus and return
    // rows.
    struct Case {
        const char* type;
        const char* name;
        const char* panel;  // the class that must handle it
    };
    const Case cases[] = {
        {"itemselect", "light_combo_modeSelect", "LightPanel"},
        {"itemselect", "light_combo_custommodeSelect", "LightPanel"},
        {"itemselect", "light_combo_ZZCCmodeSelect", "LightPanel"},
        {"itemselect", "light_combo_audiomodeSelect", "LightPanel"},
        {"valuechanged", "deng_light_slider", "LightPanel"},
        {"valuechanged", "deng_speed_slider", "LightPanel"},
        {"colorchanged", "deng_Color_Pallet", "LightPanel"},
        {"colorchanged", "deng_audioColor_Pallet", "LightPanel"},
        {"click", "color_option_3", "LightPanel"},
        {"click", "audiocolor_option_2", "LightPanel"},
        {"killfocus", "deng_edit_R", "LightPanel"},
        {"killfocus", "deng_edit_G", "LightPanel"},
        {"killfocus", "deng_edit_B", "LightPanel"},
        {"killfocus", "deng_audioedit_R", "LightPanel"},
        {"killfocus", "deng_audioedit_G", "LightPanel"},
        {"killfocus", "deng_audioedit_B", "LightPanel"},
        {"selectchanged", "deng_7color_check", "LightPanel"},
        {"selectchanged", "deng_FXL_check", "LightPanel"},
        {"selectchanged", "deng_FXR_check", "LightPanel"},
        {"selectchanged", "deng_7audiocolor_check", "LightPanel"},
        {"selectchanged", "audio_BkColor_check", "LightPanel"},
        {"selectchanged", "audio_FgColor_check", "LightPanel"},
        {"click", "custom_bright_color_btn", "LightPanel"},
        {"click", "custom_off_color_btn", "LightPanel"},
        {"click", "deng_same_mode", "LightPanel"},
        {"click", "Close_bkColor_btn", "LightPanel"},
        {"click_select_end", "device_key_light", "LightPanel"},
        {"itemselect", "keyset_function_combo", "KeySetPanel"},
        {"itemselect", "keyset_macro_over_combo", "KeySetPanel"},
        {"itemselect", "keyset_mousekey_combo", "KeySetPanel"},
        {"itemselect", "keyset_mouseswing_combo", "KeySetPanel"},
        {"itemselect", "keyset_mousewheel_combo", "KeySetPanel"},
        {"itemselect", "keyset_media_combo", "KeySetPanel"},
        {"itemselect", "keyset_system_combo", "KeySetPanel"},
        {"itemselect", "keyset_macro_combo", "KeySetPanel"},
        {"itemselect", "keyset_combokey_combo", "KeySetPanel"},
        {"killfocus", "keyset_keyboard_text_edit", "KeySetPanel"},
        {"setfocus", "keyset_keyboard_text_edit", "KeySetPanel"},
        {"return", "keyset_keyboard_text_edit", "KeySetPanel"},
        {"killfocus", "keyset_macro_cycle_edit", "KeySetPanel"},
        {"killfocus", "keyset_mousefire_num_edit", "KeySetPanel"},
        {"selectchanged", "key_ComBox_check_2", "KeySetPanel"},
        {"click", "key_butt_keysave", "KeySetPanel"},
        {"click", "key_butt_keydefalut", "KeySetPanel"},
        {"click", "key_butt_keycancel", "KeySetPanel"},
        {"click", "key_butt_prosave", "KeySetPanel"},
        {"itemselect", "macro_name_list", "MacroPanel"},
        {"killfocus", "macro_delay", "MacroPanel"},
        {"itemactivate", "macro_action", "MacroPanel"},
        {"menu", "macro_action", "MacroPanel"},
        {"click", "macro_btn_starredio", "MacroPanel"},
        {"click", "macro_btn_stopredio", "MacroPanel"},
        {"click", "macro_btn_name_add", "MacroPanel"},
        {"click", "macro_btn_name_sub", "MacroPanel"},
        {"click", "macro_btn_name_edit", "MacroPanel"},
        {"click", "macro_btn_save", "MacroPanel"},
        {"click", "macro_btn_cancel", "MacroPanel"},
        {"click", "macro_btn_export", "MacroPanel"},
        {"click", "macro_btn_import", "MacroPanel"},
        {"click", "macro_btn_up", "MacroPanel"},
        {"click", "macro_btn_down", "MacroPanel"},
        {"click", "macro_btn_uptop", "MacroPanel"},
        {"click", "macro_btn_downbottom", "MacroPanel"},
        {"click", "macro_btn_delete", "MacroPanel"},
        {"click", "macro_btn_deleteall", "MacroPanel"},
        {"click", "macro_inset_moveleftkey_btn", "MacroPanel"},
        {"click", "macro_inset_moverightkey_btn", "MacroPanel"},
        {"click", "macro_inset_moveupkey_btn", "MacroPanel"},
        {"click", "macro_inset_movedownkey_btn", "MacroPanel"},
        {"valuechanged", "repeat_rate_slider", "KeyboardSettingsPanel"},
        {"selectchanged", "repeat_delay_check_2", "KeyboardSettingsPanel"},
        {"selectchanged", "polling_rate_option_1", "KeyboardSettingsPanel"},
        {"selectchanged", "winlockflag_option", "KeyboardSettingsPanel"},
        {"selectchanged", "wflag_option", "KeyboardSettingsPanel"},
        {"selectchanged", "6flag_option", "KeyboardSettingsPanel"},
        {"click", "reset_repeat_btn", "KeyboardSettingsPanel"},
    };
    for (const Case& c : cases) {
        // The route picks the panel, and target.number is passed unchanged into the notice below.
        // The check therefore covers the number the router derives as well as the route.
        const RouteTarget target = RouteNotification(c.type, c.name);
        panels::PagePanel* panel = PanelForRoute(page, target.route);
        // A null panel stops the whole test here, not just this case. The printed route name tells
        // which route has no panel on this page.
        ASSERT_NE(panel, nullptr) << c.type << " " << c.name << " (" << RouteName(target.route) << ")";
        // className() includes the namespace, hence the ivra::panels:: prefix on the expected
        // value. A route to the wrong panel fails this EXPECT while the loop goes on.
        const std::string className = panel->metaObject()->className();
        EXPECT_EQ(className, std::string("ivra::panels::") + c.panel) << c.type << " " << c.name;
        // The control is on the page, except the rows the macro editor adds.
        QWidget* sender = harness.Control(c.name);
        if (std::string(c.name) != "macro_action") {
            EXPECT_NE(sender, nullptr) << c.name << " is not on the keyboard page";
        }
        // The sender may be null for macro_action rows, and Handle must accept the notice anyway.
        // The fourth field is always 0 here.
        const panels::PanelNotice notice{QString::fromLatin1(c.type), QString::fromLatin1(c.name), sender, 0,
                                         target.number};
        // EXPECT rather than ASSERT, so every unhandled case in the table is reported in one run.
        EXPECT_TRUE(panel->Handle(notice)) << c.type << " " << c.name << " is not handled by its panel";
    }
    // A control a panel has nothing for is not taken as handled.
    panels::PagePanel* light = PanelForRoute(page, Route::kLightPanel);
    ASSERT_NE(light, nullptr);
    // A panel that answered true for every name would pass the loop above but fails here; the type
    // is one real clicks use.
    EXPECT_FALSE(light->Handle({QStringLiteral("click"), QStringLiteral("no_such_control"), nullptr, 0, 0}));
    EXPECT_FALSE(page.KeySet()->Handle({QStringLiteral("click"), QStringLiteral("no_such_control"), nullptr, 0, 0}));
    EXPECT_FALSE(page.Macros()->Handle({QStringLiteral("click"), QStringLiteral("no_such_control"), nullptr, 0, 0}));
    EXPECT_FALSE(page.Settings()->Handle({QStringLiteral("click"), QStringLiteral("no_such_control"), nullptr, 0, 0}));
}

}  // namespace
}  // namespace ivra::shell
