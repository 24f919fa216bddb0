/*
 * Builds one page (a view, a driver device and a scheduler entry) for each usable catalogue option
 * row. It then routes the scanner's slot arrivals and removals to the page whose identity matches.
 * Keyboards and mice switch between a cable path and a receiver path, preferring the cable. Pads
 * and headsets open and close their single command path. Event-role slots open or close event
 * channels instead of the command transport. The strip decides which entries are shown, and every
 * notice is passed on to the observer when one is set.
 */
#include "services/DeviceDiscovery.h"

#include <utility>

#include "base/DebugLines.h"
#include "services/DeviceKindFactory.h"
#include "services/KindRegistry.h"
#include "drivers/HeadlessDeviceView.h"
#include "base/DebugOutput.h"

namespace ivra {

namespace {

// Keyboards and mice have a cable and a receiver path, and each of their
// pages takes its own events; pads and headsets have the cable alone.
bool HasTwoPaths(uint16_t deviceKind) {
    const KindTraits* traits = FindKindByCode(deviceKind);
    // A kind has two paths when its traits name a receiver code; unknown kinds count as one-path.
    return traits != nullptr && traits->receiverCode != 0;
}

}  // namespace

DeviceDiscovery::DeviceDiscovery(IHidBackend& backend, const DeviceCatalogue& catalogue, IOwnerThread& owner,
                                 ITimerService& timers, IClock& clock, DeviceFactory deviceFactory,
                                 ViewFactory viewFactory)
    : backend_(backend), catalogue_(catalogue), timers_(timers), clock_(clock),
      deviceFactory_(std::move(deviceFactory)), viewFactory_(std::move(viewFactory)), slots_(catalogue.Slots()),
      scanner_(backend, catalogue, slots_, owner, *this, clock) {
    // Empty factories fall back to the kind factory and to a headless view sized by the page row's
    // key and LED counts.
    if (!deviceFactory_) deviceFactory_ = MakeKindDevice;
    if (!viewFactory_) {
        viewFactory_ = [](const DeviceOptionRow&, const DevicePageRow& page) {
            return std::unique_ptr<IDeviceView>(HeadlessDeviceView::WithPositions(page.keyCount, page.ledCount));
        };
    }
    strip_.onEntryChanged = [this](DeviceScheduler& entry, bool shown, bool selected) {
        if (observer_ != nullptr) observer_->OnEntryChanged(entry, shown, selected);
    };
    strip_.onNoDeviceNotice = [this](bool shown) {
        if (observer_ != nullptr) observer_->OnNoDeviceNotice(shown);
    };
}

DeviceDiscovery::~DeviceDiscovery() {
    // The scanner is stopped first, so no arrival or removal reaches pages that are being shut
    // down.
    scanner_.Stop();
    for (Page& page : pages_) {
        page.entry->StopTimers();
        page.device->Shutdown();
    }
}

// ---- Building ------------------------------------------------------------

void DeviceDiscovery::BuildPages() {
    // Every option row is tried. Rows without a slot or a matching page row are skipped silently,
    // so pages_ may hold fewer pages than there are rows.
    for (size_t row = 0; row < catalogue_.Options().size(); ++row) BuildPage(static_cast<int>(row));
}

void DeviceDiscovery::BuildPage(int optionRow) {
    const int slotRow = catalogue_.FindSlotForOption(optionRow);
    if (slotRow < 0) return;
    const std::vector<DeviceSlot>& table = catalogue_.Slots();
    const DeviceSlot& slot = table[static_cast<size_t>(slotRow)];
    const DeviceSlot* source = &slot;
    // A receiver slot with a partner is looked up through its partner's vendor and product ids, so
    // a device's receiver and its cable find the same option row.
    if (IsReceiverKind(slot.kind) && slot.hasPartner == 1 && slot.partnerIndex < table.size()) {
        source = &table[slot.partnerIndex];
    }
    const DeviceOptionRow& asked = catalogue_.Options()[static_cast<size_t>(optionRow)];
    // The search uses the cable kind and the asked row's variant. The page keeps the asked
    // optionRow even when the row found differs.
    const int found =
        catalogue_.FindOptionRow(source->vendorId, source->productId, CableKindOf(slot.kind), asked.variant);
    if (found < 0 || static_cast<size_t>(found) >= catalogue_.Pages().size()) return;
    const DeviceOptionRow& option = catalogue_.Options()[static_cast<size_t>(found)];
    const DevicePageRow& pageRow = catalogue_.Pages()[static_cast<size_t>(found)];

    Page page;
    page.optionRow = optionRow;
    page.view = viewFactory_(option, pageRow);
    DriverContext context{backend_, clock_};
    context.audio = audio_;
    context.userDataRoot = userDataRoot_;
    context.programFolder = programFolder_;
    page.device = deviceFactory_(option, context);
    // When a factory returns null, no page is kept and nothing is added to the strip.
    if (!page.view || !page.device) return;
    KestrelUSBDevice& device = *page.device;
    device.SetView(page.view.get());
    DeviceDescription description;
    description.kindName = option.kindName;
    description.pageXml = pageRow.pageXml;
    description.lightControlName = pageRow.lightControlName;
    description.pageKeyCount = pageRow.keyCount;
    description.optionRow = optionRow;
    description.modelIndex = option.modelIndex;
    description.batteryPowered = pageRow.batteryPowered != 0;
    device.SetDescription(std::move(description));
    device.SetLedCount(pageRow.ledCount);
    device.SetCapabilityLimits(catalogue_.LimitsOf(found));
    device.Binding().SetDataRoots(userDataRoot_, programFolder_);
    device.SetIdentity(slot);
    device.AttachPage();

    page.entry = std::make_unique<DeviceScheduler>(device, timers_, *this);
    page.entry->kind = option.kind;
    page.entry->variant = option.variant;
    page.entry->powerSwitchName = option.powerSwitchName;
    // The power panel index is the page's position in pages_, taken before the push below.
    page.entry->powerPanelIndex = static_cast<int>(pages_.size());
    // Every page starts hidden; only an arrival or a link shows it.
    page.entry->SetVisible(false);
    device.SetHost(page.entry.get());
    device.SetTimerService(&timers_);
    device.SetEventObserver(this);
    device.SetPowerObserver(this);
    strip_.Add(*page.entry);
    pages_.push_back(std::move(page));
}

DeviceDiscovery::Page* DeviceDiscovery::PageForOption(int optionRow) {
    for (Page& page : pages_) {
        if (page.optionRow == optionRow) return &page;
    }
    return nullptr;
}

std::vector<DeviceDiscovery::Page*> DeviceDiscovery::GroupPages(uint16_t deviceKind) {
    std::vector<Page*> group;
    // Pages are grouped by cable kind, so a receiver slot and its cable slot reach the same pages.
    const uint16_t cable = CableKindOf(deviceKind);
    for (Page& page : pages_) {
        const auto& option = catalogue_.Options()[static_cast<size_t>(page.optionRow)];
        if (CableKindOf(static_cast<uint16_t>(option.kind)) == cable) group.push_back(&page);
    }
    return group;
}

DeviceSlot DeviceDiscovery::IdentityRecordFor(const DeviceSlot& slot) const {
    const std::vector<DeviceSlot>& table = catalogue_.Slots();
    // A bound receiver is known by its partner's cable record, matching how BuildPage chose its
    // row; every other slot is its own record.
    if (IsReceiverKind(slot.kind) && slot.hasPartner == 1 && slot.partnerIndex < table.size()) {
        return table[slot.partnerIndex];
    }
    return slot;
}

DeviceDiscovery::Page* DeviceDiscovery::FindPage(const DeviceSlot& identity) {
    for (Page* page : GroupPages(identity.kind)) {
        // Only the pages of the slot's cable group are compared, and the first match wins.
        if (IdentityMatch(page->device->Identity(), identity)) return page;
    }
    return nullptr;
}

// ---- Arrival ---------------------------------------------------------------

void DeviceDiscovery::OnSlotBound(int index) {
    if (index < 0 || static_cast<size_t>(index) >= slots_.Size()) return;
    const DeviceSlot slot = slots_.At(static_cast<size_t>(index));
    if (observer_ != nullptr) observer_->OnSlotBound(index, slot);
    // Kinds with a receiver code take the pointer path and the others take the pad or headset
    // path. An unknown kind is only reported to the observer.
    if (const KindTraits* traits = FindKindByCode(slot.kind)) {
        DebugLine(traits->addedLine);
        if (traits->receiverCode != 0) {
            PointerDeviceArrival(index, slot);
        } else {
            PadOrHeadsetArrival(slot);
        }
    }
    // Until the first pass ends the notice is not refreshed here; OnFirstPassDone refreshes it
    // once that pass is over.
    if (firstPassDone_) strip_.RefreshNoDeviceNotice();
    if (observer_ != nullptr) observer_->OnRaiseRequested();
}

void DeviceDiscovery::PointerDeviceArrival(int index, const DeviceSlot& slot) {
    if (slot.role == kRoleEvent) {
        OpenEventChannels(slot);
        return;
    }
    const bool receiver = IsReceiverKind(slot.kind);
    DeviceSlot partner;
    size_t partnerIndex = 0;
    if (slots_.BoundPartner(static_cast<size_t>(index), partner, partnerIndex)) {
        // Both paths are bound: the cable wins. A receiver arriving while the
        // cable is connected waits in its slot.
        if (!receiver) {
            // A cable slot is its own identity record.
            if (Page* page = FindPage(IdentityRecordFor(slot))) SwitchPath(*page, true, slot);
        }
        return;
    }
    const DeviceSlot identity = IdentityRecordFor(slot);
    Page* page = FindPage(identity);
    // A page whose transport is already open, for example reached earlier on the other path, is
    // left as it is.
    if (page == nullptr || page->device->CommandTransport().IsOpen()) return;
    const bool opened = page->device->CommandTransport().Open(slot.path, TransportParamsFor(slot.kind));
    if (opened) page->device->SetIdentity(identity);
    // A channel that cannot be opened leaves the page closed and its entry
    // hidden; the slot stays bound until the interface goes away.
    if (!opened) return;
    // A receiver arrival opens the transport but does not show the entry; OnLinkState shows it
    // once a link is reported.
    if (!receiver) ShowArrivedEntry(*page);
    page->entry->StartConnect();
}

void DeviceDiscovery::ShowArrivedEntry(Page& page) {
    const int position = strip_.IndexOf(*page.entry);
    if (position < 0) return;
    // The last argument is true only when nothing else is shown, so the first device to arrive
    // becomes the selected one.
    strip_.ShowEntry(static_cast<size_t>(position), true, !strip_.AnyShown());
}

void DeviceDiscovery::PadOrHeadsetArrival(const DeviceSlot& slot) {
    if (slot.role == kRoleEvent) {
        OpenEventChannels(slot);
        return;
    }
    Page* page = FindPage(slot);
    if (page == nullptr) return;
    DeviceTransport& transport = page->device->CommandTransport();
    // A page whose transport is already open is only shown and connected again.
    if (!transport.IsOpen()) {
        // Pads and headsets have one path: the cable channel.
        if (!transport.Open(slot.path, TransportParamsFor(slot.kind))) return;
        page->device->SetIdentity(slot);
    }
    ShowArrivedEntry(*page);
    page->entry->StartConnect();
}

void DeviceDiscovery::OpenEventChannels(const DeviceSlot& slot) {
    const bool receiver = IsReceiverKind(slot.kind);
    const DeviceSlot record = IdentityRecordFor(slot);
    // For one-path kinds only the first matching page takes the channel; for two-path kinds every
    // matching page does.
    const bool firstOnly = !HasTwoPaths(slot.kind);
    const std::vector<DeviceSlot>& table = catalogue_.Slots();
    for (Page* page : GroupPages(slot.kind)) {
        KestrelUSBDevice& device = *page->device;
        const DeviceSlot identity = device.Identity();
        // A page takes the channel when its channel for this path is closed and its identity
        // matches. Otherwise, when its cable event channel is open and its partner record matches
        // the slot, the channel is opened again on this slot's path.
        if (!device.EventChannelOpen(receiver) && ShortMatch(identity, record)) {
            device.OpenEventChannel(receiver, slot.path);
            if (firstOnly) return;
        } else if (device.EventChannelOpen(false) && identity.hasPartner == 1 && identity.partnerIndex < table.size() &&
                   ShortMatch(table[identity.partnerIndex], slot)) {
            device.OpenEventChannel(receiver, slot.path);  // re-points it
            if (firstOnly) return;
        }
    }
}

// Every page is told, whether or not its device is connected.
void DeviceDiscovery::ApplyLightControl(bool on) {
    // The driver's own operation, as a command-line stream uses it: it tells
    // the devices that take it and restarts or rests their light threads.
    for (const Page& page : pages_) page.device->SetLightControl(on);
}

// ---- Switching ---------------------------------------------------------------

void DeviceDiscovery::SwitchPath(Page& page, bool toCable, const DeviceSlot& target) {
    KestrelUSBDevice& device = *page.device;
    DeviceTransport& transport = device.CommandTransport();
    const bool opened = transport.SwitchTo(target.path, toCable ? TransportPath::kCable : TransportPath::kReceiver,
                                           TransportParamsFor(target.kind));
    if (observer_ != nullptr) observer_->OnCableSwitch(device, toCable, opened);
    // Failed: the transport stays closed until the next arrival or removal
    // of one of the two slots.
    if (!opened) return;
    if (toCable) {
        // Shown on the cable even when the receiver's link had hidden it.
        if (!page.entry->Shown()) ShowArrivedEntry(page);
        page.entry->StartConnect();
        // On the cable, a battery device reads its power again at once.
        if (device.Description().batteryPowered) device.RefreshPowerStatus();
        return;
    }
    if (device.Description().batteryPowered) {
        // At most kReceiverLinkRetries queries are made, kReceiverLinkRetryMs apart, and they
        // block the calling thread. The power is read afterwards whether or not a query succeeded.
        for (int retry = 0; retry < kReceiverLinkRetries && !transport.QueryReceiverLink(); ++retry) {
            DebugLine(debug::kWirelessModeReadFailed);
            clock_.SleepMs(kReceiverLinkRetryMs);
        }
        DebugLine(debug::kWirelessModeRead);
        device.RefreshPowerStatus();
    }
    // Receiver paths end with a delayed link watch instead of StartConnect.
    page.entry->StartLinkWatch(entry_delay::kLinkWatchStartMs);
}

// ---- Removal -----------------------------------------------------------------

void DeviceDiscovery::OnSlotReleased(int index) {
    if (index < 0 || static_cast<size_t>(index) >= slots_.Size()) return;
    const DeviceSlot slot = slots_.At(static_cast<size_t>(index));
    if (observer_ != nullptr) observer_->OnSlotReleased(index, slot);
    const KindTraits* traits = FindKindByCode(slot.kind);
    if (traits == nullptr) return;
    DebugLine(traits->removedLine);
    // Event slots close channels whatever their kind. Command slots of two-path kinds may switch
    // paths, and all other command slots close.
    if (slot.role == kRoleEvent) {
        CloseEventChannels(slot);
    } else if (traits->receiverCode != 0) {
        PointerDeviceRemoval(index, slot);
    } else {
        CloseCommandPath(slot);
    }
}

void DeviceDiscovery::PointerDeviceRemoval(int index, const DeviceSlot& slot) {
    if (const KindTraits* traits = FindKindByCode(slot.kind)) DebugLine(traits->lostLine);
    DeviceSlot partner;
    size_t partnerIndex = 0;
    // With the partner still bound, only losing the cable switches the page to the receiver;
    // losing the receiver while the cable is in use changes nothing.
    if (slots_.BoundPartner(static_cast<size_t>(index), partner, partnerIndex)) {
        if (!IsReceiverKind(slot.kind)) {
            if (Page* page = FindPage(slot)) SwitchPath(*page, false, partner);
        }
        return;
    }
    // With no partner bound the page is closed. When a receiver was lost, the page is found
    // through the receiver's partner record.
    CloseCommandPath(IdentityRecordFor(slot));
}

void DeviceDiscovery::CloseCommandPath(const DeviceSlot& identity) {
    Page* page = FindPage(identity);
    if (page == nullptr) return;
    page->device->CommandTransport().Close();
    // A device that is gone needs no more light frames, link queries or
    // power polls.
    page->entry->StopTimers();
    const int position = strip_.IndexOf(*page->entry);
    // The entry leaves the strip, but the page and its device stay for the next arrival.
    if (position >= 0) strip_.RemoveEntry(static_cast<size_t>(position));
}

void DeviceDiscovery::CloseEventChannels(const DeviceSlot& slot) {
    const bool receiver = IsReceiverKind(slot.kind);
    const DeviceSlot record = IdentityRecordFor(slot);
    for (Page* page : GroupPages(slot.kind)) {
        KestrelUSBDevice& device = *page->device;
        // Only channels on the slot's own path (cable or receiver) whose identity matches are
        // closed.
        if (device.EventChannelOpen(receiver) && ShortMatch(device.Identity(), record)) {
            device.CloseEventChannel(receiver);
        }
    }
}

// ---- Notices -------------------------------------------------------------------

void DeviceDiscovery::OnFirstPassDone() {
    // From here on, every arrival refreshes the no-device notice.
    firstPassDone_ = true;
    strip_.RefreshNoDeviceNotice();
}

void DeviceDiscovery::OnAccessDenied(const DeviceSlot& candidate) {
    DebugLine("permission denied: " + candidate.path);
    if (observer_ != nullptr) observer_->OnAccessDenied(candidate);
}

void DeviceDiscovery::OnLinkState(DeviceScheduler& entry, bool linked) {
    const int position = strip_.IndexOf(entry);
    // An entry no longer in the strip ignores link reports, and the observer is not told about
    // them.
    if (position < 0) return;
    if (observer_ != nullptr) observer_->OnLinkState(entry, linked);
    // A lost link removes the entry. A regained link shows it, selected only if nothing else is
    // shown.
    if (!linked) {
        strip_.RemoveEntry(static_cast<size_t>(position));
        DebugLine("2.4gcesvdfherhue 1");
    } else if (!entry.Shown()) {
        strip_.ShowEntry(static_cast<size_t>(position), true, !strip_.AnyShown());
    }
}

// These only forward to the observer; with no observer set, the notice is dropped.
void DeviceDiscovery::OnSynchronised(DeviceScheduler& entry) {
    if (observer_ != nullptr) observer_->OnSynchronised(entry);
}

void DeviceDiscovery::OnDeviceEvent(KestrelUSBDevice& device, uint16_t code, bool receiverChannel) {
    if (observer_ != nullptr) observer_->OnDeviceEvent(device, code, receiverChannel);
}

void DeviceDiscovery::OnPowerReading(const KestrelUSBDevice& device, const PowerStatus& status) {
    if (observer_ != nullptr) observer_->OnPowerReading(device, status);
}

}  // namespace ivra
