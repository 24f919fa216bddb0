/*
 * Reads and writes the mouse's per-gun recoil pattern files, which are JSON documents whose
 * "Events" array holds six elements per bullet. Bullet and SetBullet turn one bullet's elements
 * into a RecoilBullet and back. Import, Export, Reset and RepairMissing copy whole files between
 * the data folder, the factory folder and user-chosen paths. Each method that touches the data
 * folder first takes the folder's lock: a read lock for reading, a change lock for writing. Checks
 * that need no lock, such as the gun number, value ranges and source validity, run before the lock
 * is taken, so a refused call never waits for it.
 */
#include "models/profile/RecoilFiles.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"
#include "base/TextHelpers.h"

namespace ivra {

namespace {

namespace fs = std::filesystem;

constexpr const char* kEventsKey = "Events";
constexpr const char* kActionKey = "Action";
constexpr const char* kButtonKey = "Button";
constexpr const char* kDelayKey = "Delay";
constexpr const char* kTypeKey = "Type";
// The same two words name the button press ("down") and release ("up") in SetBullet, and the move
// direction, where "down" means left on x and upwards on y.
constexpr const char* kTowardsLeftOrUp = "down";
constexpr const char* kTowardsRightOrDown = "up";

// Macro event types of the bullet's elements.
constexpr int kButtonEvent = 1;
constexpr int kHorizontalMove = 4;
constexpr int kVerticalMove = 5;
constexpr int kLeftButton = 1;
constexpr int kPressDelay = 10;
constexpr int kHorizontalDelay = 5;

// SetBullet refuses values above these limits, and NumberOf clamps values read from a file to
// them.
constexpr int kMaxDistance = 255;
constexpr int kMaxDelay = 65535;

bool ValidGun(int gun) {
    return gun >= 0 && gun < kRecoilGuns;
}
bool ValidBullet(int bullet) {
    return bullet >= 0 && bullet < kRecoilBullets;
}

// For example, gun 2 gives "ShootData_2.Shoot". Callers check the gun first through GunFile or
// FactoryFile.
std::string GunFileName(int gun) {
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

bool IsDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number of an element: an integer, or a string of digits as the macro
// files write "Delay"; anything else reads as 0. Clamped to 0..`highest`.
int NumberOf(const Json::Value& element, const char* key, int highest) {
    const Json::Value& value = MemberOf(element, key);
    long long number = 0;
    // isInt64 is tested first, so the UInt64 branch only sees values beyond the int64 range, and
    // those read as `highest`. A negative integer clamps to 0.
    if (value.isInt64()) {
        number = value.asInt64();
    } else if (value.isUInt64()) {
        number = highest;
    } else if (value.isString() && IsDigits(value.asString())) {
        const std::string text = value.asString();
        // For example, "70000" with a highest of 65535 is parsed to 70000 and clamped to 65535. A
        // string of ten or more digits becomes `highest` without parsing, so stoll never sees more
        // than nine digits and cannot overflow.
        number = text.size() > 9 ? highest : std::stoll(text);
    }
    return static_cast<int>(std::clamp<long long>(number, 0, highest));
}

// A negative number or a non-digit string refuses an import here, although NumberOf would read
// either one as 0.
bool NumberOrDigits(const Json::Value& value) {
    if (value.isNull()) return true;  // a missing member reads as 0
    if (value.isString()) return IsDigits(value.asString());
    return value.isUInt64() || (value.isInt64() && value.asInt64() >= 0);
}

bool IsRecoilDocument(const Json::Value& root) {
    const Json::Value& events = MemberOf(root, kEventsKey);
    // The array length is capped at kMaxRecoilEvents, and the root must be an object.
    if (!root.isObject() || !events.isArray() || events.size() > kMaxRecoilEvents) return false;
    return std::all_of(events.begin(), events.end(), [](const Json::Value& element) {
        // Null elements are accepted because SetBullet itself fills a shorter array with nulls.
        if (element.isNull()) return true;
        if (!element.isObject()) return false;
        return NumberOrDigits(MemberOf(element, kButtonKey)) && NumberOrDigits(MemberOf(element, kDelayKey)) &&
               NumberOrDigits(MemberOf(element, kTypeKey));
    });
}

void SetElement(Json::Value& events, int index, const char* action, int button, int delay, int type) {
    // Indexing past the end of a jsoncpp array grows it, with nulls in between. An element that is
    // not an object is replaced, while an existing object keeps its members other than the four
    // set here.
    Json::Value& element = events[static_cast<Json::ArrayIndex>(index)];
    if (!element.isObject()) element = Json::Value(Json::objectValue);
    element[kActionKey] = action;
    element[kButtonKey] = button;
    element[kDelayKey] = delay;
    element[kTypeKey] = type;
}

// The gun file's document, or an empty object when it is missing, unreadable
// or not an object.
Json::Value ReadDocument(const fs::path& file) {
    JsonFileRead read = ReadJsonFile(file, kMaxRecoilFileBytes);
    // A failed read or a non-object root gives an empty object, so SetBullet starts a fresh
    // document rather than failing.
    if (read.state != JsonFileState::kParsed || !read.value.isObject()) return Json::Value(Json::objectValue);
    return std::move(read.value);
}

// The bytes of a factory copy, or false.
bool ReadFactoryBytes(const fs::path& file, std::string& bytes) {
    std::string error;
    return ReadRegularFileText(file, kMaxRecoilFileBytes, bytes, error);
}

}  // namespace

const char* RecoilOutcomeText(RecoilFileOutcome outcome) {
    switch (outcome) {
        case RecoilFileOutcome::kDone: return "done";
        case RecoilFileOutcome::kNoSuchGun: return "there is no such gun or bullet (guns 1 to 4, bullets 1 to 30)";
        case RecoilFileOutcome::kOutOfRange:
            return "a value is out of range (distances 0 to 255, the delay 0 to 65535 ms)";
        case RecoilFileOutcome::kNotARegularFile: return "not a regular file";
        case RecoilFileOutcome::kTooLarge: return "the file is too large for a recoil pattern";
        case RecoilFileOutcome::kNotARecoilFile: return "not a recoil pattern file";
        case RecoilFileOutcome::kUnreadable: return "the file cannot be read";
        case RecoilFileOutcome::kNotWritten: return "the file could not be written";
        case RecoilFileOutcome::kLocked: return "another program is changing the mouse's files";
    }
    // This is reached only for a value outside the enumerators.
    return "unknown outcome";
}

RecoilFiles::RecoilFiles(fs::path folder, fs::path defaultFolder)
    : folder_(std::move(folder)), defaultFolder_(std::move(defaultFolder)) {}

fs::path RecoilFiles::GunFile(int gun) const {
    // An invalid gun gives an empty path.
    return ValidGun(gun) ? folder_ / GunFileName(gun) : fs::path();
}

fs::path RecoilFiles::FactoryFile(int gun) const {
    return ValidGun(gun) ? defaultFolder_ / GunFileName(gun) : fs::path();
}

int RecoilFiles::RepairMissing() {
    std::error_code error;
    // The error is ignored here; the lock and the per-gun reads and writes below proceed
    // regardless.
    fs::create_directories(folder_, error);  // a first start has no data folder yet
    FolderLock lock(folder_, FolderLock::Purpose::kChange, lockWait_);
    // If the lock cannot be had, nothing is touched and 0 is reported.
    if (!lock) return 0;
    int repaired = 0;
    for (int gun = 0; gun < kRecoilGuns; ++gun) {
        const JsonFileRead read = ReadJsonFile(GunFile(gun), kMaxRecoilFileBytes);
        // A file that parses as an object is kept as it is, even when its "Events" would fail
        // IsRecoilDocument.
        if (read.state == JsonFileState::kParsed && read.value.isObject()) continue;
        std::string bytes;
        // A gun whose factory copy cannot be read is skipped and not counted.
        if (!ReadFactoryBytes(FactoryFile(gun), bytes)) continue;
        if (WriteFileAtomically(GunFile(gun), bytes)) ++repaired;
    }
    return repaired;
}

RecoilBullet RecoilFiles::Bullet(int gun, int bullet) const {
    RecoilBullet value;
    if (!ValidGun(gun) || !ValidBullet(bullet)) return value;
    // Events takes the read lock itself. A missing file or array yields null, so both elements
    // read as null and every field stays at its default.
    const Json::Value events = Events(gun);
    // Only the two move elements carry the bullet's data, and the delay comes from the vertical
    // one. For example, bullet 2 spans elements 12 to 17, and x and y come from 14 and 15.
    const Json::Value& horizontal = ElementOf(events, kRecoilEventsPerBullet * bullet + 2);
    const Json::Value& vertical = ElementOf(events, kRecoilEventsPerBullet * bullet + 3);
    value.left = EqualsIgnoringCase(StringMember(horizontal, kActionKey), kTowardsLeftOrUp);
    value.x = NumberOf(horizontal, kButtonKey, kMaxDistance);
    value.up = EqualsIgnoringCase(StringMember(vertical, kActionKey), kTowardsLeftOrUp);
    value.y = NumberOf(vertical, kButtonKey, kMaxDistance);
    value.delay = NumberOf(vertical, kDelayKey, kMaxDelay);
    return value;
}

RecoilFileOutcome RecoilFiles::SetBullet(int gun, int bullet, const RecoilBullet& value) {
    // The values are validated before the lock, so a bad value returns at once.
    if (!ValidGun(gun) || !ValidBullet(bullet)) return RecoilFileOutcome::kNoSuchGun;
    const auto inRange = [](int number, int highest) { return number >= 0 && number <= highest; };
    if (!inRange(value.x, kMaxDistance) || !inRange(value.y, kMaxDistance) || !inRange(value.delay, kMaxDelay))
        return RecoilFileOutcome::kOutOfRange;
    FolderLock lock(folder_, FolderLock::Purpose::kChange, lockWait_);
    if (!lock) return RecoilFileOutcome::kLocked;
    // The read happens under the change lock, so no other writer can slip in between this read and
    // WriteJson.
    Json::Value document = ReadDocument(GunFile(gun));
    Json::Value& events = document[kEventsKey];
    if (!events.isArray()) events = Json::Value(Json::arrayValue);
    const char* xDirection = value.left ? kTowardsLeftOrUp : kTowardsRightOrDown;
    const char* yDirection = value.up ? kTowardsLeftOrUp : kTowardsRightOrDown;
    // For example, bullet 29 starts at element 174, so an array of 100 elements grows to 180, with
    // elements 100 to 173 left null.
    const int first = kRecoilEventsPerBullet * bullet;
    // A shorter array grows to the bullet with nulls before it.
    SetElement(events, first, kTowardsLeftOrUp, kLeftButton, kPressDelay, kButtonEvent);
    SetElement(events, first + 1, kTowardsRightOrDown, kLeftButton, 0, kButtonEvent);
    SetElement(events, first + 2, xDirection, value.x, kHorizontalDelay, kHorizontalMove);
    SetElement(events, first + 3, yDirection, value.y, value.delay, kVerticalMove);
    SetElement(events, first + 4, xDirection, 0, 0, kHorizontalMove);
    SetElement(events, first + 5, yDirection, 0, 0, kVerticalMove);
    if (!WriteJson(GunFile(gun), document)) return RecoilFileOutcome::kNotWritten;
    return RecoilFileOutcome::kDone;
}

RecoilFileOutcome RecoilFiles::Import(int gun, const fs::path& source) {
    if (!ValidGun(gun)) return RecoilFileOutcome::kNoSuchGun;
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    // A status error makes the path read as nonexistent and is reported as kUnreadable.
    if (!fs::exists(status)) return RecoilFileOutcome::kUnreadable;
    if (!fs::is_regular_file(status)) return RecoilFileOutcome::kNotARegularFile;
    const std::uintmax_t size = fs::file_size(source, error);
    if (error) return RecoilFileOutcome::kUnreadable;
    if (size > kMaxRecoilFileBytes) return RecoilFileOutcome::kTooLarge;
    // The read checks again on the open file, so a file swapped meanwhile
    // for a pipe or a larger file is refused there.
    std::string bytes;
    std::string readError;
    if (!ReadRegularFileText(source, kMaxRecoilFileBytes, bytes, readError)) return RecoilFileOutcome::kUnreadable;
    bool parsed = false;
    // Both a successful parse and the recoil shape are required.
    if (!IsRecoilDocument(ParseJson(bytes, &parsed)) || !parsed) return RecoilFileOutcome::kNotARecoilFile;
    FolderLock lock(folder_, FolderLock::Purpose::kChange, lockWait_);
    if (!lock) return RecoilFileOutcome::kLocked;
    // The source bytes are written as read, not re-serialized, so the gun file keeps the imported
    // text byte for byte.
    if (!WriteFileAtomically(GunFile(gun), bytes)) return RecoilFileOutcome::kNotWritten;
    return RecoilFileOutcome::kDone;
}

RecoilFileOutcome RecoilFiles::Export(int gun, const fs::path& destination) const {
    if (!ValidGun(gun)) return RecoilFileOutcome::kNoSuchGun;
    std::error_code error;
    const fs::file_status status = fs::status(destination, error);
    // A destination that does not exist yet passes this check.
    if (fs::exists(status) && !fs::is_regular_file(status)) return RecoilFileOutcome::kNotARegularFile;
    std::string bytes;
    {
        // The lock's scope ends before the destination is written, so the folder stays unlocked
        // during the export write.
        FolderLock lock(folder_, FolderLock::Purpose::kRead, lockWait_);
        if (!lock) return RecoilFileOutcome::kLocked;
        std::string readError;
        if (!ReadRegularFileText(GunFile(gun), kMaxRecoilFileBytes, bytes, readError))
            return RecoilFileOutcome::kUnreadable;
    }
    // WriteExportFile refuses again whatever is not a regular file (or a
    // link to one) when it writes.
    if (!WriteExportFile(destination, bytes)) {
        // Status is checked again to tell a destination that is now a non-regular file apart from
        // a plain write failure.
        const fs::file_status now = fs::status(destination, error);
        return fs::exists(now) && !fs::is_regular_file(now) ? RecoilFileOutcome::kNotARegularFile
                                                            : RecoilFileOutcome::kNotWritten;
    }
    return RecoilFileOutcome::kDone;
}

RecoilFileOutcome RecoilFiles::Reset(int gun) {
    if (!ValidGun(gun)) return RecoilFileOutcome::kNoSuchGun;
    std::string bytes;
    // The factory copy is read before the lock, since the lock guards only `folder_`.
    if (!ReadFactoryBytes(FactoryFile(gun), bytes)) return RecoilFileOutcome::kUnreadable;
    FolderLock lock(folder_, FolderLock::Purpose::kChange, lockWait_);
    if (!lock) return RecoilFileOutcome::kLocked;
    if (!WriteFileAtomically(GunFile(gun), bytes)) return RecoilFileOutcome::kNotWritten;
    return RecoilFileOutcome::kDone;
}

Json::Value RecoilFiles::Events(int gun) const {
    // The result is null for an invalid gun, a lock not had, a missing or unparsed file, or a
    // document with no "Events" array.
    if (!ValidGun(gun)) return Json::Value();
    FolderLock lock(folder_, FolderLock::Purpose::kRead, lockWait_);
    if (!lock) return Json::Value();
    const JsonFileRead read = ReadJsonFile(GunFile(gun), kMaxRecoilFileBytes);
    const Json::Value& events = MemberOf(read.value, kEventsKey);
    return events.isArray() ? events : Json::Value();
}

}  // namespace ivra
