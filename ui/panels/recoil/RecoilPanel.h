// The recoil editor: one bullet of one gun at a time, its two directions,
// distances and delay. A bullet is stored in its gun's file when one of its
// three edits loses the focus (choosing another gun or bullet does not
// store); the four patterns go to the mouse only on "send". Import, export
// and reset work on the gun shown; a file the import refuses is told with
// the reason.
#pragma once

#include "panels/PagePanel.h"

namespace ivra {
class IRecoilPart;
}

namespace ivra::panels {

class RecoilPanel final : public PagePanel {
    Q_OBJECT
public:
    RecoilPanel(QWidget* root, PageContext& page);

    bool Handle(const PanelNotice& notice) override;
    void ShowSettings() override;

    // Clamped into the guns and bullets the mouse has; selecting a bullet
    // shows its values.
    void SelectGun(int gun);
    void SelectBullet(int bullet);
    int CurrentGun() const { return gun_; }
    int CurrentBullet() const { return bullet_; }

private:
    int Guns() const;
    int Bullets() const;
    void LoadBullet();
    void SaveBullet();
    void ShowDirectionTexts();
    // Tells the user why a file operation did not happen.
    void Tell(const QString& textKey);

    int gun_ = 0;
    int bullet_ = 0;
};

}  // namespace ivra::panels
