#!/usr/bin/env python3
"""Generates the mouse's skin files: skin/XML/DeviceXml/mousedevice.ui (the
mouse page), skin/XML/CustomControlXML/ShootControl.ui (the recoil editor)
and skin/XML/CustomControlXML/MpDevicePower.ui (the battery panel).

The mouse picture is drawn by the select panel ("chassis" = "mouse"); the
buttons below sit on it: "key_n" on the mouse's buttons, "light_n" on its
LEDs and a logo button (tooltip "logo"). Run it again after a change:
    scripts/gen-mouse-pages.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "skingen"))
from uiwriter import W, L, S, Item, Size, Rect, Enum, write_ui  # noqa: E402

PICTURE_W, PICTURE_H = 200, 300

# The mouse's buttons on the picture: (button, language key, x, y, w, h). The
# chassis drawing of SelectPanelUI places the same parts in a 200 x 300 box.
KEYS = [
    (0, "mouse_key_left", 34, 26, 60, 86),
    (1, "mouse_key_right", 106, 26, 60, 86),
    (2, "mouse_key_middle", 91, 40, 18, 40),
    (3, "mouse_key_forward", 16, 128, 16, 34),
    (4, "mouse_key_back", 16, 166, 16, 34),
    (5, "mouse_key_DPI_add", 91, 90, 18, 14),
    (6, "mouse_key_DPI_sub", 91, 108, 18, 14),
]

# The six LEDs: a strip down each flank and two under the palm.
LIGHTS = [(36, 222), (40, 248), (70, 270), (118, 270), (148, 248), (152, 222)]
LIGHT_SIZE = 14
LOGO = (84, 176, 32, 32)


def option(name, text, key=None, group=None, checked=False, role="segment"):
    dyn = {"role": role}
    if group:
        dyn["group"] = group
    if key:
        dyn["textKey"] = key
    return W("QPushButton", name, props={"text": text, "checkable": True, "checked": checked}, dyn=dyn)


def label(name, text, role=None, key=None, props=None):
    dyn = {}
    if role:
        dyn["role"] = role
    if key:
        dyn["textKey"] = key
    p = {"text": text}
    p.update(props or {})
    return W("QLabel", name, props=p, dyn=dyn)


def include(name, source):
    return W("Include", name, dyn={"source": source})


def slider(name, lo, hi, value, step=1):
    return W("QSlider", name, props={"orientation": Enum("Qt::Horizontal"), "minimum": lo, "maximum": hi,
                                     "value": value, "singleStep": step, "pageStep": step * 5})


def number_edit(name, max_len, width=64, props=None):
    p = {"text": "0", "maxLength": max_len, "maximumSize": Size(width, 16777215)}
    p.update(props or {})
    return W("QLineEdit", name, props=p, dyn={"number": True})


def card(name, items, spacing=8):
    return W("QFrame", name, dyn={"role": "card"}, layout=L("QVBoxLayout", items, margins=(14, 12, 14, 12),
                                                            spacing=spacing))


def mouse_picture(name, preview):
    buttons = []
    if not preview:
        for n, key, x, y, w, h in KEYS:
            buttons.append(W("DeviceKeyButton", "key_%d" % n, props={"geometry": Rect(x, y, w, h), "toolTip": ""},
                             dyn={"keyrole": "key", "keysetimage": "corner", "bordercolor": "#60FFFFFF",
                                  "languageKey": key}))
    prefix = "light_0_" if preview else "light_"
    for n, (x, y) in enumerate(LIGHTS):
        buttons.append(W("DeviceKeyButton", "%s%d" % (prefix, n),
                         props={"geometry": Rect(x, y, LIGHT_SIZE, LIGHT_SIZE)},
                         dyn={"keyrole": "light", "lightimage": "dot", "bkcolor": "#FF15171D",
                              "bordercolor": "#FF4A5060"}))
    if not preview:
        x, y, w, h = LOGO
        buttons.append(W("DeviceKeyButton", "mouse_logo", props={"geometry": Rect(x, y, w, h), "toolTip": "logo"},
                         dyn={"keyrole": "light", "lightimage": "dot"}))
    return W("SelectPanel", name,
             props={"minimumSize": Size(PICTURE_W, PICTURE_H), "maximumSize": Size(PICTURE_W, PICTURE_H)},
             dyn={"chassis": "mouse"}, children=buttons)


def dpi_page(prefix):
    rows = [label("dpi_title", "DPI stages", role="section", key="mouse_dpi_title_text")]
    for s in range(5):
        rows.append(W("QWidget", "DPI_layout_%d" % s, layout=L("QHBoxLayout", [
            option("DPI_enable_check_%d" % s, "Stage %d" % (s + 1), key="mouse_dpi_stage_%d_text" % (s + 1),
                   checked=True, role="toggle"),
            slider("DPI_slider_%d" % s, 0, 520, 16 * (s + 1)),
            number_edit("DPI_edit_%d" % s, 5),
        ], spacing=8)))
    rows.append(label("polling_title", "Report rate", role="section", key="polling_title_text"))
    rows.append(L("QHBoxLayout", [option("polling_rate_option_%d" % i, "%d Hz" % hz, group=prefix + "_polling",
                                         checked=i == 3)
                                  for i, hz in enumerate([125, 250, 500, 1000, 2000])] + [S()], spacing=6))
    rows.append(S("v"))
    return W("QWidget", prefix + "_cursor_page", layout=L("QVBoxLayout", [card("dpi_group", rows, spacing=6)]))


def system_page(prefix):
    pointer = card("pointer_group", [
        label("pointer_title", "Pointer", role="section", key="mouse_pointer_title_text"),
        L("QHBoxLayout", [label("pointer_speed_label", "Pointer speed", role="muted", key="mouse_pointer_speed_text"),
                          slider("pointer_speed_slider", 1, 20, 10)], spacing=8),
        option("pointer_precision_check", "Enhance pointer precision", key="mouse_pointer_precision_text",
               role="toggle"),
        L("QHBoxLayout", [label("double_click_label", "Double-click speed", role="muted",
                                key="mouse_double_click_text"),
                          slider("double_click_slider", 200, 900, 500, step=10)], spacing=8),
        L("QHBoxLayout", [label("scroll_speed_label", "Scroll lines", role="muted", key="mouse_scroll_lines_text"),
                          slider("scroll_speed_slider", 1, 100, 3)], spacing=8),
        option("scrolls_page_check", "Scroll one page at a time", key="mouse_scroll_page_text", role="toggle"),
        L("QHBoxLayout", [W("QPushButton", "windowdeviceset_0", props={"text": "System keyboard settings"},
                            dyn={"role": "link", "textKey": "windowdeviceset_0_text"}),
                          W("QPushButton", "windowdeviceset_1", props={"text": "System mouse settings"},
                            dyn={"role": "link", "textKey": "windowdeviceset_1_text"}), S()], spacing=12),
        S("v"),
    ], spacing=6)
    keys = card("keyinfo_group", [
        label("keyinfo_title", "Buttons", role="section", key="mouse_keyinfo_title_text"),
        W("QListWidget", "device_setkeyinfo_list", props={"minimumSize": Size(220, 0)}),
    ])
    return W("QWidget", prefix + "_system_page", layout=L("QHBoxLayout", [pointer, keys], spacing=12))


def placeholder_page(name, text):
    return W("QWidget", name, layout=L("QVBoxLayout", [Item(label(name + "_text", text, role="muted",
                                                                  key=name + "_text_text"),
                                                            "Qt::AlignCenter")]))


def mouse_page(path, comment):
    prefix = "ms"
    key_switch = W("QStackedWidget", "device_key_function_switch", children=[
        W("QWidget", prefix + "_light_page", layout=L("QVBoxLayout", [
            include("LightControlItem", "XML\\CustomControlXML\\LightControl.xml")])),
        W("QWidget", prefix + "_keyset_page", layout=L("QVBoxLayout", [
            include("KeySetControlItem", "XML\\CustomControlXML\\KeySetControl.xml")])),
        placeholder_page(prefix + "_magic_page", "Not available on this mouse"),
    ])
    function_switch = W("QStackedWidget", "device_function_switch", dyn={"role": "surface"}, children=[
        W("QWidget", prefix + "_keys_page", layout=L("QVBoxLayout", [key_switch])),
        W("QWidget", prefix + "_macro_page", layout=L("QVBoxLayout", [
            include("MacroControlItem", "XML\\CustomControlXML\\MacroControl.xml")])),
        dpi_page(prefix),
        system_page(prefix),
    ])
    function_switch.stretch = 1
    settings_tabs = W("QStackedWidget", "mouse_device_seting_layout", children=[
        W("QWidget", "mouse_device_seting_page_0", layout=L("QHBoxLayout", [
            Item(mouse_picture("mouse_device_key_light", False), "Qt::AlignTop"), function_switch], spacing=12)),
        W("QWidget", "mouse_device_seting_page_1", layout=L("QHBoxLayout", [
            # One level further down than the first picture: the page's view
            # binds the nearest picture, and that is the one with the buttons.
            Item(W("QWidget", "mouse_preview_holder", layout=L("QVBoxLayout", [
                mouse_picture("mouse_device_preview_light", True), S("v")])), "Qt::AlignTop"),
            include("ShootControlItem", "XML\\CustomControlXML\\ShootControl.xml")], spacing=12)),
    ])
    settings_tabs.stretch = 1
    top = L("QHBoxLayout", [
        W("QWidget", "mouse_option_layout", layout=L("QHBoxLayout", [
            option("mouse_device_seting_option_0", "Settings", key="mouse_device_seting_option_0_text",
                   group="mouse_tabs", checked=True),
            option("mouse_device_seting_option_1", "Recoil", key="mouse_device_seting_option_1_text",
                   group="mouse_tabs"),
        ], spacing=6)),
        label("device_tishi_info", "Click a button on the mouse to change what it does", role="muted",
              key="mouse_tishi_text"),
        S(),
        include("MpDevicePowerItem", "XML\\CustomControlXML\\MpDevicePower.xml"),
        label("text_test", "", props={"visible": False}),
    ], spacing=10)
    right = L("QVBoxLayout", [top, settings_tabs], spacing=10)
    root = W("KestrelMouseDevice", "mouse_device", props={"geometry": Rect(0, 0, 980, 532)},
             layout=L("QHBoxLayout", [
                 W("QWidget", "profile_column", props={"minimumSize": Size(196, 0), "maximumSize": Size(196, 16777215)},
                   layout=L("QVBoxLayout", [include("DeviceProfileItem", "XML\\CustomControlXML\\DeviceProfile.xml")])),
                 right], margins=(14, 12, 14, 12), spacing=14))
    write_ui(path, root, "MousePage",
             custom={"KestrelMouseDevice": "QFrame", "SelectPanel": "QWidget",
                     "DeviceKeyButton": "QPushButton", "Include": "QWidget"},
             comment=comment)


def gun_picture(gun):
    return W("QWidget", "shoot_gun_page_%d" % gun, layout=L("QVBoxLayout", [
        Item(W("QLabel", "shoot_gun_image_%d" % gun, props={"minimumSize": Size(220, 64)},
               dyn={"gunpicture": gun}), "Qt::AlignCenter"),
        Item(label("shoot_gun_name_%d" % gun, "Recoil Pattern %d" % (gun + 1), role="muted",
                   key="gun_%d_txt" % (gun + 1)), "Qt::AlignHCenter"),
    ], spacing=2))


def shoot_control(path, comment):
    guns = L("QHBoxLayout", [label("shoot_title", "Recoil", role="section", key="mouse_recoil_title_text"), S()] +
             [option("shoot_gun_op_%d" % g, "Gun %d" % (g + 1), key="gun_%d_txt" % (g + 1), group="shoot_gun",
                     checked=g == 0) for g in range(4)], spacing=4)
    bullet_rows = []
    for row in range(3):
        bullet_rows.append(L("QHBoxLayout", [
            option("bullet_op_%d" % b, str(b + 1), group="shoot_bullet", checked=b == 0)
            for b in range(row * 10, row * 10 + 10)] + [S()], spacing=3))
    for row in bullet_rows:
        for node in row.items:
            if isinstance(node, W):
                node.props["minimumSize"] = Size(38, 24)
                node.props["maximumSize"] = Size(38, 24)
    switch = W("QStackedWidget", "shoot_image_display_switch", props={"minimumSize": Size(230, 96)},
               children=[gun_picture(g) for g in range(4)])
    nav = L("QHBoxLayout", [
        W("QPushButton", "bullet_selected_prev", props={"minimumSize": Size(24, 24), "maximumSize": Size(24, 24)},
          dyn={"role": "iconbtn", "glyph": "prev"}),
        label("bullet_select_index", "1", props={"minimumSize": Size(28, 0), "alignment": Enum("Qt::AlignCenter")}),
        W("QPushButton", "bullet_selected_next", props={"minimumSize": Size(24, 24), "maximumSize": Size(24, 24)},
          dyn={"role": "iconbtn", "glyph": "next"}),
        S(),
    ], spacing=4)
    edit = W("QWidget", "bullet_edit_layout")
    edit.layout = L("QVBoxLayout", [
        nav,
        L("QHBoxLayout", [option("bullet_x_check", "Move right", key="mouse_move_to_right_text", role="toggle"),
                          number_edit("bullet_x_eidt", 3)], spacing=6),
        L("QHBoxLayout", [option("bullet_y_check", "Move down", key="mouse_move_to_down_text", role="toggle"),
                          number_edit("bullet_y_eidt", 3)], spacing=6),
        L("QHBoxLayout", [label("bullet_delay_label", "Delay (ms)", role="muted", key="mouse_recoil_delay_text"),
                          number_edit("bullet_delay_eidt", 5)], spacing=6),
    ], spacing=6)
    buttons = L("QHBoxLayout", [
        W("QPushButton", "shootdate_import_btn", props={"text": "Import"}, dyn={"role": "ghost", "textKey": "mouse_recoil_import_text"}),
        W("QPushButton", "shootdate_export_btn", props={"text": "Export"}, dyn={"role": "ghost", "textKey": "mouse_recoil_export_text"}),
        S(),
        W("QPushButton", "shootdate_reset_btn", props={"text": "Reset"}, dyn={"role": "ghost", "textKey": "mouse_recoil_reset_text"}),
        W("QPushButton", "shootdate_save_btn", props={"text": "Send to mouse"},
          dyn={"role": "primary", "textKey": "mouse_recoil_send_text"}),
    ], spacing=6)
    root = W("QFrame", "shoot_control_panel", props={"geometry": Rect(0, 0, 520, 420)}, dyn={"role": "card"},
             layout=L("QVBoxLayout", [guns] + bullet_rows + [L("QHBoxLayout", [switch, edit], spacing=12),
                                                             S("v"), buttons],
                      margins=(14, 12, 14, 12), spacing=8))
    write_ui(path, root, "ShootControl", comment=comment)


def power_panel(path, comment):
    def status(name):
        return W("QLabel", name, props={"text": "", "minimumSize": Size(22, 16), "maximumSize": Size(22, 16)},
                 dyn={"role": "status"})
    layout = W("QFrame", "device_power_Layout", layout=L("QHBoxLayout", [
        W("QLabel", "device_wuxian_logo", props={"text": "2.4G"}, dyn={"role": "badge"}),
        W("QProgressBar", "device_Power_progress",
          props={"minimum": 0, "maximum": 100, "value": 0, "textVisible": False, "invertedAppearance": True,
                 "minimumSize": Size(46, 12), "maximumSize": Size(46, 12)}, dyn={"role": "battery"}),
        W("QLabel", "device_power_value", props={"text": "100%"}, dyn={"role": "muted"}),
        status("device_power_status"),
        status("device_phone_type"),
    ], spacing=6))
    root = W("QWidget", "device_power", props={"geometry": Rect(0, 0, 190, 48)},
             layout=L("QHBoxLayout", [layout, S()]))
    write_ui(path, root, "MpDevicePower", comment=comment)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    skin = os.path.join(here, "..", "skin", "XML")
    note = "Generated by scripts/gen-mouse-pages.py; edit the script, not this file."
    mouse_page(os.path.join(skin, "DeviceXml", "mousedevice.ui"), note)
    shoot_control(os.path.join(skin, "CustomControlXML", "ShootControl.ui"), note)
    power_panel(os.path.join(skin, "CustomControlXML", "MpDevicePower.ui"), note)


if __name__ == "__main__":
    main()
