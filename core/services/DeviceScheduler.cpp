/*
 * Drives one device's entry through timers keyed by this object and an id, each callback
 * dispatching to its handler. The connect timer synchronises the device, then schedules the light
 * frame, power and link watch timers. On a receiver the link watch keeps rearming and restarts the
 * connect sequence when the link returns. Two atomic flags coordinate light frame repaints between
 * the producing thread and the owner thread.
 */
#include "services/DeviceScheduler.h"

#include "drivers/KestrelUSBDevice.h"
#include "base/TimerService.h"
#include "base/DebugOutput.h"

namespace ivra {

DeviceScheduler::DeviceScheduler(KestrelUSBDevice& device, ITimerService& timers, IDeviceSchedulerHost& host)
    : device_(device), timers_(timers), host_(host) {
    // The repaint-on-show hook is registered only when the device has a view; the destructor
    // clears it so the view cannot call a destroyed scheduler.
    if (device_.View() != nullptr) device_.View()->SetOnPageShown([this] { OnPageShown(); });
}

DeviceScheduler::~DeviceScheduler() {
    if (device_.View() != nullptr) device_.View()->SetOnPageShown({});
    timers_.KillTimers(this);
}

bool DeviceScheduler::Open() const {
    return device_.CommandTransport().IsOpen();
}

bool DeviceScheduler::OnReceiver() const {
    return device_.CommandTransport().ReceiverMode();
}

void DeviceScheduler::StartTimer(int id, uint32_t ms) {
    // The flag is raised before the timer exists, so a concurrent OnLightFrameReady sees it and
    // does not start a second one.
    if (id == entry_timer::kLightFrame) frameTimerSet_ = true;
    timers_.SetTimer(this, id, ms, [this, id] {
        switch (id) {
            case entry_timer::kLightFrame: OnLightFrameTimer(); break;
            case entry_timer::kConnect: OnConnectTimer(); break;
            case entry_timer::kReadBack: OnReadBackTimer(); break;
            case entry_timer::kPowerStatus: OnPowerStatusTimer(); break;
            case entry_timer::kLinkWatch: OnLinkWatchTimer(); break;
            default: break;
        }
    });
}

void DeviceScheduler::KillTimer(int id) {
    timers_.KillTimer(this, id);
    if (id == entry_timer::kLightFrame) frameTimerSet_ = false;
}

void DeviceScheduler::StopTimers() {
    timers_.KillTimers(this);
    frameTimerSet_ = false;
}

void DeviceScheduler::StartLinkWatch(uint32_t ms) {
    if (Open()) StartTimer(entry_timer::kLinkWatch, ms);
}

void DeviceScheduler::OnLightFrameReady() {
    // Recorded first, so a frame refused below because the page is hidden is painted later by
    // OnPageShown.
    framePending_ = true;
    if (!Open() || !device_.LightControlEnabled()) return;
    if (device_.View() != nullptr && !device_.View()->IsPageShowing()) return;
    // One timer paints every frame that comes before it fires.
    if (frameTimerSet_.exchange(true)) return;
    StartTimer(entry_timer::kLightFrame,
               OnReceiver() ? entry_delay::kLightFrameReceiverMs : entry_delay::kLightFrameRepaintMs);
}

void DeviceScheduler::OnPageShown() {
    device_.PageShown();
    if (framePending_.load()) OnLightFrameReady();
}

void DeviceScheduler::OnLightFrameTimer() {
    frameTimerSet_ = false;
    framePending_ = false;
    device_.PaintLightFrame();
}

void DeviceScheduler::OnConnectTimer() {
    if (OnReceiver() && Open()) {
        if (!device_.QueryLink()) {
            // Counts consecutive failures modulo 20: the twentieth failure brings the count from
            // 19 back to 0.
            failedLinkCount_ = (failedLinkCount_ + 1) % 20;
            // Only a shown entry is hidden and reported, so repeated failures report link loss
            // once; the query is then retried every 3 seconds.
            if (Shown()) {
                SetVisible(false);
                host_.OnLinkState(*this, false);
            }
            StartTimer(entry_timer::kConnect, entry_delay::kLinkRetryMs);
            return;
        }
        host_.OnLinkState(*this, true);
    }
    device_.SyncOnConnect();
    host_.OnSynchronised(*this);
    failedLinkCount_ = 0;
    StartTimer(entry_timer::kLightFrame, entry_delay::kLightFrameCableMs);
    // Power polling begins 50 ms after connection; the link watch starts 2 seconds later, and only
    // on a receiver.
    if (ReadsPower() && Open()) {
        StartTimer(entry_timer::kPowerStatus, entry_delay::kFirstPowerStatusMs);
    }
    if (OnReceiver()) StartTimer(entry_timer::kLinkWatch, entry_delay::kLinkWatchStartMs);
}

void DeviceScheduler::OnReadBackTimer() {
    device_.ReadBackSettings();
}

bool DeviceScheduler::ReadsPower() const {
    const PowerCapabilities& power = device_.Capabilities().power;
    return device_.Description().batteryPowered || power.battery || power.charger;
}

bool DeviceScheduler::PowerWanted() const {
    if (device_.Description().batteryPowered) return true;
    IDeviceView* page = device_.View();
    return page != nullptr && page->IsPageShowing();
}

void DeviceScheduler::OnPowerStatusTimer() {
    if (PowerWanted()) device_.RefreshPowerStatus();
    // The timer rearms every 20 seconds while the kind reads power, even on ticks where
    // PowerWanted skipped the read.
    if (ReadsPower()) StartTimer(entry_timer::kPowerStatus, entry_delay::kPowerStatusMs);
}

void DeviceScheduler::OnLinkWatchTimer() {
    if (OnReceiver()) {
        const bool linked = device_.QueryLink();
        if (linked && !Shown()) {
            host_.OnLinkState(*this, true);
            if (device_.Description().batteryPowered) device_.RefreshPowerStatus();
            DebugLine(kLinkRegainedLine);
            // The device may have been switched off or reset while the link
            // was down: synchronise it again, which also restarts this watch.
            StartConnect();
            // Returning without rearming leaves the connect sequence to start the next watch.
            return;
        }
        if (!linked && Shown()) {
            host_.OnLinkState(*this, false);
            DebugLine(kLinkLostLine);
        }
        StartTimer(entry_timer::kLinkWatch, entry_delay::kLinkWatchMs);
    } else if (Open()) {
        DebugLine(kLinkWatchOnCableLine);
    }
}

}  // namespace ivra
