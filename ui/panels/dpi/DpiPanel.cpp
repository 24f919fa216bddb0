/*
 * Routes the DPI stage controls to the device's DPI part and redraws every stage from what the
 * part reports after each change. Handle tells the controls apart by name prefix and stage number:
 * a check stores the stage's on/off state, a released slider stores a level, and an edit that
 * loses the focus stores a typed DPI. ShowStages then greys the rows of stages that are off and
 * locks the check of the only stage still on. ShowLevel sets each slider and edit. Slider
 * positions are levels, and the edit shows the level times the range's step, so the two always
 * agree.
 */
#include "panels/dpi/DpiPanel.h"

#include <QAbstractButton>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "dui/PaintManager.h"
#include "panels/PageContext.h"

namespace ivra::panels {
namespace {

// The thumbs that tell the current stage from the others.
const QString kCurrentThumb =
    QStringLiteral("QSlider::groove:horizontal { height: 4px; background: #3A3F4D; border-radius: 2px; }"
                   "QSlider::sub-page:horizontal { background: #0099FF; border-radius: 2px; }"
                   "QSlider::handle:horizontal { width: 14px; margin: -6px 0; border-radius: 7px;"
                   " background: #0099FF; border: 2px solid #FFFFFF; }");
const QString kOtherThumb =
    QStringLiteral("QSlider::groove:horizontal { height: 4px; background: #3A3F4D; border-radius: 2px; }"
                   "QSlider::sub-page:horizontal { background: #5A6275; border-radius: 2px; }"
                   "QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px;"
                   " background: #A0A8B8; border: 1px solid #2B2F3A; }");

// The highest level a slider offers: the mouse's, or the whole 16-bit range
// while the mouse has not said.
int HighestLevel(const DpiRange& range) {
    // Without a known range, or with a maximum of 0, the slider offers 0..65535, so a stored level
    // is never cut off by the slider's own clamping.
    return range.Known() && range.maxLevel > 0 ? range.maxLevel : 65535;
}

// Builds control names such as "DPI_edit_3" from a prefix and a stage number.
QString Indexed(const char* prefix, int n) {
    return QString::fromLatin1(prefix) + QString::number(n);
}

}  // namespace

DpiPanel::DpiPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    // Each edit accepts digits only up to 99999. The validator is parented to its edit, so it is
    // deleted with it.
    for (int s = 0; s < kShownDpiStages; ++s) {
        if (auto* edit = Find<QLineEdit>(Indexed("DPI_edit_", s)))
            edit->setValidator(new QIntValidator(0, 99999, edit));
    }
}

bool DpiPanel::Handle(const PanelNotice& notice) {
    const QString name = notice.name.toLower();
    const int stage = notice.number;
    const bool dpiControl = name.startsWith(QLatin1String("dpi_enable_check_")) ||
                            name.startsWith(QLatin1String("dpi_slider_")) ||
                            name.startsWith(QLatin1String("dpi_edit_"));
    if (!dpiControl) return false;
    IDpiPart* dpi = Page().DpiPart();
    // Notices for a stage outside the shown ones, or arriving while there is no DPI part, still
    // count as handled but change nothing.
    if (dpi == nullptr || stage < 0 || stage >= kShownDpiStages) return true;
    if (name.startsWith(QLatin1String("dpi_enable_check_"))) {
        if (notice.type != QLatin1String("selectchanged")) return false;
        auto* check = qobject_cast<QAbstractButton*>(notice.sender);
        // A sender that is not a button is taken as unchecked, so the stage is turned off.
        Report(dpi->SetStageEnabled(stage, check != nullptr && check->isChecked()));
        ShowStages(dpi->Dpi());
    } else if (name.startsWith(QLatin1String("dpi_slider_"))) {
        auto* slider = qobject_cast<QSlider*>(notice.sender);
        // When the sender is not a slider, the level comes from the notice's wParam instead.
        const int level = slider != nullptr ? slider->value() : static_cast<int>(notice.wParam);
        if (notice.type == QLatin1String("movevaluechanged")) {
            // While dragging only the edit follows; nothing is stored.
            const DpiView view = dpi->Dpi();
            if (auto* edit = Find<QLineEdit>(Indexed("DPI_edit_", stage))) {
                // The edit shows DPI, not the level: level 8 with a step of 50 shows "400".
                edit->setText(QString::number(level * view.range.step));
            }
        } else if (notice.type == QLatin1String("valuechanged")) {
            // Only the release stores the level, so a drag makes a single store and not one per
            // position.
            Report(dpi->SetStageLevel(stage, level));
            ShowStages(dpi->Dpi());
        } else {
            return false;
        }
    } else {
        // Typing alone stores nothing; the value is taken only when the edit loses the focus.
        if (notice.type != QLatin1String("killfocus")) return false;
        auto* edit = qobject_cast<QLineEdit*>(notice.sender);
        // An empty edit counts as 0, which the edit rule raises to the
        // lowest DPI.
        const int value = edit != nullptr ? edit->text().trimmed().toInt() : 0;
        Report(dpi->SetStageDpi(stage, value));
        ShowStages(dpi->Dpi());
    }
    return true;
}

void DpiPanel::Report(const ChangeResult& result) {
    // A change that was accepted but not fully kept gets a message. saved true means it reached
    // the profile but not the mouse; saved false means it did not reach the profile.
    if (result.Ok() || !result.accepted) return;  // a refusal shows itself: the page shows what is stored
    if (Page().Services().message) {
        Page().Services().message(result.saved ? QStringLiteral("setting_not_written_text")
                                               : QStringLiteral("setting_not_saved_text"),
                                  1, -1);
    }
}

void DpiPanel::ShowSettings() {
    if (IDpiPart* dpi = Page().DpiPart()) ShowStages(dpi->Dpi());
}

void DpiPanel::ShowStages(const DpiView& view) {
    // Only stages that both exist in the view and have controls are drawn: 8 shown stages with a
    // view of 5 draws 5 rows.
    const int shown = std::min<int>(kShownDpiStages, static_cast<int>(view.stages.size()));
    int enabled = 0;
    // The stages that are on are counted first, because the lock on each check depends on the
    // total.
    for (int s = 0; s < shown; ++s) enabled += view.stages[static_cast<size_t>(s)].enabled != 0 ? 1 : 0;
    for (int s = 0; s < shown; ++s) {
        const bool on = view.stages[static_cast<size_t>(s)].enabled != 0;
        if (QWidget* row = Find(Indexed("DPI_layout_", s))) {
            // The check stays usable while its row is greyed.
            for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // The match ignores case, because the check's object name may differ in case from
                // the prefix.
                if (!child->objectName().startsWith(QLatin1String("DPI_enable_check_"), Qt::CaseInsensitive)) {
                    child->setEnabled(on);
                }
            }
        }
        if (auto* check = Find<QAbstractButton>(Indexed("DPI_enable_check_", s))) {
            dui::PaintManager::SelectOption(check, on, false);
            // The last stage on cannot be turned off.
            check->setEnabled(!(on && enabled <= 1));
        }
        ShowLevel(s, view.stages[static_cast<size_t>(s)].levelX, view);
    }
}

void DpiPanel::ShowLevel(int stage, int level, const DpiView& view) {
    if (auto* slider = Find<QSlider>(Indexed("DPI_slider_", stage))) {
        // Blocks the slider's signals while it is redrawn, so setting its range and value does not
        // report a value change as if it were the user's.
        const QSignalBlocker quiet(slider);
        // The range is set before the value, because a slider clamps its value to the range it has
        // at that moment.
        slider->setRange(0, HighestLevel(view.range));
        slider->setValue(level);
        slider->setStyleSheet(stage == view.current ? kCurrentThumb : kOtherThumb);
        // A dynamic property that mirrors the thumb choice for anything that reads it.
        slider->setProperty("currentStage", stage == view.current);
    }
    if (auto* edit = Find<QLineEdit>(Indexed("DPI_edit_", stage))) {
        edit->setText(QString::number(level * view.range.step));
    }
}

}  // namespace ivra::panels
