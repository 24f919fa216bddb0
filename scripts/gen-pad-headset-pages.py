#!/usr/bin/env python3
"""Generates the mouse pad's and the headset's skin files:
skin/XML/DeviceXml/mousepaddevice.ui (the pad page),
skin/XML/DeviceXml/de6533device.ui (the headset page) and the headset's
panels skin/XML/CustomControlXML/Voice6533Control.ui (equaliser,
microphone, monitor), MagicControl.ui (voice changer) and VirtualSet.ui
(surround, information only).

The pictures are drawn by the select panel ("chassis" = "pad" or
"headset"); the light buttons "light_n" sit on the LEDs. Run it again after
a change:
    scripts/gen-pad-headset-pages.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "skingen"))
from uiwriter import W, L, S, Item, Size, Rect, Enum, write_ui  # noqa: E402

LIGHT_SIZE = 14
PAD_W, PAD_H = 220, 300
HEADSET_W, HEADSET_H = 220, 300

# The pad's 15 LEDs round its edge: LED 0 at the top, 1..7 down the left
# edge and along the bottom, 8..14 back up the right, so that the pairs
# (1, 14) .. (7, 8) face each other.
PAD_LIGHTS = ([(103, 14)] +
              [(14, 40 + 40 * i) for i in range(5)] + [(40, 272), (80, 272)] +
              [(126, 272), (166, 272)] + [(192, 200 - 40 * i) for i in range(5)])

# The headset's 13 LEDs: one on the headband, six round each ear cup.
def _ring(cx, cy, r, count, start):
    return [(int(round(cx + r * math.cos(math.radians(start + 360 * i / count)))) - LIGHT_SIZE // 2,
             int(round(cy + r * math.sin(math.radians(start + 360 * i / count)))) - LIGHT_SIZE // 2)
            for i in range(count)]


HEADSET_LIGHTS = [(103, 30)] + _ring(52, 200, 30, 6, -90) + _ring(168, 200, 30, 6, -90)


def option(name, text, key=None, group=None, checked=False, role="segment", props=None):
    dyn = {"role": role}
    if group:
        dyn["group"] = group
    if key:
        dyn["textKey"] = key
    p = {"text": text, "checkable": True, "checked": checked}
    p.update(props or {})
    return W("QPushButton", name, props=p, dyn=dyn)


def button(name, text, key, role="ghost"):
    return W("QPushButton", name, props={"text": text}, dyn={"role": role, "textKey": key})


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


def slider(name, lo, hi, value, vertical=False):
    return W("QSlider", name, props={"orientation": Enum("Qt::Vertical" if vertical else "Qt::Horizontal"),
                                     "minimum": lo, "maximum": hi, "value": value, "singleStep": 1,
                                     "pageStep": 5})


def card(name, items, spacing=8):
    return W("QFrame", name, dyn={"role": "card"}, layout=L("QVBoxLayout", items, margins=(14, 12, 14, 12),
                                                            spacing=spacing))


def picture(name, chassis, w, h, lights):
    buttons = [W("DeviceKeyButton", "light_%d" % n, props={"geometry": Rect(x, y, LIGHT_SIZE, LIGHT_SIZE)},
                 dyn={"keyrole": "light", "lightimage": "dot", "bkcolor": "#FF15171D", "bordercolor": "#FF4A5060"})
               for n, (x, y) in enumerate(lights)]
    return W("SelectPanel", name, props={"minimumSize": Size(w, h), "maximumSize": Size(w, h)},
             dyn={"chassis": chassis}, children=buttons)


def light_page(prefix):
    return W("QWidget", prefix + "_light_page", layout=L("QVBoxLayout", [
        include("LightControlItem", "XML\\CustomControlXML\\LightControl.xml")]))


def device_page(path, comment, root_class, root_name, prefix, tip, tip_key, pic, key_pages, function_pages):
    key_switch = W("QStackedWidget", "device_key_function_switch", children=key_pages)
    function_switch = W("QStackedWidget", "device_function_switch", dyn={"role": "surface"},
                        children=[W("QWidget", prefix + "_keys_page", layout=L("QVBoxLayout", [key_switch]))] +
                        function_pages)
    function_switch.stretch = 1
    top = L("QHBoxLayout", [
        label("device_tishi_info", tip, role="muted", key=tip_key),
        S(),
        include("MpDevicePowerItem", "XML\\CustomControlXML\\MpDevicePower.xml"),
    ], spacing=10)
    body = W("QWidget", prefix + "_body", layout=L("QHBoxLayout", [Item(pic, "Qt::AlignTop"), function_switch],
                                                   spacing=12))
    body.stretch = 1
    right = L("QVBoxLayout", [top, body], spacing=10)
    root = W(root_class, root_name, props={"geometry": Rect(0, 0, 980, 532)},
             layout=L("QHBoxLayout", [
                 W("QWidget", "profile_column", props={"minimumSize": Size(196, 0), "maximumSize": Size(196, 16777215)},
                   layout=L("QVBoxLayout", [include("DeviceProfileItem", "XML\\CustomControlXML\\DeviceProfile.xml")])),
                 right], margins=(14, 12, 14, 12), spacing=14))
    write_ui(path, root, root_class.replace("Kestrel", "").replace("Device", "") + "Page",
             custom={root_class: "QFrame", "SelectPanel": "QWidget", "DeviceKeyButton": "QPushButton",
                     "Include": "QWidget"},
             comment=comment)


def pad_page(path, comment):
    device_page(path, comment, "KestrelMousePadDevice", "mousepad_device", "pad",
                "Click a light to paint it", "pad_tishi_text",
                picture("mousepad_device_key_light", "pad", PAD_W, PAD_H, PAD_LIGHTS),
                [light_page("pad")], [])


def headset_page(path, comment):
    device_page(path, comment, "KestrelDE6533Device", "headset_device", "hs",
                "Click a light to paint it", "hs_tishi_text",
                picture("headset_device_key_light", "headset", HEADSET_W, HEADSET_H, HEADSET_LIGHTS),
                [light_page("hs"),
                 W("QWidget", "hs_voice_page", layout=L("QVBoxLayout", [
                     include("Voice6533ControlItem", "XML\\CustomControlXML\\Voice6533Control.xml")])),
                 W("QWidget", "hs_magic_page", layout=L("QVBoxLayout", [
                     include("MagicControlItem", "XML\\CustomControlXML\\MagicControl.xml")]))],
                [W("QWidget", "hs_surround_page", layout=L("QVBoxLayout", [
                    include("VirtualSetItem", "XML\\CustomControlXML\\VirtualSet.xml")]))])


BANDS = ["31", "62", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"]


def equaliser_control(path, comment):
    presets = []
    for row in range(2):
        items = [option("6533_eq_option_%d" % n, str(n), group="hs_eq", checked=n == 1,
                        props={"minimumSize": Size(34, 24)})
                 for n in range(row * 6 + 1, row * 6 + 7)]
        if row == 1:
            items.append(option("6533_eq_option_13", "Custom", key="hs_eq_custom_text", group="hs_eq"))
        presets.append(L("QHBoxLayout", items + [S()], spacing=4))
    bands = []
    for i, text in enumerate(BANDS):
        bands.append(L("QVBoxLayout", [
            Item(slider("6533_eq_hz_slider_%d" % i, -20, 20, 0, vertical=True), "Qt::AlignHCenter"),
            Item(label("6533_eq_hz_label_%d" % i, text, role="muted"), "Qt::AlignHCenter"),
        ], spacing=2))
    combo = W("QComboBox", "custom_eq_name_combo", props={"minimumSize": Size(120, 0)})
    edit = W("QLineEdit", "custom_eq_name_edit", props={"maxLength": 32, "placeholderText": "New curve name",
                                                      "minimumSize": Size(170, 0)},
             dyn={"textKey": "hs_eq_name_edit_text"})
    custom = W("QWidget", "custom_eq_option_layout", layout=L("QHBoxLayout", [
        combo, edit,
        button("hs_EQ_btn_save", "Save", "hs_eq_save_text", role="primary"),
        button("hs_EQ_btn_delete", "Delete", "hs_eq_delete_text"),
        S(),
    ], spacing=6))
    eq = card("hs_eq_group", [
        label("eq_title", "Equaliser", role="section", key="hs_eq_title_text"),
    ] + presets + [
        L("QHBoxLayout", bands + [S()], spacing=10),
        custom,
        label("hs_eq_message", "", role="muted", props={"wordWrap": True}),
    ], spacing=6)
    mic = card("hs_mic_group", [
        label("mic_title", "Microphone", role="section", key="hs_mic_title_text"),
        L("QHBoxLayout", [option("6533_MicIn_option", "On", key="hs_mic_on_text", role="toggle", checked=True),
                          slider("6533_MicIn_slider", 0, 100, 50),
                          label("6533_MicIn_value", "50", role="muted", props={"minimumSize": Size(28, 0)})],
          spacing=8),
        label("monitor_title", "Hear yourself", role="section", key="hs_monitor_title_text"),
        L("QHBoxLayout", [option("6533_MicMoniter_option", "On", key="hs_monitor_on_text", role="toggle"),
                          slider("6533_MicMoniter_slider", 0, 100, 0),
                          label("6533_MicMoniter_value", "0", role="muted", props={"minimumSize": Size(28, 0)})],
          spacing=8),
        label("hs_mic_message", "", role="muted", props={"wordWrap": True}),
        S("v"),
    ], spacing=6)
    mic.props["minimumSize"] = Size(200, 0)
    mic.props["maximumSize"] = Size(240, 16777215)
    root = W("QWidget", "voice_control_panel", props={"geometry": Rect(0, 0, 744, 360)},
             layout=L("QHBoxLayout", [eq, mic], spacing=10))
    write_ui(path, root, "Voice6533Control", comment=comment)


VOICES = ["Deep", "High", "Robot", "Echo"]


def voice_control(path, comment):
    choices = W("QWidget", "magic_option_layout", layout=L("QHBoxLayout", [
        option("magic_option_%d" % (n + 1), text, key="hs_voice_%d_text" % (n + 1), group="hs_voice",
               props={"minimumSize": Size(80, 28)})
        for n, text in enumerate(VOICES)] + [S()], spacing=6))
    root = card("magic_control_panel", [
        L("QHBoxLayout", [label("magic_title", "Voice changer", role="section", key="hs_voice_title_text"), S(),
                          option("magic_enable_option", "On", key="hs_voice_on_text", role="toggle")], spacing=6),
        choices,
        label("hs_voice_message", "", role="muted", props={"wordWrap": True}),
        S("v"),
    ])
    root.props["geometry"] = Rect(0, 0, 744, 240)
    write_ui(path, root, "MagicControl", comment=comment)


def surround_control(path, comment):
    root = card("virtual_set_panel", [
        label("virtual_title", "Virtual surround", role="section", key="hs_surround_title_text"),
        label("virtual_info", "The headset's virtual surround is switched off each time it is connected; this "
              "program has no switch for it.", role="muted", key="hs_surround_info_text",
              props={"wordWrap": True}),
        S("v"),
    ])
    root.props["geometry"] = Rect(0, 0, 744, 240)
    write_ui(path, root, "VirtualSet", comment=comment)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    skin = os.path.join(here, "..", "skin", "XML")
    note = "Generated by scripts/gen-pad-headset-pages.py; edit the script, not this file."
    pad_page(os.path.join(skin, "DeviceXml", "mousepaddevice.ui"), note)
    headset_page(os.path.join(skin, "DeviceXml", "de6533device.ui"), note)
    equaliser_control(os.path.join(skin, "CustomControlXML", "Voice6533Control.ui"), note)
    voice_control(os.path.join(skin, "CustomControlXML", "MagicControl.ui"), note)
    surround_control(os.path.join(skin, "CustomControlXML", "VirtualSet.ui"), note)


if __name__ == "__main__":
    main()
