// What the settings window's update list shows, as plain data: one entry per
// update item, first provisional (before its check), then as its reply left
// it, and the overall result once every item was asked. The window draws it;
// the check thread feeds it; the tests drive it without either.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "discovery/DeviceCatalogue.h"
#include "models/update/UpdateProtocol.h"

namespace ivra::shell {

// A row's state; the window itself sets kUpdateAvailable, kDownloadWait and
// kUpToDate, the others belong to a download step this program does not take.
enum class UpdateRowStatus {
    kAdding = 0,
    kUpdateAvailable = 1,
    kUpdateAvailableToo = 2,
    kDownloadWait = 3,
    kDownloading = 4,
    kDownloaded = 5,
    kInstalling = 6,
    kUpToDate = 7,
    kFailed = 8,
};

// The status area: checking, updates found, no information obtained,
// everything up to date; and, when no update service is configured,
// kNoService (nothing was asked).
enum class CheckState { kChecking = 0, kUpdatesFound = 1, kNoInformation = 2, kUpToDate = 4, kNoService = 5 };

struct UpdateListEntry {
    std::string name;  // "AP" for the program itself, else the item's display name
    std::string currentVersionText;
    std::string latestVersionText;  // empty while nothing newer is offered
    std::string downloadUrl;
    UpdateRowStatus status = UpdateRowStatus::kUpToDate;
};

// The entry a row shows before its check.
UpdateListEntry ProvisionalEntry(const UpdateItemRow& row);

// Whether a row may be ticked for updating.
bool Updatable(UpdateRowStatus status);
// Whether the window may close while a row is in this state (not while a row
// is being added or waits for, or is in, a download or installation).
bool AllowsClose(UpdateRowStatus status);

class UpdateListState {
public:
    explicit UpdateListState(std::vector<UpdateItemRow> rows);

    const std::vector<UpdateItemRow>& Rows() const { return rows_; }
    const std::vector<UpdateListEntry>& Entries() const { return entries_; }

    // The answer for row `index`: an unreachable service counts as a failure
    // and keeps the provisional entry, as does a reply without a name (not
    // counted). Indexes outside the list are ignored.
    const UpdateListEntry& ApplyReply(size_t index, const update::UpdateReply& reply);
    int Failures() const { return failures_; }

    // The result once every row was asked: updates found, else no information
    // when every row failed (an empty list too), else up to date.
    CheckState Result() const;

    // The confirmed rows (updatable and ticked) go to kDownloadWait; returns
    // their indexes. `ticked` holds one flag per entry.
    std::vector<size_t> MarkForDownload(const std::vector<bool>& ticked);

    bool CloseAllowed() const;

private:
    std::vector<UpdateItemRow> rows_;
    std::vector<UpdateListEntry> entries_;
    int failures_ = 0;
};

}  // namespace ivra::shell
