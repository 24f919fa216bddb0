// What the mouse's protocol offers: ten named buttons and the actions they
// take, macros, nine light effects on a strip of LEDs, the pointer settings
// and the report rate, five DPI stages, four recoil patterns, a battery with
// a charger, and the receiver path.
#pragma once

#include <array>
#include <cstdint>

#include "drivers/DeviceCapabilities.h"
#include "models/keys/Assignment.h"
#include "models/profile/DpiStage.h"

namespace ivra {

constexpr int kMouseButtons = 10;
// The button that may never lose its left click.
constexpr int kLeftButton = 0;

// Each button's command-line name, the language key of its label and the
// assignment the mouse has for it from the factory (which is how the
// button is found in the mouse's key table).
struct MouseButtonRow {
    const char* name;
    const char* languageKey;
    Assignment factory;
};
extern const std::array<MouseButtonRow, kMouseButtons> kMouseButtonTable;

// Left click, the assignment the mouse must keep on one button.
constexpr Assignment kLeftClick{0x10, 0x01, 0x00};

// The report rates by the index the settings record carries.
constexpr std::array<int, 5> kMouseReportRates = {125, 250, 500, 1000, 2000};

// The protocol's capabilities; `range` is the DPI range the mouse reported
// (unknown before the first connection).
DeviceCapabilities MouseCapabilities(const DpiRange& range = {});

}  // namespace ivra
