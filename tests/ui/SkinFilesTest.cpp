// Every skin file builds, and declares each control the windows, panels and
// pages look up by name, with the kind it is used as.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <set>

#include "QtPrinters.h"
#include "SkinTestWindow.h"
#include "controls/DeviceKeyButtonUI.h"
#include "controls/DeviceOptionUI.h"
#include "controls/SelectPanelUI.h"
#include "dui/ResourceIndex.h"

namespace ivra::testing {
namespace {

// The role a named control must play. Button and Option are both QAbstractButton and differ only
// in whether the button is checkable.
enum class Kind {
    Button,
    Option,
    Label,
    Edit,
    RichEdit,
    Combo,
    Slider,
    List,
    Progress,
    TabLayout,
    Container,
    SelectPanel,
    DeviceOption,
    Page
};

// Gives readable kind names for failure messages.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Button: return "button";
        case Kind::Option: return "option";
        case Kind::Label: return "label";
        case Kind::Edit: return "edit";
        case Kind::RichEdit: return "rich edit";
        case Kind::Combo: return "combo";
        case Kind::Slider: return "slider";
        case Kind::List: return "list";
        case Kind::Progress: return "progress";
        case Kind::TabLayout: return "tab layout";
        case Kind::Container: return "container";
        case Kind::SelectPanel: return "select panel";
        case Kind::DeviceOption: return "device option";
        case Kind::Page: return "device page";
    }
    // Reached only for a value outside the enumeration, since every listed kind returns inside the
    // switch.
    return "?";
}

// Each case uses qobject_cast, which yields null when the widget is not of that class or a
// subclass of it. The button cast is done once up front because two cases share it.
bool IsKind(QWidget* w, Kind kind) {
    auto* button = qobject_cast<QAbstractButton*>(w);
    switch (kind) {
        // Buttons are clicked and never stay down; options keep their state.
        case Kind::Button: return button != nullptr && !button->isCheckable();
        case Kind::Option: return button != nullptr && button->isCheckable();
        case Kind::Label: return qobject_cast<QLabel*>(w) != nullptr;
        case Kind::Edit: return qobject_cast<QLineEdit*>(w) != nullptr;
        case Kind::RichEdit: return qobject_cast<QTextEdit*>(w) != nullptr;
        case Kind::Combo: return qobject_cast<QComboBox*>(w) != nullptr;
        case Kind::Slider: return qobject_cast<QAbstractSlider*>(w) != nullptr;
        case Kind::List: return qobject_cast<QListWidget*>(w) != nullptr;
        case Kind::Progress: return qobject_cast<QProgressBar*>(w) != nullptr;
        case Kind::TabLayout: return qobject_cast<QStackedWidget*>(w) != nullptr;
        // A container needs only to exist, so any widget found under the name passes.
        case Kind::Container: return w != nullptr;
        case Kind::SelectPanel: return qobject_cast<controls::SelectPanelUI*>(w) != nullptr;
        case Kind::DeviceOption: return qobject_cast<controls::DeviceOptionUI*>(w) != nullptr;
        case Kind::Page: return qobject_cast<controls::DevicePageUI*>(w) != nullptr;
    }
    // As in KindName, only an out-of-range value gets here.
    return false;
}

// One control a skin must declare, with the name as written. The test upper-cases it before
// looking it up.
struct Expected {
    std::string name;
    Kind kind;
};

// A skin file path, relative to SkinFolder(), with backslash separators, and the controls that
// file must declare. An empty list only requires the file to build.
struct SkinCase {
    const char* file;
    std::vector<Expected> controls;
};

// Builds names numbered from `first` up to `first + count - 1`. For example,
// Family("6533_eq_option_", 13, Kind::Option, 1) gives 6533_eq_option_1 through 6533_eq_option_13.
// With the default first of 0, Family("repeat_delay_check_", 4, ...) gives _0 through _3.
std::vector<Expected> Family(const char* prefix, int count, Kind kind, int first = 0) {
    std::vector<Expected> family;
    // A count of zero or less yields an empty family, because the loop never runs.
    for (int i = first; i < first + count; ++i) family.push_back({prefix + std::to_string(i), kind});
    return family;
}

// Concatenates the parts in order and keeps duplicates. A name listed twice is simply looked up
// twice.
std::vector<Expected> Join(std::initializer_list<std::vector<Expected>> parts) {
    std::vector<Expected> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The controls a keyboard page holds, its included panels' among them.
std::vector<Expected> KeyboardPageControls() {
    // The first part is the explicit list, and the families are added after it. For example,
    // Family("color_option_", 7, ...) adds color_option_0 through color_option_6. Both keyboard
    // skins reuse this list, so a change here applies to both.
    return Join({
        {{"device_key_light", Kind::SelectPanel},
         {"device_function_switch", Kind::TabLayout},
         {"device_key_function_switch", Kind::TabLayout},
         // Profile panel and the function tabs.
         {"device_profile_combo", Kind::Combo},
         {"device_profile_name_edit", Kind::Edit},
         {"profile_menu_layout", Kind::Container},
         {"deng_Op_tab", Kind::Option},
         {"key_Op_tab", Kind::Option},
         {"macro_Op_tab", Kind::Option},
         {"system_Op_tab", Kind::Option},
         {"cursor_Op_tab", Kind::Option},
         {"6533_voice_Op_tab", Kind::Option},
         {"magic_Op_tab", Kind::Option},
         {"Virtual7.1_Op_tab", Kind::Option},
         {"device_add_btn", Kind::Button},
         {"device_sub_btn", Kind::Button},
         {"device_copy_btn", Kind::Button},
         {"device_import_btn", Kind::Button},
         {"device_export_btn", Kind::Button},
         {"device_reset_btn", Kind::Button},
         {"device_profile_edit_save_btn", Kind::Button},
         {"default_btn", Kind::Button},
         {"profile_fun_spread_btn", Kind::Button},
         // Lighting panel.
         {"light_combo_modeSelect", Kind::Combo},
         {"light_combo_custommodeSelect", Kind::Combo},
         {"light_combo_ZZCCmodeSelect", Kind::Combo},
         {"light_combo_audiomodeSelect", Kind::Combo},
         {"deng_light_slider", Kind::Slider},
         {"deng_speed_slider", Kind::Slider},
         {"deng_edit_R", Kind::Edit},
         {"deng_edit_G", Kind::Edit},
         {"deng_edit_B", Kind::Edit},
         {"deng_audioedit_R", Kind::Edit},
         {"deng_audioedit_G", Kind::Edit},
         {"deng_audioedit_B", Kind::Edit},
         {"deng_Color_Pallet", Kind::Container},
         {"deng_audioColor_Pallet", Kind::Container},
         {"deng_colordp_btn", Kind::Button},
         {"deng_audiocolordp_btn", Kind::Button},
         {"deng_7color_check", Kind::Option},
         {"deng_FXL_check", Kind::Option},
         {"deng_FXR_check", Kind::Option},
         {"deng_7audiocolor_check", Kind::Option},
         {"audio_BkColor_check", Kind::Option},
         {"audio_FgColor_check", Kind::Option},
         {"deng_same_mode", Kind::Button},
         {"custom_bright_color_btn", Kind::Button},
         {"custom_off_color_btn", Kind::Button},
         {"Close_bkColor_btn", Kind::Button},
         {"light_color_tablayout", Kind::TabLayout},
         {"lighteffect_layout", Kind::Container},
         {"deng_light_layout", Kind::Container},
         {"deng_speed_layout", Kind::Container},
         {"deng_fx_layout", Kind::Container},
         {"lightcustom_layout", Kind::Container},
         {"light_color_layout", Kind::Container},
         {"light_combo_ZZCCmodeSelectLayout", Kind::Container},
         {"light_combo_AudiomodeSelectLayout", Kind::Container},
         // Key setting panel.
         {"keyset_layout", Kind::Container},
         {"keyset_function_combo", Kind::Combo},
         {"function_switch_tablayout", Kind::TabLayout},
         {"keyset_keyboard_text_edit", Kind::Edit},
         {"keyset_mousekey_combo", Kind::Combo},
         {"keyset_mouseswing_combo", Kind::Combo},
         {"keyset_mousewheel_combo", Kind::Combo},
         {"keyset_mousedpi_combo", Kind::Combo},
         {"keyset_media_combo", Kind::Combo},
         {"keyset_system_combo", Kind::Combo},
         {"keyset_macro_combo", Kind::Combo},
         {"keyset_macro_over_combo", Kind::Combo},
         {"keyset_gunkey_combo", Kind::Combo},
         {"keyset_combokey_combo", Kind::Combo},
         {"keyset_mouseswing_num_edit", Kind::Edit},
         {"keyset_mouseswing_delay_edit", Kind::Edit},
         {"keyset_mouseswing_speed_edit", Kind::Edit},
         {"keyset_mousewheel_num_edit", Kind::Edit},
         {"keyset_mousewheel_delay_edit", Kind::Edit},
         {"keyset_mousewheel_speed_edit", Kind::Edit},
         {"keyset_mousefire_interval_edit", Kind::Edit},
         {"keyset_mousefire_num_edit", Kind::Edit},
         {"keyset_macro_cycle_layout", Kind::Container},
         {"keyset_macro_cycle_edit", Kind::Edit},
         {"key_butt_keysave", Kind::Button},
         {"key_butt_keydefalut", Kind::Button},
         {"key_butt_keycancel", Kind::Button},
         {"key_butt_prosave", Kind::Button},
         // Macro editor.
         {"macro_name_list", Kind::List},
         {"macro_action_list", Kind::List},
         {"macro_edit_macroname", Kind::Edit},
         {"macro_delay", Kind::Edit},
         {"macro_fixed_time_edit", Kind::Edit},
         {"macro_check_time", Kind::Option},
         {"macro_action_layout", Kind::Container},
         {"mouse_move_layout", Kind::Container},
         {"macro_name_tab", Kind::Container},
         {"macro_tab_macroaction_edit", Kind::Container},
         {"macro_tab_macrodelay_edit", Kind::Container},
         {"mouse_x_left_edit", Kind::Edit},
         {"mouse_x_right_edit", Kind::Edit},
         {"mouse_y_up_edit", Kind::Edit},
         {"mouse_y_down_edit", Kind::Edit},
         {"macro_btn_starredio", Kind::Button},
         {"macro_btn_stopredio", Kind::Button},
         {"macro_btn_name_add", Kind::Button},
         {"macro_btn_name_sub", Kind::Button},
         {"macro_btn_name_edit", Kind::Button},
         {"macro_btn_save", Kind::Button},
         {"macro_btn_cancel", Kind::Button},
         {"macro_btn_export", Kind::Button},
         {"macro_btn_import", Kind::Button},
         {"macro_btn_up", Kind::Button},
         {"macro_btn_down", Kind::Button},
         {"macro_btn_uptop", Kind::Button},
         {"macro_btn_downbottom", Kind::Button},
         {"macro_btn_delete", Kind::Button},
         {"macro_btn_deleteall", Kind::Button},
         {"macro_inset_moveleftkey_btn", Kind::Button},
         {"macro_inset_moverightkey_btn", Kind::Button},
         {"macro_inset_moveupkey_btn", Kind::Button},
         {"macro_inset_movedownkey_btn", Kind::Button},
         // Keyboard settings.
         {"repeat_rate_slider", Kind::Slider},
         {"repeat_delay_time_label1", Kind::Label},
         {"repeat_input_richedit", Kind::RichEdit},
         {"reset_repeat_btn", Kind::Button},
         {"winlockflag_option", Kind::Option},
         {"wflag_option", Kind::Option},
         {"6flag_option", Kind::Option},
         {"windowdeviceset_0", Kind::Button},
         {"windowdeviceset_1", Kind::Button}},
        Family("repeat_delay_check_", 4, Kind::Option),
        Family("polling_rate_option_", 4, Kind::Option),
        Family("key_ComBox_check_", 5, Kind::Option),
        Family("color_option_", 7, Kind::Option),
        Family("audiocolor_option_", 7, Kind::Option),
    });
}

// Builds a fresh table on each call. Device pages put their page control first, with the kind
// Page, and then the controls of the panels they include. Files with an empty list, such as
// VirtualSet.xml, are checked only for building.
std::vector<SkinCase> SkinCases() {
    return {
        {"main.ui",
         {{"root", Kind::Container},
          {"closebtn", Kind::Button},
          {"maxbtn", Kind::Button},
          {"restorebtn", Kind::Button},
          {"minbtn", Kind::Button},
          {"skinbtn", Kind::Button},
          {"setbtn", Kind::Button},
          {"control_light_status", Kind::Button},
          {"device_switch", Kind::TabLayout},
          {"device_power_switch", Kind::TabLayout},
          {"device_select_layout", Kind::Container},
          {"device_select_prev", Kind::Button},
          {"device_select_next", Kind::Button},
          {"No_device_Link", Kind::Container},
          {"nodevice_ok_btn", Kind::Button},
          {"setting_progress", Kind::Progress},
          {"text_test", Kind::Label}}},
        {"menu.ui", {{"exit", Kind::Button}}},
        {"MsgWnd.ui",
         {{"MessageTitle", Kind::Label},
          {"MessageText", Kind::Label},
          {"confirm_btn", Kind::Button},
          {"cancel_btn", Kind::Button},
          {"closebtn", Kind::Button}}},
        {"AboutWnd.ui",
         {{"closebtn", Kind::Button},
          {"maxbtn", Kind::Button},
          {"restorebtn", Kind::Button},
          {"minbtn", Kind::Button},
          {"menubtn", Kind::Button},
          {"homepage_btn", Kind::Button},
          {"text_test", Kind::Label},
          {"software_ver_label", Kind::Label}}},
        {"skin.ui",
         {{"skin_tab", Kind::TabLayout},
          {"skin_image_btn", Kind::Button},
          {"skin_color_btn", Kind::Button},
          {"skin_color", Kind::Option},
          {"skin_image", Kind::Option},
          {"skin_reset", Kind::Button},
          {"skin_Custom", Kind::Button}}},
        {"XML\\CustomControlXML\\DeviceOption.xml",
         {{"device_option", Kind::DeviceOption},
          {"device_select", Kind::Option},
          {"synchro_device_select", Kind::Option},
          {"device_select_name", Kind::Label}}},
        {"XML\\CustomControlXML\\MpDevicePower.xml",
         {{"device_power_Layout", Kind::Container},
          {"device_power_value", Kind::Label},
          {"device_wuxian_logo", Kind::Label},
          {"device_Power_progress", Kind::Progress},
          {"device_power_status", Kind::Label},
          {"device_phone_type", Kind::Label}}},
        {"XML\\CustomControlXML\\ShootControl.xml", Join({{{"shootdate_save_btn", Kind::Button},
                                                           {"shootdate_reset_btn", Kind::Button},
                                                           {"shootdate_import_btn", Kind::Button},
                                                           {"shootdate_export_btn", Kind::Button},
                                                           {"bullet_selected_prev", Kind::Button},
                                                           {"bullet_selected_next", Kind::Button},
                                                           {"bullet_x_eidt", Kind::Edit},
                                                           {"bullet_y_eidt", Kind::Edit},
                                                           {"bullet_delay_eidt", Kind::Edit},
                                                           {"bullet_x_check", Kind::Option},
                                                           {"bullet_y_check", Kind::Option}},
                                                          Family("shoot_gun_op_", 4, Kind::Option),
                                                          Family("bullet_op_", 30, Kind::Option),
                                                          {{"shoot_image_display_switch", Kind::TabLayout},
                                                           {"bullet_select_index", Kind::Label},
                                                           {"bullet_edit_layout", Kind::Container}}})},
        {"XML\\CustomControlXML\\Voice6533Control.xml", Join({{{"custom_eq_name_combo", Kind::Combo},
                                                               {"hs_EQ_btn_save", Kind::Button},
                                                               {"hs_EQ_btn_delete", Kind::Button},
                                                               {"6533_MicIn_slider", Kind::Slider},
                                                               {"6533_MicMoniter_slider", Kind::Slider},
                                                               {"6533_MicIn_option", Kind::Option},
                                                               {"6533_MicMoniter_option", Kind::Option},
                                                               {"custom_eq_name_edit", Kind::Edit},
                                                               {"custom_eq_option_layout", Kind::Container}},
                                                              Family("6533_eq_hz_slider_", 10, Kind::Slider),
                                                              Family("6533_eq_option_", 13, Kind::Option, 1)})},
        {"XML\\CustomControlXML\\MagicControl.xml",
         Join({{{"magic_enable_option", Kind::Option}, {"magic_option_layout", Kind::Container}},
               Family("magic_option_", 4, Kind::Option, 1)})},
        {"XML\\CustomControlXML\\VirtualSet.xml", {}},
        {"XML\\Menus\\macro_action_menu.xml", {}},
        {"XML\\DeviceXml\\keyboarddevice.xml", Join({{{"keyboard_device", Kind::Page}}, KeyboardPageControls()})},
        {"XML\\DeviceXml\\mousedevice.xml", Join({{{"mouse_device", Kind::Page},
                                                   {"mouse_device_seting_layout", Kind::TabLayout},
                                                   {"mouse_option_layout", Kind::Container},
                                                   {"mouse_device_key_light", Kind::SelectPanel},
                                                   {"pointer_speed_slider", Kind::Slider},
                                                   {"pointer_precision_check", Kind::Option},
                                                   {"double_click_slider", Kind::Slider},
                                                   {"scrolls_page_check", Kind::Option},
                                                   {"scroll_speed_slider", Kind::Slider},
                                                   {"windowdeviceset_0", Kind::Button},
                                                   {"windowdeviceset_1", Kind::Button},
                                                   {"device_setkeyinfo_list", Kind::List},
                                                   {"text_test", Kind::Label},
                                                   {"device_tishi_info", Kind::Container},
                                                   {"DeviceProfileItem", Kind::Container},
                                                   {"LightControlItem", Kind::Container},
                                                   {"KeySetControlItem", Kind::Container},
                                                   {"MacroControlItem", Kind::Container},
                                                   {"ShootControlItem", Kind::Container},
                                                   {"device_function_switch", Kind::TabLayout},
                                                   {"device_key_function_switch", Kind::TabLayout}},
                                                  Family("mouse_device_seting_option_", 2, Kind::Option),
                                                  Family("DPI_layout_", 5, Kind::Container),
                                                  Family("DPI_enable_check_", 5, Kind::Option),
                                                  Family("DPI_slider_", 5, Kind::Slider),
                                                  Family("DPI_edit_", 5, Kind::Edit),
                                                  Family("polling_rate_option_", 5, Kind::Option),
                                                  Family("key_", 7, Kind::Container),
                                                  Family("light_", 6, Kind::Container),
                                                  Family("light_0_", 6, Kind::Container)})},
        {"XML\\DeviceXml\\mousepaddevice.xml", Join({{{"mousepad_device", Kind::Page},
                                                      {"mousepad_device_key_light", Kind::SelectPanel},
                                                      {"DeviceProfileItem", Kind::Container},
                                                      {"LightControlItem", Kind::Container},
                                                      {"device_phone_type", Kind::Label},
                                                      {"device_function_switch", Kind::TabLayout},
                                                      {"device_key_function_switch", Kind::TabLayout}},
                                                     Family("light_", 15, Kind::Container)})},
        {"XML\\DeviceXml\\de6533device.xml", Join({{{"headset_device", Kind::Page},
                                                    {"DeviceProfileItem", Kind::Container},
                                                    {"LightControlItem", Kind::Container},
                                                    {"Voice6533ControlItem", Kind::Container},
                                                    {"MagicControlItem", Kind::Container},
                                                    {"VirtualSetItem", Kind::Container},
                                                    {"device_power_Layout", Kind::Container},
                                                    {"device_function_switch", Kind::TabLayout},
                                                    {"device_key_function_switch", Kind::TabLayout}},
                                                   Family("light_", 13, Kind::Container)})},
        {"XML\\DeviceXml\\keyboarddevice_7210.xml",
         Join({{{"keyboard_device_7210", Kind::Page}}, KeyboardPageControls()})},
    };
}

// Each file gets its own SkinTestWindow, so controls from one skin can never satisfy a lookup for
// another.
TEST(SkinFiles, EveryFileDeclaresTheControlsLookedUpWithTheirKinds) {
    for (const SkinCase& skin : SkinCases()) {
        SCOPED_TRACE(skin.file);
        SkinTestWindow window;
        QString error;
        // ASSERT ends the whole test at the first file that fails to build. The builder's error
        // text is printed with it.
        ASSERT_TRUE(window.Create(SkinFolder(), QString::fromLatin1(skin.file), &error)) << error.toStdString();
        for (const Expected& expected : skin.controls) {
            // Names are looked up without case, as the windows do.
            QWidget* control = window.GetPaintManager().FindControl(QString::fromStdString(expected.name).toUpper());
            // A missing control stops the test, because the next line dereferences it. Later files
            // are then not checked.
            ASSERT_NE(control, nullptr) << expected.name << " is missing";
            // The message gives the actual class name, so a wrong widget type in a skin is easy to
            // spot.
            EXPECT_TRUE(IsKind(control, expected.kind)) << expected.name << " should be a " << KindName(expected.kind)
                                                        << ", is a " << control->metaObject()->className();
        }
    }
}

// Options that pick one of several choices must carry the same non-empty "group" property. Their
// exclusivity is keyed on that property.
TEST(SkinFiles, OptionsThatSelectOneOfManyShareAGroup) {
    struct GroupCase {
        const char* file;
        std::vector<const char*> options;
    };
    // The same file appears in several rows, one per group. The test checks only that each row
    // agrees within itself, not that rows differ from one another. A one-entry row, like
    // device_select, checks only that a group is present.
    const GroupCase cases[] = {
        {"skin.ui", {"skin_image", "skin_color"}},
        {"XML\\DeviceXml\\keyboarddevice.xml",
         {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab", "cursor_Op_tab", "6533_voice_Op_tab",
          "magic_Op_tab", "Virtual7.1_Op_tab"}},
        {"XML\\DeviceXml\\keyboarddevice.xml",
         {"repeat_delay_check_0", "repeat_delay_check_1", "repeat_delay_check_2", "repeat_delay_check_3"}},
        {"XML\\DeviceXml\\keyboarddevice.xml",
         {"polling_rate_option_0", "polling_rate_option_1", "polling_rate_option_2", "polling_rate_option_3"}},
        {"XML\\DeviceXml\\keyboarddevice.xml", {"deng_FXL_check", "deng_FXR_check"}},
        {"XML\\CustomControlXML\\DeviceOption.xml", {"device_select"}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.file);
        SkinTestWindow window;
        ASSERT_TRUE(window.Create(SkinFolder(), QString::fromLatin1(c.file)));
        QString group;
        for (const char* name : c.options) {
            // Unlike the previous test, these names are looked up exactly as written.
            QWidget* option = window.GetPaintManager().FindControl(QString::fromLatin1(name));
            ASSERT_NE(option, nullptr) << name;
            // A property that was never set gives an invalid QVariant, whose string is empty, so
            // that case fails the check below.
            const QString own = option->property("group").toString();
            EXPECT_FALSE(own.isEmpty()) << name << " has no group";
            // The first option with a group sets the reference value. Each later option must match
            // it. If the first had no group, the second one's group becomes the reference.
            if (group.isEmpty()) group = own;
            EXPECT_EQ(own, group) << name;
        }
    }
    // The selector entries form the group the device option table names.
    SkinTestWindow entry;
    // The string path converts to QString implicitly. The file must still build on its own.
    ASSERT_TRUE(entry.Create(SkinFolder(), "XML\\CustomControlXML\\DeviceOption.xml"));
    // Pins the group's name literally as "tab_header_device", not just as some shared group.
    EXPECT_EQ(entry.GetPaintManager().FindControl("device_select")->property("group").toString(), "tab_header_device");
}

// The keyboard's key positions as its key matrix places them (rows top to
// bottom); the picture must hold a key and a light button for each.
const std::vector<int>& MatrixPositions() {
    // Built once, on the first call. The returned reference stays valid for every later call.
    // Numbers absent from the list, such as 13 through 20, are positions with no key, and they
    // must have no button.
    static const std::vector<int> positions = {
        0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12, 35, 56, 37, 58,        // row 0
        21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33, 34, 38, 39, 40,  41,   // row 1
        42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54, 55, 59, 60, 61,  119,  // row 2
        63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75, 76, 77, 78,            // row 3
        84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96, 97, 98, 99, 118,       // row 4
        105, 106, 107, 108, 109, 110, 112, 113, 114, 115, 116, 117,                            // row 5
    };
    return positions;
}

// Runs the same key layout against both keyboard skins. Each must draw exactly these positions,
// with no duplicates, no overlaps, nothing outside the panel, and a light image on every key.
TEST(SkinFiles, KeyboardPicturesHoldOneKeyButtonPerPositionThatShowsItsLight) {
    for (const char* file : {"XML\\DeviceXml\\keyboarddevice.xml", "XML\\DeviceXml\\keyboarddevice_7210.xml"}) {
        SCOPED_TRACE(file);
        SkinTestWindow window;
        ASSERT_TRUE(window.Create(SkinFolder(), QString::fromLatin1(file)));
        auto* panel = window.GetPaintManager().Find<controls::SelectPanelUI>("device_key_light");
        ASSERT_NE(panel, nullptr);
        // The buttons are taken from the panel itself, so only key buttons that the panel reports
        // count.
        const QList<controls::DeviceKeyButtonUI*> buttons = panel->KeyButtons();
        std::map<QString, controls::DeviceKeyButtonUI*> byName;
        for (auto* button : buttons) {
            // emplace returns false as its second member when the name is already in the map. That
            // catches two buttons sharing one object name.
            EXPECT_TRUE(byName.emplace(button->objectName(), button).second)
                << "twice: " << button->objectName().toStdString();
        }
        // The size must equal the position count, and each position must be present below.
        // Together these mean the names are exactly key_<position> for each listed position.
        EXPECT_EQ(byName.size(), MatrixPositions().size()) << "one drawn control per position, and none for a "
                                                              "position the keyboard lacks";
        for (int position : MatrixPositions()) {
            // Map operator[] inserts a null entry for a missing name. The assertion below then
            // reports that key.
            auto* key = byName[QStringLiteral("key_%1").arg(position)];
            ASSERT_NE(key, nullptr) << "key_" << position;
            // contains on a rectangle requires the whole key rectangle to lie inside the panel's
            // rect, not merely to touch it.
            EXPECT_TRUE(panel->rect().contains(key->geometry())) << position << " is off the picture";
            // Every position in the matrix must show its LED, so an empty light image fails.
            EXPECT_FALSE(key->LightImage().isEmpty()) << "key_" << position << " shows no LED";
        }
        // No two keys overlap.
        for (int a : MatrixPositions()) {
            for (int b : MatrixPositions()) {
                // Skips comparing a key with itself and the mirrored pair. With 98 positions, that
                // leaves 98 × 97 / 2 = 4753 comparisons.
                if (a >= b) continue;
                // Both keys exist by this point, because the previous loop asserted each one. So
                // these lookups never insert null.
                EXPECT_FALSE(byName[QStringLiteral("key_%1").arg(a)]->geometry().intersects(
                    byName[QStringLiteral("key_%1").arg(b)]->geometry()))
                    << "key_" << a << " overlaps key_" << b;
            }
        }
    }
}

// Loads the real res.xml. Identifiers are matched without case: "xml_msg" finds MsgWnd.ui. An
// unknown identifier gives an empty string. Every listed identifier must name a file that exists
// in the skin folder.
TEST(SkinFiles, ResourceIndexNamesTheWindowSkins) {
    dui::ResourceIndex index;
    QString error;
    ASSERT_TRUE(index.Load(QDir(SkinFolder()).filePath("res.xml"), &error)) << error.toStdString();
    EXPECT_EQ(index.File("XML_MAIN"), "main.ui");
    EXPECT_EQ(index.File("xml_msg"), "MsgWnd.ui");
    // An unknown identifier returns an empty name rather than failing.
    EXPECT_EQ(index.File("XML_NONE"), "");
    // Each file name is resolved against the skin folder, so the index holds paths relative to
    // that folder.
    for (const QString& id : index.Ids()) {
        EXPECT_TRUE(QFile::exists(QDir(SkinFolder()).filePath(index.File(id)))) << id.toStdString();
    }
}

// Loads malformed and edge-case index files. A failed load must report an error and leave the
// index empty, and even a successful load replaces the earlier entries rather than adding to them.
TEST(SkinFiles, ResourceIndexRefusesWhatIsNotAnIndex) {
    struct Case {
        const char* what;
        const char* text;  // null: no file at all
        bool loads;
        int ids;
    };
    // The id counts show the rules. Unknown elements are skipped. A Skin without a file attribute
    // fails the whole load. "A" and "a" count as one id.
    const Case cases[] = {
        {"missing file", nullptr, false, 0},
        {"not XML", "<Resources><Skin id=", false, 0},
        {"other root", "<Skins><Skin id=\"A\" file=\"a.ui\"/></Skins>", false, 0},
        {"entry without a file", "<Resources><Skin id=\"A\"/></Resources>", false, 0},
        {"empty index", "<Resources/>", true, 0},
        {"unknown entries skipped", "<Resources><Font name=\"x\"/><Skin id=\"A\" file=\"a.ui\"/></Resources>", true, 1},
        {"repeated id: the last file wins",
         "<Resources><Skin id=\"A\" file=\"a.ui\"/><Skin id=\"a\" file=\"b.ui\"/></Resources>", true, 1},
    };
    // Each case writes its own file, named after its description, inside this temporary folder.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what) + ".xml");
        // The "missing file" case writes nothing, so its path does not exist. The QFile is closed
        // when this block ends, so its text is flushed before Load reads it.
        if (c.text != nullptr) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.text);
        }
        dui::ResourceIndex index;
        // Starts from the real index so that each case can check what a second load does to
        // entries that are already there.
        index.Load(QDir(SkinFolder()).filePath("res.xml"));
        QString error;
        EXPECT_EQ(index.Load(path, &error), c.loads);
        // An error message is expected exactly when loading fails, and none on success.
        EXPECT_EQ(error.isEmpty(), c.loads);
        // Counts ids after the load. A failing load must leave zero, and a successful one only the
        // new file's entries.
        EXPECT_EQ(index.Ids().size(), c.ids) << "a failed load leaves the index empty";
        // XML_MAIN came from the first load. It must be gone whether the second load failed or
        // succeeded.
        EXPECT_FALSE(index.Has("XML_MAIN"));
    }
    // Reloads the repeated-id file on its own to see which entry won.
    dui::ResourceIndex index;
    ASSERT_TRUE(index.Load(dir.filePath("repeated id: the last file wins.xml")));
    // Looking up "A" finds the later entry, declared as "a", so the later file replaces the
    // earlier one.
    EXPECT_EQ(index.File("A"), "b.ui");
}

}  // namespace
}  // namespace ivra::testing
