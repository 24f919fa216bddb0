/*
 * Keeps the strip's entries as pointers in the order they were added, and reads everything else
 * from each entry's own shown and selected flags. Only ShowEntry changes those flags. Removing and
 * stepping pick a target index and go through ShowEntry, so every change reaches onEntryChanged
 * and then re-checks the notice, which RefreshNoDeviceNotice reports only when it flips.
 */
#include "services/SelectorStrip.h"

namespace ivra {

// Matches by address, so only the very object that was added counts, not an equal one.
int SelectorStrip::IndexOf(const DeviceScheduler& entry) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] == &entry) return static_cast<int>(i);
    }
    return -1;
}

void SelectorStrip::ShowEntry(size_t index, bool show, bool select) {
    if (index >= entries_.size()) return;
    DeviceScheduler& entry = *entries_[index];
    entry.SetVisible(show);
    if (select) {
        // Selecting clears every other entry, so at most this one stays selected.
        for (DeviceScheduler* other : entries_) other->SetSelected(other == &entry);
    } else {
        entry.SetSelected(false);
    }
    if (onEntryChanged) onEntryChanged(entry, show, select);
    RefreshNoDeviceNotice();
}

void SelectorStrip::RefreshNoDeviceNotice() {
    const bool notice = !AnyShown();
    // Reports only transitions: hiding a second entry while another stays shown sends nothing.
    if (notice == noDeviceNotice_) return;
    noDeviceNotice_ = notice;
    if (onNoDeviceNotice) onNoDeviceNotice(notice);
}

void SelectorStrip::RemoveEntry(size_t index) {
    if (index >= entries_.size()) return;
    const bool wasSelectedShown = entries_[index]->Shown() && entries_[index]->IsSelected();
    int other = -1;
    // The fallback is chosen before hiding: the first shown entry, in order, other than the
    // removed one.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i != index && entries_[i]->Shown()) {
            other = static_cast<int>(i);
            break;
        }
    }
    // The entry stays in the vector; it is only hidden and unselected.
    ShowEntry(index, false, false);
    if (wasSelectedShown && other >= 0) ShowEntry(static_cast<size_t>(other), true, true);
}

void SelectorStrip::SelectPrevious() {
    int previous = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->IsSelected()) {
            if (previous >= 0) ShowEntry(static_cast<size_t>(previous), true, true);
            return;
        }
        // Remembers the last shown entry before the selected one; with none selected, or the
        // selected one first among the shown, nothing changes.
        if (entries_[i]->Shown()) previous = static_cast<int>(i);
    }
}

void SelectorStrip::SelectNext() {
    const int selected = SelectedIndex();
    if (selected < 0) return;
    for (size_t i = static_cast<size_t>(selected) + 1; i < entries_.size(); ++i) {
        if (entries_[i]->Shown()) {
            ShowEntry(i, true, true);
            return;
        }
    }
}

// Shown entries at 1 and 3 give index 1 and count 2; none shown gives -1, 0 and false.
bool SelectorStrip::FirstShownEntry(int& index, int& count) const {
    index = -1;
    count = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i]->Shown()) continue;
        if (index < 0) index = static_cast<int>(i);
        ++count;
    }
    return count > 0;
}

bool SelectorStrip::AnyShown() const {
    for (const DeviceScheduler* entry : entries_) {
        if (entry->Shown()) return true;
    }
    return false;
}

int SelectorStrip::SelectedIndex() const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->IsSelected()) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ivra
