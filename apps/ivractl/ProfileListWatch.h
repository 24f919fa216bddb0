// What profile follow watches besides the programs: the kinds' profile
// lists, so a link made or dropped meanwhile (by another ivractl or the
// window) counts at once. A thread waits on the folders' inotify
// descriptors and a stop signal: nothing runs while nothing changes.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "InotifyFolderWatch.h"
#include "audio/ChangeSignal.h"

namespace ivra::cli {

class ProfileListWatch {
public:
    // `changed` runs on the watch's thread with the kind whose list changed.
    explicit ProfileListWatch(std::function<void(const std::string& kindName)> changed);
    ~ProfileListWatch();
    ProfileListWatch(const ProfileListWatch&) = delete;
    ProfileListWatch& operator=(const ProfileListWatch&) = delete;

    // Watches the kind's data folder (before Start); false with the reason.
    bool Add(const std::string& kindName, const std::filesystem::path& folder, std::string& error);
    void Start();
    // Ends the thread (bounded: it waits on the stop signal too).
    void Stop();

private:
    struct Folder {
        std::string kindName;
        std::unique_ptr<InotifyFolderWatch> watch;
    };
    void Run();

    std::function<void(const std::string&)> changed_;
    std::vector<Folder> folders_;
    ChangeSignal stop_;
    std::thread thread_;
};

}  // namespace ivra::cli
