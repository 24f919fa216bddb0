/*
 * Holds a profile list file's parsed JSON root and reads or edits its "profilelist" entries in
 * place, so keys this code does not know survive a rewrite. Readers go through Entries and the
 * index helpers, which give "" for absent or non-text members. Editors go through MutableEntries,
 * which first makes the member an array. Linked programs are stored as one separator-joined text;
 * the reader splits it, trims each piece and drops repeats. ProgramNameProblem is the acceptance
 * rule that both the reader and callers apply.
 */
#include "models/profile/ProfileList.h"

#include <algorithm>

#include "base/JsonHelpers.h"
#include "base/TextHelpers.h"

namespace ivra {
namespace {

constexpr const char* kListKey = "profilelist";
constexpr const char* kSelectKey = "profileselect";
constexpr const char* kNameKey = "profilename";
constexpr const char* kIdKey = "profileUUID";
constexpr const char* kIsLinkKey = "profileislink";
constexpr const char* kLinkNamesKey = "profilelinkmame";  // spelled so in every existing file

// A new entry carries all four keys, with the link flag 0 and an empty names text, so every member
// has the type readers expect.
Json::Value MakeEntry(const std::string& name, const std::string& id) {
    Json::Value entry(Json::objectValue);
    entry[kNameKey] = name;
    entry[kIdKey] = id;
    entry[kIsLinkKey] = 0;
    entry[kLinkNamesKey] = "";
    return entry;
}

// Trims only spaces and tabs: " a.exe\t" gives "a.exe", and an all-blank text gives "".
std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Starts with an empty array and selection 0. Selected() still reports -1 because Count() is 0.
ProfileList::ProfileList() : root_(Json::objectValue) {
    root_[kListKey] = Json::Value(Json::arrayValue);
    root_[kSelectKey] = 0;
}

bool ProfileList::FromJson(const Json::Value& root, ProfileList& list, std::string& error) {
    if (!root.isObject()) {
        error = "the profile list is not a JSON object";
        return false;
    }
    const Json::Value& entries = MemberOf(root, kListKey);
    if (!entries.isNull() && !entries.isArray()) {
        error = "\"profilelist\" is not an array";
        return false;
    }
    if (entries.isArray()) {
        for (const Json::Value& entry : entries) {
            // A hand-edited list with bare texts or numbers as entries: the
            // profiles it meant are found again from their files.
            if (!entry.isObject()) {
                error = "an entry of \"profilelist\" is not an object";
                return false;
            }
        }
    }
    // The root is assigned only after every check has passed, so a refused call leaves `list` as
    // it was.
    list.root_ = root;
    // A missing "profilelist" becomes an empty array, so counting and appending see an array from
    // the start.
    if (entries.isNull()) list.root_[kListKey] = Json::Value(Json::arrayValue);
    return true;
}

const Json::Value& ProfileList::Entries() const {
    return MemberOf(root_, kListKey);
}

Json::Value& ProfileList::MutableEntries() {
    Json::Value& entries = root_[kListKey];
    if (!entries.isArray()) entries = Json::Value(Json::arrayValue);
    return entries;
}

size_t ProfileList::Count() const {
    return Entries().isArray() ? Entries().size() : 0;
}

std::string ProfileList::NameAt(size_t index) const {
    return StringMember(ElementOf(Entries(), static_cast<long long>(index)), kNameKey);
}

std::string ProfileList::IdAt(size_t index) const {
    return StringMember(ElementOf(Entries(), static_cast<long long>(index)), kIdKey);
}

std::vector<std::string> ProfileList::Names() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < Count(); ++i) names.push_back(NameAt(i));
    return names;
}

std::vector<std::string> ProfileList::Ids() const {
    std::vector<std::string> ids;
    for (size_t i = 0; i < Count(); ++i) ids.push_back(IdAt(i));
    return ids;
}

bool ProfileList::ContainsId(const std::string& id) const {
    return CountId(id) > 0;
}

size_t ProfileList::CountId(const std::string& id) const {
    size_t count = 0;
    // Exact comparison: CountId("") counts every entry whose id is absent or not text.
    for (size_t i = 0; i < Count(); ++i) count += IdAt(i) == id ? 1 : 0;
    return count;
}

int ProfileList::Selected() const {
    if (Count() == 0) return -1;
    const std::optional<int> selected = IntMember(root_, kSelectKey);
    // With 3 entries, a selection of 5, of -1 or of a non-integer gives 0, and a selection of 2
    // gives 2.
    if (!selected || *selected < 0 || static_cast<size_t>(*selected) >= Count()) return 0;
    return *selected;
}

std::vector<std::string> ProfileList::LinkedProgramsAt(size_t index) const {
    const Json::Value& entry = ElementOf(Entries(), static_cast<long long>(index));
    std::vector<std::string> programs;
    // Only the integer 1 counts. Any other flag, or none, hides stored names.
    if (IntMember(entry, kIsLinkKey).value_or(0) != 1) return programs;
    const std::string joined = StringMember(entry, kLinkNamesKey);
    size_t begin = 0;
    // `<=` makes the loop visit the piece after the last separator. For "a.exe|| A.EXE |b" the
    // pieces are "a.exe", "", "A.EXE" and "b". The empty one fails the name check and "A.EXE" is a
    // case-insensitive repeat, so the result is {"a.exe", "b"}.
    while (begin <= joined.size()) {
        size_t end = joined.find(kProgramSeparator, begin);
        if (end == std::string::npos) end = joined.size();
        const std::string name = TrimSpaces(joined.substr(begin, end - begin));
        const bool repeated = std::any_of(programs.begin(), programs.end(),
                                          [&](const std::string& known) { return EqualsIgnoringCase(known, name); });
        if (ProgramNameProblem(name).empty() && !repeated) programs.push_back(name);
        begin = end + 1;
    }
    return programs;
}

std::string ProfileList::ProgramNameProblem(const std::string& name) {
    // Checks run in order and the first failing one gives the message, so "  " is reported as
    // empty.
    if (IsBlank(name)) return "a program's name cannot be empty";
    if (name.size() > kMaxProgramNameBytes) {
        return "a program's name has at most " + std::to_string(kMaxProgramNameBytes) + " bytes";
    }
    if (name.find(kProgramSeparator) != std::string::npos) {
        return std::string("a program's name cannot hold \"") + kProgramSeparator + "\"";
    }
    // A name that ToValidUtf8 alters held invalid UTF-8.
    if (HasControlCharacters(name) || ToValidUtf8(name) != name) {
        return "a program's name cannot hold control characters or invalid UTF-8";
    }
    return {};
}

void ProfileList::SetLinkedProgramsAt(size_t index, const std::vector<std::string>& programs) {
    // An index past the end, or an entry that is not an object, leaves the list unchanged.
    if (index >= Count()) return;
    Json::Value& entry = MutableEntries()[static_cast<Json::ArrayIndex>(index)];
    if (!entry.isObject()) return;
    std::string joined;
    for (const std::string& program : programs) {
        // The separator goes only between names: {"a", "b"} gives "a|b".
        if (!joined.empty()) joined += kProgramSeparator;
        joined += program;
    }
    entry[kIsLinkKey] = programs.empty() ? 0 : 1;
    entry[kLinkNamesKey] = joined;
}

void ProfileList::Append(const std::string& name, const std::string& id) {
    MutableEntries().append(MakeEntry(name, id));
}

void ProfileList::RemoveAt(size_t index) {
    if (index >= Count()) return;
    Json::Value removed;
    // Later entries move down one place. "profileselect" is not adjusted here; a value now past
    // the end reads as 0 through Selected().
    MutableEntries().removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
}

void ProfileList::SetNameAt(size_t index, const std::string& name) {
    if (index >= Count()) return;
    Json::Value& entry = MutableEntries()[static_cast<Json::ArrayIndex>(index)];
    // A non-object entry is replaced by a fresh one with an empty id, dropping what it held.
    if (!entry.isObject()) entry = MakeEntry(name, "");
    entry[kNameKey] = name;
}

void ProfileList::SetSelected(int index) {
    // Stored without a range check; Selected() applies the range when reading.
    root_[kSelectKey] = index;
}

}  // namespace ivra
