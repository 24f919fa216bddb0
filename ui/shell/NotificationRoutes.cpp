/*
 * Maps a skin notification, given by its type and the sending control's name, to a RouteTarget:
 * the part of the program that handles it, plus a number. RouteNotification picks one table per
 * notification type. Lookup checks a control's lowercased name first against the table's exact
 * names, which carry a fixed number, and then against its prefixes, which take their number from
 * the name through SplitIndexedName. When the type or the name matches nothing, the result is a
 * default RouteTarget. RouteName gives each route a readable name.
 */
#include "shell/NotificationRoutes.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "base/TextHelpers.h"

namespace ivra::shell {
namespace {

// Lowers byte by byte. Each char goes through unsigned char, because std::tolower must not be
// given a negative value.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// An exact control name with its route. Its number is fixed in the table, as with the function
// tabs' 1 to 8.
struct Exact {
    const char* name;
    Route route;
    int number;
};

// A prefix entry. The number comes from the control's own name rather than from the table.
struct Prefix {
    const char* prefix;
    Route route;
};

// Both lists are searched in order, and the first match wins. Because the lists are built in the
// call expression, they live until Lookup returns.
RouteTarget Lookup(std::string_view controlName, std::initializer_list<Exact> exact,
                   std::initializer_list<Prefix> prefixes) {
    // Matching ignores case only on the control's side, so every table entry must be written in
    // lowercase.
    const std::string name = Lower(controlName);
    // Exact names are tried before any prefix. In the click table, "key_butt_keysave" therefore
    // reaches kKeySetPanel even though it begins with the "key_" prefix.
    for (const Exact& e : exact) {
        if (name == e.name) return {e.route, e.number};
    }
    std::string prefix;
    int number = 0;
    // Only names that SplitIndexedName splits reach the prefix list, and the number it yields
    // becomes the target's number. A name it does not split can match only an exact entry.
    if (SplitIndexedName(name, prefix, number)) {
        for (const Prefix& p : prefixes) {
            // The comparison is equality, not starts-with. So "dpi_slider_" and
            // "norvo_dpi_slider_" stay apart, and every table prefix, each ending in an
            // underscore, must equal the whole split prefix.
            if (prefix == p.prefix) return {p.route, number};
        }
    }
    // No match gives a default RouteTarget.
    return {};
}

}  // namespace

// Several controls share one route with number 0. All the profile, macro and recoil buttons fall
// into this group, so the receiving panel must tell them apart by the control's name.
// "nodevice_ok_btn" closes the main window, as "closebtn" does. The indexed prefixes carry the
// control's index as the number.
RouteTarget RouteClick(std::string_view controlName) {
    return Lookup(controlName,
                  {
                      {"closebtn", Route::kCloseMainWindow, 0},
                      {"nodevice_ok_btn", Route::kCloseMainWindow, 0},
                      {"minbtn", Route::kMinimise, 0},
                      {"maxbtn", Route::kMaximise, 0},
                      {"restorebtn", Route::kRestore, 0},
                      {"skinbtn", Route::kSkinPicker, 0},
                      {"setbtn", Route::kOpenSettings, 0},
                      {"control_light_status", Route::kLightControlToggle, 0},
                      {"device_select_prev", Route::kSelectPreviousEntry, 0},
                      {"device_select_next", Route::kSelectNextEntry, 0},
                      {"default_btn", Route::kProfilePanel, 0},
                      {"device_export_btn", Route::kProfilePanel, 0},
                      {"device_import_btn", Route::kProfilePanel, 0},
                      {"device_reset_btn", Route::kProfilePanel, 0},
                      {"device_profile_edit_save_btn", Route::kProfilePanel, 0},
                      {"profile_fun_spread_btn", Route::kProfilePanel, 0},
                      {"device_add_btn", Route::kProfilePanel, 0},
                      {"device_sub_btn", Route::kProfilePanel, 0},
                      {"device_copy_btn", Route::kProfilePanel, 0},
                      {"device_link_btn", Route::kProfilePanel, 0},
                      {"device_unlink_btn", Route::kProfilePanel, 0},
                      {"reset_repeat_btn", Route::kKeyboardSettings, 0},
                      {"key_butt_keysave", Route::kKeySetPanel, 0},
                      {"key_butt_keydefalut", Route::kKeySetPanel, 0},
                      {"key_butt_keycancel", Route::kKeySetPanel, 0},
                      {"key_butt_prosave", Route::kKeySetPanel, 0},
                      {"macro_btn_starredio", Route::kMacroPanel, 0},
                      {"macro_btn_stopredio", Route::kMacroPanel, 0},
                      {"macro_btn_name_add", Route::kMacroPanel, 0},
                      {"macro_btn_name_sub", Route::kMacroPanel, 0},
                      {"macro_btn_name_edit", Route::kMacroPanel, 0},
                      {"macro_btn_save", Route::kMacroPanel, 0},
                      {"macro_btn_cancel", Route::kMacroPanel, 0},
                      {"macro_btn_export", Route::kMacroPanel, 0},
                      {"macro_btn_import", Route::kMacroPanel, 0},
                      {"macro_btn_up", Route::kMacroPanel, 0},
                      {"macro_btn_down", Route::kMacroPanel, 0},
                      {"macro_btn_uptop", Route::kMacroPanel, 0},
                      {"macro_btn_downbottom", Route::kMacroPanel, 0},
                      {"macro_btn_delete", Route::kMacroPanel, 0},
                      {"macro_btn_deleteall", Route::kMacroPanel, 0},
                      {"macro_inset_moveleftkey_btn", Route::kMacroPanel, 0},
                      {"macro_inset_moverightkey_btn", Route::kMacroPanel, 0},
                      {"macro_inset_moveupkey_btn", Route::kMacroPanel, 0},
                      {"macro_inset_movedownkey_btn", Route::kMacroPanel, 0},
                      {"shootdate_save_btn", Route::kRecoilPanel, 0},
                      {"shootdate_reset_btn", Route::kRecoilPanel, 0},
                      {"shootdate_import_btn", Route::kRecoilPanel, 0},
                      {"shootdate_export_btn", Route::kRecoilPanel, 0},
                      {"bullet_selected_prev", Route::kRecoilPanel, 0},
                      {"bullet_selected_next", Route::kRecoilPanel, 0},
                      {"custom_bright_color_btn", Route::kLightPanel, 0},
                      {"custom_off_color_btn", Route::kLightPanel, 0},
                      {"deng_same_mode", Route::kLightPanel, 0},
                      {"close_bkcolor_btn", Route::kLightPanel, 0},
                      {"hs_eq_btn_save", Route::kHeadsetPanel, 0},
                      {"hs_eq_btn_delete", Route::kHeadsetPanel, 0},
                  },
                  {
                      {"key_", Route::kKeyButton},
                      {"color_option_", Route::kLightColourOption},
                      {"audiocolor_option_", Route::kAudioColourOption},
                      {"windowdeviceset_", Route::kWindowsDeviceSettings},
                  });
}

// The function tabs are the only exact entries with a nonzero number, 1 to 8, so tab routing
// depends on the number rather than the name. This function and RouteClick are outside the
// anonymous namespace; the other per-type tables are visible only in this file.
RouteTarget RouteSelectChanged(std::string_view controlName) {
    return Lookup(controlName,
                  {
                      {"device_select", Route::kDeviceSelect, 0},
                      {"deng_op_tab", Route::kFunctionTab, 1},
                      {"key_op_tab", Route::kFunctionTab, 2},
                      {"macro_op_tab", Route::kFunctionTab, 3},
                      {"system_op_tab", Route::kFunctionTab, 4},
                      {"cursor_op_tab", Route::kFunctionTab, 5},
                      {"6533_voice_op_tab", Route::kFunctionTab, 6},
                      {"magic_op_tab", Route::kFunctionTab, 7},
                      {"virtual7.1_op_tab", Route::kFunctionTab, 8},
                      {"pointer_precision_check", Route::kMouseSettings, 0},
                      {"scrolls_page_check", Route::kMouseSettings, 0},
                      {"winlockflag_option", Route::kKeyboardSettings, 0},
                      {"wflag_option", Route::kKeyboardSettings, 0},
                      {"6flag_option", Route::kKeyboardSettings, 0},
                      {"bullet_x_check", Route::kRecoilPanel, 0},
                      {"bullet_y_check", Route::kRecoilPanel, 0},
                      {"magic_enable_option", Route::kHeadsetPanel, 0},
                      {"6533_micin_option", Route::kHeadsetPanel, 0},
                      {"6533_micmoniter_option", Route::kHeadsetPanel, 0},
                      {"deng_fxl_check", Route::kLightPanel, 0},
                      {"deng_fxr_check", Route::kLightPanel, 0},
                      {"deng_7color_check", Route::kLightPanel, 0},
                      {"deng_7audiocolor_check", Route::kAudioLightPanel, 0},
                      {"audio_bkcolor_check", Route::kAudioLightPanel, 0},
                      {"audio_fgcolor_check", Route::kAudioLightPanel, 0},
                  },
                  {
                      {"dpi_enable_check_", Route::kMouseSettings},
                      {"polling_rate_option_", Route::kMouseSettings},
                      {"mouse_device_seting_option_", Route::kMouseSettings},
                      {"repeat_delay_check_", Route::kKeyboardSettings},
                      {"shoot_gun_op_", Route::kRecoilPanel},
                      {"bullet_op_", Route::kRecoilPanel},
                      {"magic_option_", Route::kHeadsetPanel},
                      {"6533_eq_option_", Route::kHeadsetPanel},
                      {"key_combox_check_", Route::kKeySetPanel},
                  });
}

namespace {

// Every combo and list here is matched by its full name; there are no indexed controls, so the
// prefix list is empty.
RouteTarget RouteItemSelect(std::string_view controlName) {
    return Lookup(controlName,
                  {
                      {"device_profile_combo", Route::kProfilePanel, 0},
                      {"light_combo_modeselect", Route::kLightPanel, 0},
                      {"light_combo_custommodeselect", Route::kLightPanel, 0},
                      {"light_combo_zzccmodeselect", Route::kLightPanel, 0},
                      {"light_combo_audiomodeselect", Route::kAudioLightPanel, 0},
                      {"custom_eq_name_combo", Route::kHeadsetPanel, 0},
                      {"macro_name_list", Route::kMacroPanel, 0},
                      {"keyset_function_combo", Route::kKeySetPanel, 0},
                      {"keyset_macro_over_combo", Route::kKeySetPanel, 0},
                      {"keyset_mousekey_combo", Route::kKeySetPanel, 0},
                      {"keyset_mouseswing_combo", Route::kKeySetPanel, 0},
                      {"keyset_mousewheel_combo", Route::kKeySetPanel, 0},
                      {"keyset_mousedpi_combo", Route::kKeySetPanel, 0},
                      {"keyset_media_combo", Route::kKeySetPanel, 0},
                      {"keyset_system_combo", Route::kKeySetPanel, 0},
                      {"keyset_macro_combo", Route::kKeySetPanel, 0},
                      {"keyset_gunkey_combo", Route::kKeySetPanel, 0},
                      {"keyset_combokey_combo", Route::kKeySetPanel, 0},
                  },
                  {});
}

// "dpi_slider_" also appears in the move table, so a DPI slider reaches mouse settings on both
// notification types. "norvo_dpi_slider_" is routed only while moving.
RouteTarget RouteValueChanged(std::string_view controlName) {
    return Lookup(controlName,
                  {
                      {"pointer_speed_slider", Route::kMouseSettings, 0},
                      {"scroll_speed_slider", Route::kMouseSettings, 0},
                      {"double_click_slider", Route::kMouseSettings, 0},
                      {"repeat_rate_slider", Route::kKeyboardSettings, 0},
                      {"deng_light_slider", Route::kLightPanel, 0},
                      {"deng_speed_slider", Route::kLightPanel, 0},
                      {"6533_micin_slider", Route::kHeadsetPanel, 0},
                      {"6533_micmoniter_slider", Route::kHeadsetPanel, 0},
                  },
                  {
                      {"dpi_slider_", Route::kMouseSettings},
                      {"6533_eq_hz_slider_", Route::kHeadsetPanel},
                  });
}

// Holds only prefixes, so only indexed sliders are routed on this type.
RouteTarget RouteMoveValueChanged(std::string_view controlName) {
    return Lookup(controlName, {},
                  {
                      {"norvo_dpi_slider_", Route::kMouseSettings},
                      {"dpi_slider_", Route::kMouseSettings},
                  });
}

// Edit boxes routed when they lose the focus. The indexed DPI edits carry their index as the
// number.
RouteTarget RouteKillFocus(std::string_view controlName) {
    return Lookup(controlName,
                  {
                      {"deng_edit_r", Route::kLightPanel, 0},
                      {"deng_edit_g", Route::kLightPanel, 0},
                      {"deng_edit_b", Route::kLightPanel, 0},
                      {"deng_audioedit_r", Route::kAudioLightPanel, 0},
                      {"deng_audioedit_g", Route::kAudioLightPanel, 0},
                      {"deng_audioedit_b", Route::kAudioLightPanel, 0},
                      {"bullet_x_eidt", Route::kRecoilPanel, 0},
                      {"bullet_y_eidt", Route::kRecoilPanel, 0},
                      {"bullet_delay_eidt", Route::kRecoilPanel, 0},
                      {"macro_delay", Route::kMacroPanel, 0},
                      {"keyset_keyboard_text_edit", Route::kKeySetPanel, 0},
                      {"keyset_mouseswing_num_edit", Route::kKeySetPanel, 0},
                      {"keyset_mouseswing_delay_edit", Route::kKeySetPanel, 0},
                      {"keyset_mouseswing_speed_edit", Route::kKeySetPanel, 0},
                      {"keyset_mousewheel_num_edit", Route::kKeySetPanel, 0},
                      {"keyset_mousewheel_delay_edit", Route::kKeySetPanel, 0},
                      {"keyset_mousewheel_speed_edit", Route::kKeySetPanel, 0},
                      {"keyset_mousefire_interval_edit", Route::kKeySetPanel, 0},
                      {"keyset_mousefire_num_edit", Route::kKeySetPanel, 0},
                      {"keyset_macro_cycle_edit", Route::kKeySetPanel, 0},
                  },
                  {
                      {"norvo_dpi_edit_", Route::kMouseSettings},
                      {"dpi_edit_", Route::kMouseSettings},
                  });
}

}  // namespace

// The type is compared exactly and case-sensitively, unlike the control name.
RouteTarget RouteNotification(std::string_view type, std::string_view controlName) {
    if (type == "click") return RouteClick(controlName);
    if (type == "selectchanged") return RouteSelectChanged(controlName);
    if (type == "itemselect") return RouteItemSelect(controlName);
    if (type == "valuechanged") return RouteValueChanged(controlName);
    if (type == "movevaluechanged") return RouteMoveValueChanged(controlName);
    if (type == "killfocus") return RouteKillFocus(controlName);
    // Key capture runs while the key edit has the focus, and starts on Return.
    if (type == "setfocus" || type == "return") {
        return Lookup(controlName, {{"keyset_keyboard_text_edit", Route::kKeySetPanel, 0}}, {});
    }
    // Only the two palettes are routed on a colour change.
    if (type == "colorchanged") {
        return Lookup(
            controlName,
            {{"deng_color_pallet", Route::kLightPanel, 0}, {"deng_audiocolor_pallet", Route::kAudioLightPanel, 0}}, {});
    }
    // Only the two key-light controls are routed on this type.
    if (type == "click_select_end") {
        return Lookup(controlName,
                      {{"device_key_light", Route::kLightPanel, 0}, {"mouse_device_key_light", Route::kLightPanel, 0}},
                      {});
    }
    // Both types send "macro_action" to the macro panel.
    if (type == "itemactivate" || type == "menu") {
        return Lookup(controlName, {{"macro_action", Route::kMacroPanel, 0}}, {});
    }
    // Any other type routes nothing.
    return {};
}

const char* RouteName(Route route) {
    switch (route) {
        case Route::kNone: return "none";
        case Route::kCloseMainWindow: return "close main window";
        case Route::kMinimise: return "minimise";
        case Route::kMaximise: return "maximise";
        case Route::kRestore: return "restore";
        case Route::kSkinPicker: return "skin picker";
        case Route::kOpenSettings: return "settings";
        case Route::kLightControlToggle: return "light control";
        case Route::kWindowsDeviceSettings: return "system device settings";
        case Route::kSelectPreviousEntry: return "previous entry";
        case Route::kSelectNextEntry: return "next entry";
        case Route::kKeyButton: return "key button";
        case Route::kLightColourOption: return "light colour option";
        case Route::kAudioColourOption: return "audio colour option";
        case Route::kProfilePanel: return "profile panel";
        case Route::kKeyboardSettings: return "keyboard settings";
        case Route::kKeySetPanel: return "key setting panel";
        case Route::kMacroPanel: return "macro panel";
        case Route::kRecoilPanel: return "recoil panel";
        case Route::kLightPanel: return "lighting panel";
        case Route::kAudioLightPanel: return "audio lighting panel";
        case Route::kHeadsetPanel: return "headset panel";
        case Route::kMouseSettings: return "mouse settings";
        case Route::kDeviceSelect: return "device select";
        case Route::kFunctionTab: return "function tab";
    }
    // A Route value that no case lists falls through to "none".
    return "none";
}

}  // namespace ivra::shell
