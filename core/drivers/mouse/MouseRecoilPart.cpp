/*
 * Forwards each recoil call to the recoil files the mouse returns as a pointer. A null pointer
 * yields a fixed result instead of a call. Send goes straight to the mouse without that check.
 */
#include "drivers/mouse/MouseRecoilPart.h"

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {

// Without a data folder there are no files to read or write.
RecoilBullet MouseRecoilPart::Bullet(int gun, int bullet) {
    RecoilFiles* files = mouse_.RecoilData();
    return files == nullptr ? RecoilBullet{} : files->Bullet(gun, bullet);
}

RecoilFileOutcome MouseRecoilPart::SetBullet(int gun, int bullet, const RecoilBullet& value) {
    RecoilFiles* files = mouse_.RecoilData();
    return files == nullptr ? RecoilFileOutcome::kNotWritten : files->SetBullet(gun, bullet, value);
}

RecoilFileOutcome MouseRecoilPart::Import(int gun, const std::filesystem::path& source) {
    RecoilFiles* files = mouse_.RecoilData();
    return files == nullptr ? RecoilFileOutcome::kNotWritten : files->Import(gun, source);
}

RecoilFileOutcome MouseRecoilPart::Export(int gun, const std::filesystem::path& destination) {
    RecoilFiles* files = mouse_.RecoilData();
    // Export is the one call whose missing-files result is kUnreadable. The writes return
    // kNotWritten, and Bullet returns an empty bullet.
    return files == nullptr ? RecoilFileOutcome::kUnreadable : files->Export(gun, destination);
}

RecoilFileOutcome MouseRecoilPart::Reset(int gun) {
    RecoilFiles* files = mouse_.RecoilData();
    return files == nullptr ? RecoilFileOutcome::kNotWritten : files->Reset(gun);
}

PartResult MouseRecoilPart::Send() {
    return mouse_.WriteRecoilData();
}

}  // namespace ivra
