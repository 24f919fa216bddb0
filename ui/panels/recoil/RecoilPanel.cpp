/*
 * Edits one gun's recoil pattern one bullet at a time, through the page's recoil part. The panel
 * keeps only the indexes of the gun and bullet on show. LoadBullet copies that bullet's directions
 * and numbers into the controls, and SaveBullet reads them back and stores them with SetBullet
 * when a number edit loses the focus. Selecting a gun or a bullet clamps the index to what the
 * device reports. Import, export, reset and send act on the part directly, and any outcome other
 * than done is told through the page's message service.
 */
#include "panels/recoil/RecoilPanel.h"

#include <QAbstractButton>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <algorithm>

#include "drivers/KestrelUSBDevice.h"
#include "drivers/parts/RecoilPart.h"
#include "dui/LanguageResources.h"
#include "dui/PaintManager.h"
#include "panels/PageContext.h"
#include "panels/recoil/GunPictures.h"

namespace ivra::panels {
namespace {

// Prefixes of the gun and bullet option names; the option of index n is the prefix followed by n,
// as Indexed builds it.
constexpr const char* kGunOption = "shoot_gun_op_";
constexpr const char* kBulletOption = "bullet_op_";

// For example, Indexed(kGunOption, 2) gives "shoot_gun_op_2".
QString Indexed(const char* prefix, int n) {
    return QString::fromLatin1(prefix) + QString::number(n);
}

// The message that tells why a file was not taken, by outcome.
QString OutcomeTextKey(RecoilFileOutcome outcome) {
    // kDone maps to an empty key, but every caller here tells only outcomes other than kDone. A
    // missing gun and a value out of range share one message.
    switch (outcome) {
        case RecoilFileOutcome::kDone: return {};
        case RecoilFileOutcome::kNoSuchGun:
        case RecoilFileOutcome::kOutOfRange: return QStringLiteral("recoil_out_of_range_text");
        case RecoilFileOutcome::kNotARegularFile: return QStringLiteral("recoil_not_regular_file_text");
        case RecoilFileOutcome::kTooLarge: return QStringLiteral("recoil_too_large_text");
        case RecoilFileOutcome::kNotARecoilFile: return QStringLiteral("recoil_not_recoil_file_text");
        case RecoilFileOutcome::kUnreadable: return QStringLiteral("recoil_unreadable_text");
        case RecoilFileOutcome::kNotWritten: return QStringLiteral("recoil_not_written_text");
        case RecoilFileOutcome::kLocked: return QStringLiteral("recoil_locked_text");
    }
    // Reached only for a value outside the listed outcomes, which gets the not-written message.
    return QStringLiteral("recoil_not_written_text");
}

// One filter serves both the open dialog and the save dialog.
const QString kFilter = QStringLiteral("Shoot Files(*.shoot)");

}  // namespace

// Draws each gun's picture at its label's minimum size, but never smaller than the 220 x 64 box
// the silhouettes are drawn in, then limits the three number edits.
RecoilPanel::RecoilPanel(QWidget* root, PageContext& page) : PagePanel(root, page) {
    for (int g = 0; g < kRecoilGuns; ++g) {
        if (auto* picture = Find<QLabel>(Indexed("shoot_gun_image_", g))) {
            picture->setPixmap(GunPicture(g, picture->minimumSize().expandedTo(QSize(220, 64))));
        }
    }
    // Number-only edits, as far as the mouse carries them.
    const KestrelUSBDevice* device = page.Device();
    // Without a device, the limits fall back to 255 for the distances and 65535 for the delay.
    const int distance = device != nullptr ? device->Capabilities().recoil.maxDistance : 255;
    const int delay = device != nullptr ? device->Capabilities().recoil.maxDelay : 65535;
    for (const auto& [name, top] :
         {std::pair{"bullet_x_eidt", distance}, {"bullet_y_eidt", distance}, {"bullet_delay_eidt", delay}}) {
        if (auto* edit = Find<QLineEdit>(QString::fromLatin1(name))) {
            edit->setValidator(new QIntValidator(0, top, edit));
            // The length is the digit count of the top value: a top of 255 allows three characters
            // and 65535 allows five. SaveBullet also caps the value at the validator's top.
            edit->setMaxLength(static_cast<int>(QString::number(top).size()));
        }
    }
}

// The device's own count wins when it is positive; without a device, or with a zero count,
// kRecoilGuns is used. Bullets works the same way with kRecoilBullets.
int RecoilPanel::Guns() const {
    const KestrelUSBDevice* device = Page().Device();
    return device != nullptr && device->Capabilities().recoil.guns > 0 ? device->Capabilities().recoil.guns
                                                                       : kRecoilGuns;
}

int RecoilPanel::Bullets() const {
    const KestrelUSBDevice* device = Page().Device();
    return device != nullptr && device->Capabilities().recoil.bullets > 0 ? device->Capabilities().recoil.bullets
                                                                          : kRecoilBullets;
}

// Reapplies the kept indexes, which clamps them to the current device and reloads the bullet's
// values into the controls.
void RecoilPanel::ShowSettings() {
    SelectGun(gun_);
    SelectBullet(bullet_);
}

bool RecoilPanel::Handle(const PanelNotice& notice) {
    const QString name = notice.name.toLower();
    IRecoilPart* recoil = Page().RecoilPart();
    // An option group reports every change, so only the option that became checked acts; the
    // notice of the option losing its check does nothing.
    if (notice.type == QLatin1String("selectchanged")) {
        auto* option = qobject_cast<QAbstractButton*>(notice.sender);
        const bool checked = option != nullptr && option->isChecked();
        if (name.startsWith(QLatin1String(kGunOption))) {
            if (checked) {
                // SelectGun alone does not reload, so LoadBullet shows the same bullet index on
                // the new gun.
                SelectGun(notice.number);
                LoadBullet();
            }
        } else if (name.startsWith(QLatin1String(kBulletOption))) {
            if (checked) SelectBullet(notice.number);
        } else if (name == QLatin1String("bullet_x_check") || name == QLatin1String("bullet_y_check")) {
            // The direction is stored with the bullet's next save.
            ShowDirectionTexts();
        } else {
            return false;
        }
        return true;
    }
    // Leaving any of the three number edits stores the whole bullet, directions included; any
    // other loss of focus is not handled here.
    if (notice.type == QLatin1String("killfocus")) {
        if (name != QLatin1String("bullet_x_eidt") && name != QLatin1String("bullet_y_eidt") &&
            name != QLatin1String("bullet_delay_eidt")) {
            return false;
        }
        SaveBullet();
        return true;
    }
    if (notice.type != QLatin1String("click")) return false;
    const PageServices& services = Page().Services();
    // Prev and next go through SelectBullet's clamp, so prev on the first bullet and next on the
    // last bullet stay where they are.
    if (name == QLatin1String("bullet_selected_prev")) {
        SelectBullet(bullet_ - 1);
    } else if (name == QLatin1String("bullet_selected_next")) {
        SelectBullet(bullet_ + 1);
    } else if (name == QLatin1String("shootdate_import_btn")) {
        // A missing dialog service or a cancelled dialog gives an empty path, which ends here
        // without a message.
        const QString path = services.openFile ? services.openFile(kFilter) : QString();
        if (path.isEmpty() || recoil == nullptr) return true;
        const RecoilFileOutcome outcome = recoil->Import(gun_, path.toStdString());
        if (outcome != RecoilFileOutcome::kDone) Tell(OutcomeTextKey(outcome));
        // Reloads the shown bullet, since an import can have replaced the gun's values; export
        // changes nothing on show and skips this.
        SelectBullet(bullet_);
    } else if (name == QLatin1String("shootdate_export_btn")) {
        const QString path = services.saveFile ? services.saveFile(kFilter) : QString();
        if (path.isEmpty() || recoil == nullptr) return true;
        const RecoilFileOutcome outcome = recoil->Export(gun_, path.toStdString());
        if (outcome != RecoilFileOutcome::kDone) Tell(OutcomeTextKey(outcome));
    } else if (name == QLatin1String("shootdate_reset_btn")) {
        if (recoil == nullptr) return true;
        const RecoilFileOutcome outcome = recoil->Reset(gun_);
        if (outcome != RecoilFileOutcome::kDone) Tell(OutcomeTextKey(outcome));
        // A reset changes the gun's values too, so the shown bullet is reloaded in the same way.
        SelectBullet(bullet_);
    } else if (name == QLatin1String("shootdate_save_btn")) {
        if (recoil == nullptr) return true;
        const PartResult result = recoil->Send();
        if (!result.Ok()) {
            // A device reported away gets its own message; every other failure gets the general
            // send failure.
            Tell(result.outcome == PartOutcome::kAway ? QStringLiteral("recoil_send_away_text")
                                                      : QStringLiteral("recoil_send_failed_text"));
        }
    } else {
        return false;
    }
    return true;
}

void RecoilPanel::SelectGun(int gun) {
    // For example, with four guns, 7 becomes 3 and -1 becomes 0. All kRecoilGuns options are
    // walked, so options past the device's count show unselected.
    gun_ = std::clamp(gun, 0, Guns() - 1);
    for (int g = 0; g < kRecoilGuns; ++g) {
        if (auto* option = Find<QAbstractButton>(Indexed(kGunOption, g))) {
            dui::PaintManager::SelectOption(option, g == gun_, false);
        }
    }
    if (auto* pictures = Find<QStackedWidget>(QStringLiteral("shoot_image_display_switch"))) {
        // The picture page follows the gun only when the stack has a page for it.
        if (gun_ < pictures->count()) pictures->setCurrentIndex(gun_);
    }
}

void RecoilPanel::SelectBullet(int bullet) {
    bullet_ = std::clamp(bullet, 0, Bullets() - 1);
    for (int b = 0; b < kRecoilBullets; ++b) {
        if (auto* option = Find<QAbstractButton>(Indexed(kBulletOption, b))) {
            dui::PaintManager::SelectOption(option, b == bullet_, false);
        }
    }
    // The index label counts from one, so bullet 0 shows "1".
    if (auto* index = Find<QLabel>(QStringLiteral("bullet_select_index"))) index->setText(QString::number(bullet_ + 1));
    LoadBullet();
}

void RecoilPanel::LoadBullet() {
    IRecoilPart* recoil = Page().RecoilPart();
    if (recoil == nullptr) return;
    // The stored left and up flags set the two direction options, and their texts are then matched
    // to them.
    const RecoilBullet bullet = recoil->Bullet(gun_, bullet_);
    if (auto* x = Find<QAbstractButton>(QStringLiteral("bullet_x_check"))) {
        dui::PaintManager::SelectOption(x, bullet.left, false);
    }
    if (auto* y = Find<QAbstractButton>(QStringLiteral("bullet_y_check"))) {
        dui::PaintManager::SelectOption(y, bullet.up, false);
    }
    ShowDirectionTexts();
    for (const auto& [name, value] :
         {std::pair{"bullet_x_eidt", bullet.x}, {"bullet_y_eidt", bullet.y}, {"bullet_delay_eidt", bullet.delay}}) {
        if (auto* edit = Find<QLineEdit>(QString::fromLatin1(name))) edit->setText(QString::number(value));
    }
}

void RecoilPanel::SaveBullet() {
    IRecoilPart* recoil = Page().RecoilPart();
    if (recoil == nullptr) return;
    RecoilBullet bullet;
    // The edits take digits only; a number past what the mouse carries is
    // taken as the highest it carries, and the edit shows it.
    const auto number = [this](const char* name) {
        auto* edit = Find<QLineEdit>(QString::fromLatin1(name));
        if (edit == nullptr) return 0;
        // Text that is not a number reads as 0, and a negative number becomes 0. With a top of
        // 255, "300" is stored as 255 and the edit is rewritten to show it.
        int value = std::max(0, edit->text().trimmed().toInt());
        if (const auto* limit = qobject_cast<const QIntValidator*>(edit->validator()); limit && value > limit->top()) {
            value = limit->top();
            edit->setText(QString::number(value));
        }
        return value;
    };
    const auto checked = [this](const char* name) {
        auto* option = Find<QAbstractButton>(QString::fromLatin1(name));
        return option != nullptr && option->isChecked();
    };
    bullet.left = checked("bullet_x_check");
    bullet.up = checked("bullet_y_check");
    bullet.x = number("bullet_x_eidt");
    bullet.y = number("bullet_y_eidt");
    bullet.delay = number("bullet_delay_eidt");
    const RecoilFileOutcome outcome = recoil->SetBullet(gun_, bullet_, bullet);
    if (outcome != RecoilFileOutcome::kDone) {
        Tell(OutcomeTextKey(outcome));
        LoadBullet();  // the page shows what the file holds
    }
}

void RecoilPanel::ShowDirectionTexts() {
    auto& language = dui::LanguageResources::Instance();
    if (auto* x = Find<QAbstractButton>(QStringLiteral("bullet_x_check"))) {
        // A checked x option reads left and an unchecked one right; for y, checked reads up and
        // unchecked down. Handle calls this on each toggle, so the text changes before anything is
        // stored.
        language.SetTextKey(x, x->isChecked() ? QStringLiteral("mouse_move_to_left_text")
                                              : QStringLiteral("mouse_move_to_right_text"));
    }
    if (auto* y = Find<QAbstractButton>(QStringLiteral("bullet_y_check"))) {
        language.SetTextKey(y, y->isChecked() ? QStringLiteral("mouse_move_to_up_text")
                                              : QStringLiteral("mouse_move_to_down_text"));
    }
}

void RecoilPanel::Tell(const QString& textKey) {
    // Does nothing when the page has no message service.
    if (Page().Services().message) Page().Services().message(textKey, 1, -1);
}

}  // namespace ivra::panels
