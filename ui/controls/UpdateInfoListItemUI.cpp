/*
 * One row of the update list. The row looks up its children by name on every call rather than
 * keeping pointers. SetStatus uses the status as an index into a fixed table, which sets the
 * status text's language key, whether the progress ring and done mark show, and whether and in
 * which colours the check works. SetProgress fills the ring and its percentage text. The row
 * repaints on hover enter and leave, so paintEvent can draw the hover frame only while the pointer
 * is over an unticked row.
 */
#include "controls/UpdateInfoListItemUI.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <iterator>

#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"

namespace ivra::controls {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGrey = 0xFF666666;
constexpr QRgb kBlue = 0xFF0099FF;
constexpr QRgb kDarkBlue = 0xFF0078C8;

// Indexed by status, 0 to 8. The columns follow StatusLook's fields in order: text key, progress
// shown, done shown, check enabled, then the three check colours.
constexpr UpdateInfoListItemUI::StatusLook kLooks[] = {
    {"LessUpdateText", false, false, false, kWhite, kWhite, kGrey},
    {"NeedUpdateText", false, false, true, kBlue, kBlue, kDarkBlue},
    {"NeedUpdateText", false, false, true, kBlue, kBlue, kDarkBlue},
    {"DownloadWaitText", false, false, false, kBlue, kBlue, kDarkBlue},
    {"DownloadIngText", true, false, false, kBlue, kBlue, kDarkBlue},
    {"DownloadOkText", false, true, false, kBlue, kBlue, kDarkBlue},
    {"UpdateIngText", true, false, false, kBlue, kBlue, kDarkBlue},
    {"UpdateOkText", false, false, false, kWhite, kWhite, kGrey},
    {"UpdateFailText", false, false, true, kBlue, kBlue, kDarkBlue},
};

// A control's name, written in two parts so that it does not read as a
// language key.
constexpr const char* kStatusLabel = "update_status"
                                     "_text";

QString Argb(QRgb colour) {
    // Gives the "#AARRGGBB" form that style sheets accept, so the alpha is kept.
    return QColor::fromRgba(colour).name(QColor::HexArgb);
}

}  // namespace

UpdateInfoListItemUI::UpdateInfoListItemUI(QWidget* parent) : QFrame(parent) {
    setFixedHeight(kHeight);
    // Without hover tracking, enter and leave would not reach this row to repaint the frame.
    setAttribute(Qt::WA_Hover);
}

const UpdateInfoListItemUI::StatusLook* UpdateInfoListItemUI::LookOf(int status) {
    // Any status outside the table gives null, which makes SetStatus ignore it.
    if (status < 0 || status >= static_cast<int>(std::size(kLooks))) return nullptr;
    return &kLooks[status];
}

QWidget* UpdateInfoListItemUI::Child(const char* name) const {
    // Looks the child up by object name on each call. A name that is not found gives null, and
    // each caller then skips that child.
    return dui::PaintManager::FindSubControlByName(const_cast<UpdateInfoListItemUI*>(this), QString::fromLatin1(name));
}

QAbstractButton* UpdateInfoListItemUI::Check() const {
    return qobject_cast<QAbstractButton*>(Child("check_name_select"));
}

bool UpdateInfoListItemUI::Ticked() const {
    QAbstractButton* check = Check();
    return check != nullptr && check->isChecked();
}

void UpdateInfoListItemUI::SetStatus(int status) {
    const StatusLook* look = LookOf(status);
    // The status is stored only when it is new and known. Because a new row already holds 0,
    // SetStatus(0) on a new row applies nothing.
    if (status == status_ || look == nullptr) return;
    status_ = status;
    if (QWidget* text = Child(kStatusLabel)) {
        dui::LanguageResources::Instance().SetTextKey(text, QString::fromLatin1(look->textKey));
    }
    if (QWidget* progress = Child("update_status_ing")) progress->setVisible(look->progress);
    if (QWidget* percent = Child("update_progress_value")) percent->setVisible(look->progress);
    // Each status that shows progress starts the ring and its text at 0, e.g. "0%", rather than
    // keeping the last download's value.
    if (look->progress) SetProgress(0);
    if (QWidget* done = Child("update_status_ok")) done->setVisible(look->done);
    if (QAbstractButton* check = Check()) {
        check->setEnabled(look->checkEnabled);
        // One style covers the check's three states, so ticking or disabling it recolours it
        // without another call.
        check->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; } QAbstractButton:checked { color: %2; } "
                                            "QAbstractButton:disabled { color: %3; }")
                                 .arg(Argb(look->text), Argb(look->selectedText), Argb(look->disabledText)));
    }
}

void UpdateInfoListItemUI::SetItemName(const QString& name) {
    if (QAbstractButton* check = Check()) check->setText(name);
}

void UpdateInfoListItemUI::SetVersions(const QString& current, const QString& latest) {
    if (auto* old = qobject_cast<QLabel*>(Child("OldRev"))) old->setText(current);
    if (auto* offered = qobject_cast<QLabel*>(Child("updateRev"))) {
        offered->setText(latest);
        // An empty offered version hides its label, leaving no gap text.
        offered->setVisible(!latest.isEmpty());
    }
}

void UpdateInfoListItemUI::SetProgress(int percent) {
    // The value is passed on as given, e.g. 42 sets the ring to 42 and the text to "42%".
    if (auto* ring = qobject_cast<QProgressBar*>(Child("update_status_ing"))) ring->setValue(percent);
    if (auto* text = qobject_cast<QLabel*>(Child("update_progress_value"))) {
        text->setText(QString::number(percent) + QLatin1Char('%'));
    }
}

void UpdateInfoListItemUI::SetHotFrameColour(const QColor& colour) {
    hotFrame_ = colour;
    update();
}

void UpdateInfoListItemUI::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    update();
}

void UpdateInfoListItemUI::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    update();
}

void UpdateInfoListItemUI::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // The frame is drawn only with a valid colour, with the pointer over the row, and with the
    // check unticked.
    if (!hotFrame_.isValid() || !underMouse() || Ticked()) return;
    QPainter painter(this);
    painter.setPen(hotFrame_);
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one on the right and bottom so that the one-pixel pen stays
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace ivra::controls
