/*
 * Maps a device kind and variant to the image and tooltip names of its selector entry, and keeps
 * that entry's child widgets in step with them. Child controls are found by name through the paint
 * manager and cached in guarded pointers, so a lookup is repeated only while the cached pointer is
 * null: before the child is found, or after it is destroyed. SetKind stores the names in icons_.
 * ShowImages, ApplySynchroImages and ClearSynchro then show either the plain pair or the synchro
 * pair from icons_, and record the pair shown. The tab binding is kept as dynamic properties on
 * the select option, so it exists only once that option is found.
 */
#include "controls/DeviceOptionUI.h"

#include <QAbstractButton>
#include <QLabel>

#include "controls/ControlNotify.h"
#include "controls/DeviceIcons.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "services/KindRegistry.h"

namespace ivra::controls {
namespace {

const QString kIconFolder = QStringLiteral("common/device_ico/");

// Builds the fallback set from a stem: for "abc" the images are kIconFolder + "abc_normal.png",
// "abc_selected.png" and the two "abc_synchro_..." files, while the tooltip key is "abc_name_text"
// with no folder.
DeviceIconNames Plain(const char* stem) {
    const QString s = kIconFolder + QLatin1String(stem);
    return {s + "_normal.png", s + "_selected.png", s + "_synchro_normal.png", s + "_synchro_selected.png",
            QLatin1String(stem) + QStringLiteral("_name_text")};
}

// Converts by explicit length, so the view does not need to be null-terminated.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DeviceIconNames NamesOf(const KindIcons& icons) {
    return {Text(icons.normal), Text(icons.selected), Text(icons.synchroNormal), Text(icons.synchroSelected),
            Text(icons.nameText)};
}

// The kind whose cable code is `kindCode` (a receiver's code is no kind of its
// own here: its entry shows as unknown).
const KindTraits* CableKind(int kindCode) {
    // A linear scan that returns the first match, so a code listed twice in AllKinds() resolves to
    // the earlier entry.
    for (const KindTraits& traits : AllKinds()) {
        if (traits.kindCode == kindCode) return &traits;
    }
    return nullptr;
}

}  // namespace

// Returns false only for an out-of-range variant of a known kind, and leaves `names` untouched in
// that case. An unknown kind still returns true, with the fallback set. For example, a kind with
// two icon entries takes variant 1 from icons[1], but rejects variant 2 or -1.
bool DeviceIconNamesFor(int kindCode, int variant, DeviceIconNames& names) {
    const KindTraits* traits = CableKind(kindCode);
    if (traits == nullptr) {
        names = Plain("unknow_device");
        return true;
    }
    // A variant the kind has no pictures for keeps what the entry had.
    if (variant < 0 || static_cast<size_t>(variant) >= traits->icons.size()) return false;
    names = NamesOf(traits->icons[static_cast<size_t>(variant)]);
    return true;
}

DeviceOptionUI::DeviceOptionUI(QWidget* parent) : QWidget(parent) {
    // Starts from the set for code -1, which is the fallback set unless some registered kind uses
    // that code.
    DeviceIconNamesFor(-1, 0, icons_);
    shownNormal_ = icons_.normal;
    shownSelected_ = icons_.selected;
}

QAbstractButton* DeviceOptionUI::SelectOption() const {
    // The cast yields null when the named child is not a button, and the null is cached too, so
    // the lookup runs again on the next call.
    if (!selectOption_) {
        selectOption_ = qobject_cast<QAbstractButton*>(
            dui::PaintManager::FindSubControlByName(const_cast<DeviceOptionUI*>(this), "device_select"));
    }
    return selectOption_;
}

QAbstractButton* DeviceOptionUI::SynchroOption() const {
    if (!synchroOption_) {
        synchroOption_ = qobject_cast<QAbstractButton*>(
            dui::PaintManager::FindSubControlByName(const_cast<DeviceOptionUI*>(this), "synchro_device_select"));
    }
    return synchroOption_;
}

void DeviceOptionUI::ShowBattery(int percent, bool charging) {
    // Looked up on every call rather than cached; without the label the call does nothing.
    auto* label = qobject_cast<QLabel*>(dui::PaintManager::FindSubControlByName(this, "device_select_power"));
    if (label == nullptr) return;
    // The percentage is clamped, so 130 shows "100%" and -5 shows "0%"; charging appends a space
    // and a mark.
    label->setText(QString::number(qBound(0, percent, 100)) + QLatin1Char('%') +
                   (charging ? QStringLiteral(" \u26A1") : QString()));
    label->setVisible(true);
}

QLabel* DeviceOptionUI::NameLabel() const {
    if (!nameLabel_) {
        nameLabel_ = qobject_cast<QLabel*>(
            dui::PaintManager::FindSubControlByName(const_cast<DeviceOptionUI*>(this), "device_select_name"));
    }
    return nameLabel_;
}

void DeviceOptionUI::ShowImages(const QString& normal, const QString& selected, bool synchronised) {
    // The pair is recorded before the button check, so ShownNormalImage and ShownSelectedImage
    // report it even when the entry has no select option.
    shownNormal_ = normal;
    shownSelected_ = selected;
    if (QAbstractButton* option = SelectOption()) {
        option->setIcon(DeviceOptionIcon(normal, selected, kIconSize, synchronised));
        option->setIconSize(QSize(kIconSize, kIconSize));
    }
}

void DeviceOptionUI::SetKind(int kind, int variant) {
    // Stored before the lookup: after a rejected variant, Kind() and Variant() report the new
    // values while the icons and tooltip stay from the previous set.
    kind_ = kind;
    variant_ = variant;
    DeviceIconNames names;
    if (!DeviceIconNamesFor(kind, variant, names)) return;
    icons_ = names;
    // Always shows the plain pair, even while the synchro option is checked.
    ShowImages(icons_.normal, icons_.selected);
    if (QAbstractButton* option = SelectOption()) {
        option->setProperty("tooltipKey", icons_.tooltipKey);
        option->setToolTip(dui::LanguageResources::Instance().Text(icons_.tooltipKey));
    }
}

void DeviceOptionUI::ApplySynchroImages() {
    QAbstractButton* synchro = SynchroOption();
    // The option is hidden whether or not it is checked; its checked state still decides which
    // pictures are shown.
    if (synchro != nullptr) synchro->hide();
    if (synchro != nullptr && synchro->isChecked()) {
        ShowImages(icons_.synchroNormal, icons_.synchroSelected, true);
    } else {
        ShowImages(icons_.normal, icons_.selected);
    }
}

void DeviceOptionUI::ClearSynchro() {
    dui::PaintManager::SelectOption(SynchroOption(), false, true);
    // The plain pictures follow even when the entry has no synchro option.
    ShowImages(icons_.normal, icons_.selected);
}

bool DeviceOptionUI::IsSelected() const {
    QAbstractButton* option = SelectOption();
    return option != nullptr && option->isChecked();
}

void DeviceOptionUI::BindTab(const QString& layoutName, int index) {
    if (QAbstractButton* option = SelectOption()) {
        option->setProperty("bindtablayoutname", layoutName);
        option->setProperty("bindtabindex", index);
    }
}

QString DeviceOptionUI::BoundTabLayout() const {
    QAbstractButton* option = SelectOption();
    return option ? option->property("bindtablayoutname").toString() : QString();
}

int DeviceOptionUI::GetPageIndex() const {
    QAbstractButton* option = SelectOption();
    // -1 also covers a missing or non-numeric property, so a tab bound with index -1 cannot be
    // told apart from no binding.
    if (option == nullptr) return -1;
    bool ok = false;
    const int index = option->property("bindtabindex").toInt(&ok);
    return ok ? index : -1;
}

void DeviceOptionUI::setVisible(bool show) {
    // Recorded here because SetVisible, show() and hide() all reach this override.
    shown_ = show;
    QWidget::setVisible(show);
}

void DeviceOptionUI::Activate() {
    dui::PaintManager::SelectOption(SelectOption(), true, true);
    NotifyFrom(this, QStringLiteral("selectchanged"), 1);
}

}  // namespace ivra::controls
