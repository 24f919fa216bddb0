/*
 * Builds the update list's entries from the item rows and revises them as replies arrive, keeping
 * rows_ and entries_ index for index. The constructor fills every entry with ProvisionalEntry.
 * ApplyReply rebuilds one entry from its provisional form and the reply, counting
 * unreachable-service replies in failures_. Result, MarkForDownload and CloseAllowed then read the
 * statuses the replies left.
 */
#include "shell/UpdateListState.h"

#include <algorithm>
#include <cctype>

namespace ivra::shell {
namespace {

// Compares byte by byte after tolower, casting to unsigned char so that negative char values stay
// valid arguments; strings of different lengths never match.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reply codes 0 to 8 are the enum's own numbers; any other code, such as 9 or -1, shows as up to
// date.
UpdateRowStatus StatusOfReply(int32_t status) {
    if (status >= 0 && status <= 8) return static_cast<UpdateRowStatus>(status);
    return UpdateRowStatus::kUpToDate;
}

}  // namespace

UpdateListEntry ProvisionalEntry(const UpdateItemRow& row) {
    UpdateListEntry entry;
    entry.name = EqualsIgnoringCase(row.modelCode, "ALL") ? std::string("AP") : row.displayName;
    entry.currentVersionText = row.versionFormat != 0
                                   ? update::VersionText(static_cast<uint32_t>(row.currentVersion), true)
                                   : row.versionLabel;
    entry.status = UpdateRowStatus::kUpToDate;
    return entry;
}

bool Updatable(UpdateRowStatus status) {
    return status == UpdateRowStatus::kUpdateAvailable || status == UpdateRowStatus::kUpdateAvailableToo;
}

bool AllowsClose(UpdateRowStatus status) {
    switch (status) {
        case UpdateRowStatus::kAdding:
        case UpdateRowStatus::kDownloadWait:
        case UpdateRowStatus::kDownloading:
        case UpdateRowStatus::kDownloaded:
        case UpdateRowStatus::kInstalling: return false;
        default: return true;
    }
}

UpdateListState::UpdateListState(std::vector<UpdateItemRow> rows) : rows_(std::move(rows)) {
    entries_.reserve(rows_.size());
    for (const UpdateItemRow& row : rows_) entries_.push_back(ProvisionalEntry(row));
}

const UpdateListEntry& UpdateListState::ApplyReply(size_t index, const update::UpdateReply& reply) {
    static const UpdateListEntry kNone;
    // An index outside the list returns a shared default entry and changes nothing.
    if (index >= entries_.size()) return kNone;
    const UpdateItemRow& row = rows_[index];
    // Starting from the provisional entry drops whatever an earlier reply set for this row.
    UpdateListEntry entry = ProvisionalEntry(row);
    std::string name = reply.name;
    if (EqualsIgnoringCase(name, update::kNoLinkServer)) {
        ++failures_;
        name.clear();
    }
    if (!name.empty()) {
        entry.status = StatusOfReply(reply.status);
        entry.downloadUrl = reply.downloadUrl;
        // An item that is up to date shows no second version.
        if (entry.status != UpdateRowStatus::kUpToDate) entry.latestVersionText = reply.latestVersionText;
    }
    // The row keeps the item's own name whatever the service calls it.
    entry.name = row.displayName;
    entries_[index] = entry;
    return entries_[index];
}

CheckState UpdateListState::Result() const {
    // Any status other than up to date or adding counts as found, so kFailed or kDownloadWait does
    // too.
    const bool found = std::any_of(entries_.begin(), entries_.end(), [](const UpdateListEntry& entry) {
        return entry.status != UpdateRowStatus::kUpToDate && entry.status != UpdateRowStatus::kAdding;
    });
    if (found) return CheckState::kUpdatesFound;
    // With three entries, three failures give no information and two give up to date; an empty
    // list with no failures also gives no information.
    if (static_cast<size_t>(failures_) == entries_.size()) return CheckState::kNoInformation;
    return CheckState::kUpToDate;
}

std::vector<size_t> UpdateListState::MarkForDownload(const std::vector<bool>& ticked) {
    std::vector<size_t> marked;
    // A shorter ticked vector leaves the remaining entries unmarked, and the indexes come out in
    // ascending order.
    for (size_t i = 0; i < entries_.size() && i < ticked.size(); ++i) {
        if (Updatable(entries_[i].status) && ticked[i]) {
            entries_[i].status = UpdateRowStatus::kDownloadWait;
            marked.push_back(i);
        }
    }
    return marked;
}

bool UpdateListState::CloseAllowed() const {
    return std::all_of(entries_.begin(), entries_.end(),
                       [](const UpdateListEntry& entry) { return AllowsClose(entry.status); });
}

}  // namespace ivra::shell
