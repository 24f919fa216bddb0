// The mouse's recoil patterns as a device part: the four guns' files in the
// mouse's data folder (repaired from the factory copies when first used),
// edited bullet by bullet and sent to the mouse on request.
#pragma once

#include "drivers/parts/RecoilPart.h"

namespace ivra {

class KestrelMouseDevice;

class MouseRecoilPart final : public IRecoilPart {
public:
    explicit MouseRecoilPart(KestrelMouseDevice& mouse) : mouse_(mouse) {}

    RecoilBullet Bullet(int gun, int bullet) override;
    RecoilFileOutcome SetBullet(int gun, int bullet, const RecoilBullet& value) override;
    RecoilFileOutcome Import(int gun, const std::filesystem::path& source) override;
    RecoilFileOutcome Export(int gun, const std::filesystem::path& destination) override;
    RecoilFileOutcome Reset(int gun) override;
    PartResult Send() override;

private:
    KestrelMouseDevice& mouse_;
};

}  // namespace ivra
