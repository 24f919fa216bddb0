// The mouse's four recoil patterns ("ShootData_0..3.Shoot" in the mouse's
// data folder, factory copies in the program's default data): one pattern
// per gun, 30 bullets, each bullet six events (left button down and up, a
// horizontal and a vertical move, two zero moves). Recoil data belongs to
// the mouse, not to a profile.
//
// Every read-modify-write of a file runs under the kind folder's lock and
// writes the file atomically. A bullet change keeps every other member of
// the document and of its elements.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <json/value.h>

#include "models/profile/FolderLock.h"

namespace ivra {

constexpr int kRecoilGuns = 4;
constexpr int kRecoilBullets = 30;
constexpr int kRecoilEventsPerBullet = 6;
// A pattern file larger than this is not a recoil file.
constexpr std::uintmax_t kMaxRecoilFileBytes = 1024 * 1024;
// A pattern with more events than this is not imported: the four guns'
// image carries its size in 16 bits, (65535 - 40) / 4 bytes of events in all.
constexpr int kMaxRecoilEvents = 4093;

// One bullet as the editor shows it.
struct RecoilBullet {
    bool left = false;  // x direction: "down" = to the left
    int x = 0;          // 0..255
    bool up = false;    // y direction: "down" = upwards
    int y = 0;          // 0..255
    int delay = 0;      // ms after the move, 0..65535

    bool operator==(const RecoilBullet&) const = default;
};

enum class RecoilFileOutcome {
    kDone,
    kNoSuchGun,        // gun outside 0..3, bullet outside 0..29
    kOutOfRange,       // x or y outside 0..255, delay outside 0..65535
    kNotARegularFile,  // the chosen file is a folder, a device, a pipe...
    kTooLarge,         // larger than kMaxRecoilFileBytes
    kNotARecoilFile,   // not JSON, or no "Events" array of event objects
    kUnreadable,       // could not be opened or read
    kNotWritten,       // the destination could not be written; it is as it was
    kLocked,           // another program holds the folder's lock
};

// A short English reason for the command line and the debug output.
const char* RecoilOutcomeText(RecoilFileOutcome outcome);

class RecoilFiles {
public:
    // The mouse's data folder (its lock guards the files) and the folder of
    // the factory copies.
    RecoilFiles(std::filesystem::path folder, std::filesystem::path defaultFolder);

    std::filesystem::path GunFile(int gun) const;
    std::filesystem::path FactoryFile(int gun) const;

    // Restores from its factory copy every gun whose file is missing or does
    // not parse; the guns repaired.
    int RepairMissing();

    // Bullet `bullet` of gun `gun` (missing file, key or element: empty
    // values, 0).
    RecoilBullet Bullet(int gun, int bullet) const;
    // Writes the bullet's six elements (the array extended with nulls when
    // shorter) and saves the file.
    RecoilFileOutcome SetBullet(int gun, int bullet, const RecoilBullet& value);

    // Replaces gun `gun`'s file by `source` after checking it: a regular
    // file, at most kMaxRecoilFileBytes, a JSON object whose "Events" is an
    // array of at most kMaxRecoilEvents objects or nulls whose "Button",
    // "Delay" and "Type" are numbers or digit strings. A bad file changes
    // nothing.
    RecoilFileOutcome Import(int gun, const std::filesystem::path& source);
    // Copies gun `gun`'s file to `destination` (never over something that
    // is not a regular file; atomically).
    RecoilFileOutcome Export(int gun, const std::filesystem::path& destination) const;
    // The factory copy over gun `gun`'s file.
    RecoilFileOutcome Reset(int gun);

    // The "Events" array of every gun as stored now (null for a gun whose
    // file is missing or has none), for the recoil image.
    Json::Value Events(int gun) const;

    void SetLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

private:
    std::filesystem::path folder_;
    std::filesystem::path defaultFolder_;
    std::chrono::milliseconds lockWait_ = FolderLock::kDefaultWait;
};

}  // namespace ivra
