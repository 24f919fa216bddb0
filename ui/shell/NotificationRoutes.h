// Which part of the program a control's notification belongs to, decided
// from the control's name: exact names first, then the prefix of an indexed
// name ("key_" + 12), all without regard to case. Plain C++ so the tables
// can be checked on their own.
#pragma once

#include <string>
#include <string_view>

namespace ivra::shell {

enum class Route {
    kNone,
    // Main window.
    kCloseMainWindow,  // "closebtn", "nodevice_ok_btn"
    kMinimise,
    kMaximise,
    kRestore,
    kSkinPicker,
    kOpenSettings,
    kLightControlToggle,     // "control_light_status"
    kWindowsDeviceSettings,  // "windowdeviceset_" + n
    kSelectPreviousEntry,
    kSelectNextEntry,
    // Panels and pages.
    kKeyButton,          // "key_" + n: the key setting panel
    kLightColourOption,  // "color_option_" + n: the lighting panel
    kAudioColourOption,  // "audiocolor_option_" + n
    kProfilePanel,
    kKeyboardSettings,
    kKeySetPanel,
    kMacroPanel,
    kRecoilPanel,
    kLightPanel,
    kAudioLightPanel,
    kHeadsetPanel,
    kMouseSettings,
    // Select notifications.
    kDeviceSelect,  // "device_select"
    kFunctionTab,   // the number is the tab (1 to 8)
};

struct RouteTarget {
    Route route = Route::kNone;
    int number = 0;  // the index of an indexed name, or the function tab
};

RouteTarget RouteClick(std::string_view controlName);
RouteTarget RouteSelectChanged(std::string_view controlName);
// Any notification type: "click" and "selectchanged" as above, then the
// tables of "itemselect", "valuechanged", "movevaluechanged", "killfocus",
// "setfocus", "colorchanged", "click_select_end", "itemactivate", "menu"
// and "return". Route::kNone for a type or control no table names.
RouteTarget RouteNotification(std::string_view type, std::string_view controlName);

const char* RouteName(Route route);

}  // namespace ivra::shell
