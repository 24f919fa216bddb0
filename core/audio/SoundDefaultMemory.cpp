/*
 * Keeps each endpoint's remembered defaults as one section of a single JSON object on disk, and
 * every call reads the whole file again and rewrites it whole. Get reads a section and treats an
 * empty "ours" as nothing remembered. Remember replaces one section and leaves the other as it
 * was. Forget drops one section, and when neither is left the file itself is deleted.
 */
#include "audio/SoundDefaultMemory.h"

#include <system_error>

#include "base/AtomicFile.h"
#include "base/JsonHelpers.h"

namespace ivra {

namespace {

const char* SectionOf(AudioEndpoint which) {
    return which == AudioEndpoint::kPlayback ? "sink" : "source";
}

// A missing or unparsable file, or one whose top level is not an object, reads as an empty object,
// so Remember starts afresh over a damaged file.
Json::Value ReadAll(const std::filesystem::path& file) {
    JsonFileRead read = ReadJsonFile(file, 64 * 1024);
    if (read.state != JsonFileState::kParsed || !read.value.isObject()) return Json::Value(Json::objectValue);
    return read.value;
}

bool WriteAll(const std::filesystem::path& file, const Json::Value& all, std::string& error) {
    std::error_code ec;
    // With no section left the file is removed rather than written as "{}"; removing a file that
    // is already absent reports no error.
    if (all.empty()) {
        std::filesystem::remove(file, ec);
        if (ec) error = "could not remove " + file.string() + ": " + ec.message();
        return !ec;
    }
    std::filesystem::create_directories(file.parent_path(), ec);
    const FileWriteResult written = WriteJson(file, all);
    if (!written.ok) error = written.error;
    return written.ok;
}

}  // namespace

SoundDefaultMemory::SoundDefaultMemory(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<SoundDefaultMemory::Entry> SoundDefaultMemory::Get(AudioEndpoint which) const {
    const Json::Value all = ReadAll(file_);
    const Json::Value& section = MemberOf(all, SectionOf(which));
    Entry entry{StringMember(section, "ours"), StringMember(section, "previous")};
    if (entry.ours.empty()) return std::nullopt;
    return entry;
}

bool SoundDefaultMemory::Remember(AudioEndpoint which, const Entry& entry, std::string& error) {
    Json::Value all = ReadAll(file_);
    Json::Value section(Json::objectValue);
    section["ours"] = entry.ours;
    section["previous"] = entry.previous;
    all[SectionOf(which)] = section;
    return WriteAll(file_, all, error);
}

bool SoundDefaultMemory::Forget(AudioEndpoint which, std::string& error) {
    Json::Value all = ReadAll(file_);
    // Forgetting a section that is not there succeeds without touching the file.
    if (!all.isMember(SectionOf(which))) return true;
    all.removeMember(SectionOf(which));
    return WriteAll(file_, all, error);
}

}  // namespace ivra
