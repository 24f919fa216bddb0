/*
 * Runs device discovery on a worker thread. Each pass, while some slot is free, enumerates HID
 * interfaces, opens each one the catalogue serves that also has a matching free slot, reads its
 * attributes and caps, and claims a slot; then every bound slot whose path is gone is released.
 * Binds and releases reach the owner thread through Send with the pass's stop token, while access
 * denials and the first-pass report are Posted. Between passes the thread waits on the hot-plug
 * source, or polls on the injected clock when there is none.
 */
#include "discovery/DeviceScanThread.h"

#include <algorithm>

#include "base/DebugLines.h"
#include "hid/HidPathMarkers.h"

namespace ivra {

DeviceScanThread::DeviceScanThread(IHidBackend& backend, const DeviceCatalogue& catalogue, SlotList& slots,
                                   IOwnerThread& owner, ISlotEvents& events, IClock& clock)
    : backend_(backend), catalogue_(catalogue), slots_(slots), owner_(owner), events_(events), clock_(clock),
      probe_(backend), worker_(debug::kScanExit, kMainThreadStopBoundMs) {}

// Stops the worker before the members go, since the loop body captures this.
DeviceScanThread::~DeviceScanThread() {
    Stop();
}

bool DeviceScanThread::Start() {
    // `started` lives in the lambda, so the hot-plug source is opened on the first run of the body
    // only; the body returns false when a pass does not finish as Done or the wait is stopped.
    return worker_.Start([this, started = false]() mutable {
        if (!started) {
            // Opened before the first enumeration, so that a plug while it
            // runs is reported to the first wait.
            started = true;
            hotPlug_ = backend_.OpenHotPlugSource();
            // Stored in an atomic so Pacing() may be read from other threads.
            pacing_ = hotPlug_ ? ScanPacing::Notified : ScanPacing::Polling;
        }
        if (RunPass(worker_.StopToken()) != ScanPassResult::Done) return false;
        return WaitForNextPass();
    });
}

bool DeviceScanThread::WaitForNextPass() {
    if (hotPlug_) {
        // -1 waits until a report arrives; a retry armed during the last pass limits the wait to
        // one scan period, so a failed open is tried again even if nothing is plugged.
        const int timeoutMs = retryDue_ ? static_cast<int>(kScanPeriodMs) : -1;
        switch (hotPlug_->WaitForChange(timeoutMs, worker_.StopToken())) {
            case HotPlugWait::Changed:
            case HotPlugWait::TimedOut: return true;
            case HotPlugWait::Stopped: return false;
            // Falls out of the switch into WaitPollPeriod, so this call still waits one period
            // before the next pass.
            case HotPlugWait::Failed:
                // Plugs are no longer reported: poll from now on.
                hotPlug_.reset();
                pacing_ = ScanPacing::Polling;
                break;
        }
    }
    return WaitPollPeriod();
}

bool DeviceScanThread::WaitPollPeriod() {
    // A period after the last pass began, measured on the clock, so that a
    // test clock decides when a poll is due; the thread waits in real time.
    const uint64_t due = passStartMs_ + kScanPeriodMs;
    // The clock is rechecked after each real wait. Example: the pass began at 1000 and now is
    // 1030, so due is 1100 and the thread waits 70 ms; if a test clock still reads 1030, it waits
    // another 70.
    for (;;) {
        const uint64_t now = clock_.NowMs();
        if (now >= due) return true;
        const uint64_t left = std::min<uint64_t>(due - now, kScanPeriodMs);
        // A false WaitMs ends the wait and, through WaitForNextPass, the loop body.
        if (!worker_.WaitMs(static_cast<uint32_t>(left))) return false;
    }
}

void DeviceScanThread::Stop() {
    worker_.Stop();
}

ScanPassResult DeviceScanThread::RunPass(std::stop_token stop) {
    // Counted before anything can fail, so passes that fail enumeration are counted too.
    ++passes_;
    passStartMs_ = clock_.NowMs();
    // Cleared so that only open failures of this pass arm the short wait.
    retryDue_ = false;
    // With every slot bound, nothing is enumerated and the pass only checks presence.
    if (slots_.AnyFree()) {
        std::vector<HidInterfaceEntry> entries;
        // Returns before the first-pass report and before ProbeBound, so bound slots are not
        // checked in this pass.
        if (!backend_.Enumerate(entries)) return ScanPassResult::EnumerationFailed;
        BindPresent(entries, stop);
    }
    // Reported once per object, even when no slot was free and nothing was enumerated.
    if (!firstPassReported_) {
        firstPassReported_ = true;
        owner_.Post([this] { events_.OnFirstPassDone(); });
    }
    if (stop.stop_requested()) return ScanPassResult::Stopped;
    ProbeBound(stop);
    return stop.stop_requested() ? ScanPassResult::Stopped : ScanPassResult::Done;
}

void DeviceScanThread::BindPresent(const std::vector<HidInterfaceEntry>& entries, std::stop_token stop) {
    for (const HidInterfaceEntry& entry : entries) {
        // An empty path or a stop ends the loop for this pass; later entries wait for the next
        // one.
        if (entry.path.empty() || stop.stop_requested()) break;
        ProbeCandidate(entry, stop);
    }
}

void DeviceScanThread::ProbeCandidate(const HidInterfaceEntry& entry, std::stop_token stop) {
    const std::string& path = entry.path;
    // The path's markers decide whether the interface is worth opening at all, before any device
    // access.
    const PathIdentity marked = ParsePathIdentity(path);
    if (!catalogue_.FindSlotRowByCollection(marked.vendorId, marked.productId, marked.collectionNumber,
                                            marked.interfaceNumber) ||
        !slots_.HasFreeSlotFor(marked.vendorId, marked.productId, marked.collectionNumber, marked.interfaceNumber)) {
        return;
    }
    if (!probe_.Open(path, false)) {
        // Retried on the next pass; a denied open is told once, so the user
        // learns why the device is not shown.
        const bool denied = probe_.LastOpenError() == HidOpenError::kPermissionDenied;
        // Only failures other than a denial arm the retry.
        if (!denied) retryDue_ = true;
        // Each path is reported once for the object's lifetime; the set is never cleared, so a
        // device denied again after replugging at the same path is not reported again.
        if (denied && deniedReported_.insert(path).second) {
            DeviceSlot candidate;
            candidate.vendorId = marked.vendorId;
            candidate.productId = marked.productId;
            candidate.interfaceNumber = marked.interfaceNumber;
            candidate.collectionNumber = marked.collectionNumber;
            candidate.path = path;
            owner_.Post([this, candidate] { events_.OnAccessDenied(candidate); });
        }
        return;
    }
    DeviceSlot candidate;
    // Vendor and product come from the opened device, interface and collection from the path, and
    // usage page and usage from the caps.
    candidate.vendorId = probe_.Attributes().vendorId;
    candidate.productId = probe_.Attributes().productId;
    candidate.interfaceNumber = marked.interfaceNumber;
    candidate.collectionNumber = marked.collectionNumber;
    candidate.usagePage = probe_.Caps().usagePage;
    candidate.usage = probe_.Caps().usage;
    candidate.physicalDevice = entry.physicalDevice;
    // Closed before claiming; probe_ is reused for every candidate.
    probe_.Close();
    const int row = catalogue_.FindSlotRowByUsage(candidate.vendorId, candidate.productId, candidate.collectionNumber,
                                                  candidate.interfaceNumber, candidate.usagePage, candidate.usage);
    // Without a matching row, kind and role keep their defaults (0 and kRoleCommand); Claim does
    // not compare them, so the slot can still be bound.
    if (row >= 0) {
        const DeviceSlot& matched = catalogue_.Slots()[static_cast<size_t>(row)];
        candidate.kind = matched.kind;
        candidate.role = matched.role;
    }
    const int index = slots_.Claim(candidate, path);
    // -1 when no free slot also matches the usage page and usage.
    if (index < 0) return;
    owner_.Send([this, index] { events_.OnSlotBound(index); }, stop);
}

void DeviceScanThread::ProbeBound(std::stop_token stop) {
    // Iterates a copy, so Release and Send are called without holding the list's lock; after a
    // stop the loop runs out without probing further.
    const std::vector<DeviceSlot> slots = slots_.Snapshot();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].connected == 0 || stop.stop_requested()) continue;
        if (backend_.IsPresent(slots[i].path)) continue;
        slots_.Release(i);
        owner_.Send([this, i] { events_.OnSlotReleased(static_cast<int>(i)); }, stop);
    }
}

}  // namespace ivra
