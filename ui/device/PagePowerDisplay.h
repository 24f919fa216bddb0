// The power panel of a device page: the battery gauge
// ("device_Power_progress", filled from the right: 100 - level), the level
// as "80%" ("device_power_value"), the charge picture ("device_power_status"),
// the receiver mark ("device_wuxian_logo") and, for a charging pad, the
// phone lying on it ("device_phone_type"). The panel ("device_power_Layout")
// is shown only for devices with a battery or a charging surface. A page
// without these controls shows nothing.
#pragma once

#include <QString>

#include "drivers/DeviceCapabilities.h"
#include "drivers/parts/PowerPart.h"

class QWidget;

namespace ivra::ui {

// Shows or hides the panel for a device with `power`.
void PreparePowerPanel(QWidget* page, const PowerCapabilities& power);

// Shows a status that was read (known); an unread one leaves the page as
// it is. The level is clamped to 0..100. A charge state the panel does not
// know leaves the picture and the gauge's visibility as they were.
void ShowPowerOnPage(QWidget* page, const PowerStatus& status, const PowerCapabilities& power = {});

// The picture a status label shows, by name ("power/powering.png"), drawn.
QString PowerPictureOf(const QWidget* label);

}  // namespace ivra::ui
