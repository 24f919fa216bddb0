/*
 * Turns udev's netlink events for the "sound" subsystem into card-level changes. WatchSoundCards
 * opens a udev context and a monitor filtered to that subsystem and hands both to
 * UdevSoundCardEvents, which owns and releases them. A caller polls Descriptor and, when it is
 * readable, calls Receive, which drains every pending device event and keeps only the cardN
 * devices.
 */
#include "SoundCardEvents.h"

#include <cstdlib>
#include <cstring>

#include <libudev.h>

namespace ivra {

namespace {

class UdevSoundCardEvents final : public ISoundCardEvents {
public:
    UdevSoundCardEvents(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
    // The monitor is released before the context it was made from.
    ~UdevSoundCardEvents() override {
        udev_monitor_unref(monitor_);
        udev_unref(context_);
    }
    // A copy would release the same two handles a second time.
    UdevSoundCardEvents(const UdevSoundCardEvents&) = delete;
    UdevSoundCardEvents& operator=(const UdevSoundCardEvents&) = delete;

    int Descriptor() const override { return udev_monitor_get_fd(monitor_); }

    std::vector<SoundCardChange> Receive() override {
        std::vector<SoundCardChange> changes;
        // The monitor's socket does not block: this ends when it is drained.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* name = udev_device_get_sysname(device);
            const char* number = udev_device_get_sysnum(device);
            const char* action = udev_device_get_action(device);
            // Only the card itself (not its controlC/pcmC devices).
            if (name != nullptr && number != nullptr && std::strncmp(name, "card", 4) == 0) {
                SoundCardChange change;
                // The sysnum is the digits at the end of the sysname: "card2" gives "2", so index
                // 2.
                change.index = static_cast<int>(std::strtol(number, nullptr, 10));
                // Any action other than "remove" counts as present, including "add", "change" and
                // no action at all.
                change.present = action == nullptr || std::strcmp(action, "remove") != 0;
                changes.push_back(change);
            }
            // Each received device carries a reference that is dropped whether or not it was kept.
            udev_device_unref(device);
        }
        return changes;
    }

private:
    udev* context_;
    udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<ISoundCardEvents> WatchSoundCards(std::string& why) {
    udev* context = udev_new();
    if (context == nullptr) {
        why = "cannot reach udev";
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr) {
        udev_unref(context);
        why = "cannot watch udev's events";
        return nullptr;
    }
    // A failure at any step releases both handles before returning null, so the caller owns them
    // only on success.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        why = "cannot watch udev's sound events";
        return nullptr;
    }
    return std::make_unique<UdevSoundCardEvents>(context, monitor);
}

}  // namespace ivra
