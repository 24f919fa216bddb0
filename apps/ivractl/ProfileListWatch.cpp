/*
 * Collects one inotify folder watch per kind, then runs one thread that polls the stop signal's
 * descriptor alongside every folder's descriptor. When a folder reports the profile list file
 * name, or "*" for dropped events, the callback runs on that thread with the folder's kind name.
 * Run builds its poll set once from folders_ and reads folders_ without a lock, so every Add must
 * come before Start. Stop raises the signal and joins.
 */
#include "ProfileListWatch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "models/profile/ProfileStore.h"

namespace ivra::cli {

ProfileListWatch::ProfileListWatch(std::function<void(const std::string& kindName)> changed)
    : changed_(std::move(changed)) {}

ProfileListWatch::~ProfileListWatch() {
    Stop();
}

bool ProfileListWatch::Add(const std::string& kindName, const std::filesystem::path& folder, std::string& error) {
    std::unique_ptr<InotifyFolderWatch> watch = InotifyFolderWatch::Open(folder, error);
    if (!watch) return false;
    folders_.push_back({kindName, std::move(watch)});
    return true;
}

void ProfileListWatch::Start() {
    // A second Start, a watch with no folders, or a stop signal without a descriptor starts
    // nothing.
    if (thread_.joinable() || folders_.empty() || stop_.Descriptor() < 0) return;
    thread_ = std::thread([this] { Run(); });
}

void ProfileListWatch::Stop() {
    stop_.Raise();
    if (thread_.joinable()) thread_.join();
}

void ProfileListWatch::Run() {
    std::vector<pollfd> waits;
    waits.push_back({stop_.Descriptor(), POLLIN, 0});
    for (const Folder& folder : folders_) waits.push_back({folder.watch->Descriptor(), POLLIN, 0});
    for (;;) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Slot 0 is the stop signal; once raised, the thread ends even if folder events are
        // pending in the same wake.
        if ((waits[0].revents & POLLIN) != 0) return;
        for (size_t i = 1; i < waits.size(); ++i) {
            if ((waits[i].revents & POLLIN) == 0) continue;
            // Slot i of the poll set is folder i - 1, because the stop signal holds slot 0.
            const std::vector<std::string> names = folders_[i - 1].watch->TakeChanges();
            // "*": the kernel dropped events, anything may have changed.
            const bool listChanged = std::any_of(names.begin(), names.end(), [](const std::string& name) {
                return name == ProfileStore::kListFileName || name == "*";
            });
            if (listChanged) changed_(folders_[i - 1].kindName);
        }
    }
}

}  // namespace ivra::cli
