#include "device/PagePowerDisplay.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "dui/PaintManager.h"

namespace ivra::ui {

void ShowPowerOnPage(QWidget* page, const PowerStatus& status) {
    if (page == nullptr || !status.known) return;
    const int percent = std::clamp(status.batteryPercent, 0, 100);
    if (auto* gauge = qobject_cast<QProgressBar*>(
            dui::PaintManager::FindSubControlByName(page, QStringLiteral("device_Power_progress")))) {
        gauge->setValue(percent);
    }
    if (auto* value = qobject_cast<QLabel*>(
            dui::PaintManager::FindSubControlByName(page, QStringLiteral("device_power_value")))) {
        value->setText(QString::number(percent) + QLatin1Char('%'));
    }
}

}  // namespace ivra::ui
