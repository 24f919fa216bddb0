// The recoil editor's pictures of its four guns: side-on silhouettes drawn
// with painter paths (an assault rifle, a submachine gun, a sniper rifle and
// a light machine gun), so that each gun's page reads at a glance.
#pragma once

#include <QPixmap>
#include <QSize>

namespace ivra::panels {

// Gun `gun` (0..3; others draw the first) at `size`, transparent behind.
QPixmap GunPicture(int gun, const QSize& size);

}  // namespace ivra::panels
