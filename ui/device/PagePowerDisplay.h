// The battery level of a device, shown on its page where the page has a
// battery gauge ("device_Power_progress") and a percentage label
// ("device_power_value"); a page without them shows nothing.
#pragma once

#include "drivers/parts/PowerPart.h"

class QWidget;

namespace ivra::ui {

// Shows a status that was read (known); an unread one leaves the page as
// it is. The level is clamped to 0..100.
void ShowPowerOnPage(QWidget* page, const PowerStatus& status);

}  // namespace ivra::ui
