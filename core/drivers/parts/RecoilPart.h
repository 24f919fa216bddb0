// A mouse's recoil patterns: four guns of 30 bullets, kept in the mouse's
// data folder (not in a profile) and sent to the mouse only on request.
// Found through the device's Recoil().
#pragma once

#include <filesystem>

#include "drivers/ApplyResult.h"
#include "models/profile/RecoilFiles.h"

namespace ivra {

class IRecoilPart {
public:
    virtual ~IRecoilPart() = default;
    virtual RecoilBullet Bullet(int gun, int bullet) = 0;
    // Stores the bullet in its gun's file; nothing is sent.
    virtual RecoilFileOutcome SetBullet(int gun, int bullet, const RecoilBullet& value) = 0;
    virtual RecoilFileOutcome Import(int gun, const std::filesystem::path& source) = 0;
    virtual RecoilFileOutcome Export(int gun, const std::filesystem::path& destination) = 0;
    virtual RecoilFileOutcome Reset(int gun) = 0;
    // The four patterns as their files hold them now, to the mouse (the
    // result's part is kRecoil).
    virtual PartResult Send() = 0;
};

}  // namespace ivra
