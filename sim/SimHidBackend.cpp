/*
 * Simulates a hidraw-style HID backend over in-process devices. Plug gives each interface of a
 * device the lowest free hidraw number, a fresh attach instance and a port kept per device, and
 * wraps the device in an attachment. Enumerate turns every plugged attachment's descriptors into
 * one entry per top-level collection with a formatted path. Resolve parses such a path back and
 * checks that it still names the same plugged period, and Open and IsPresent build on it. All plug
 * state lives in Shared behind one mutex, reached through a shared pointer so attachment callbacks
 * can hold it weakly.
 */
#include "SimHidBackend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "hid/HidReportDescriptor.h"
#include "discovery/HotPlugSignal.h"
#include "SimAttachment.h"
#include "SimBackendState.h"
#include "SimDevice.h"
#include "SimHidNode.h"
#include "SimReportQueue.h"

namespace ivra::sim {

namespace {

constexpr const char kNodePrefix[] = "/sim/hidraw";
constexpr const char kPhysicalDevicePrefix[] = "/sys/devices/sim/usb1/1-";

// Reads an unsigned number in the given base spanning exactly [begin, end).
bool ParseNumber(const std::string& text, size_t begin, size_t end, int base, unsigned long& value) {
    // A limit of 8 characters keeps any accepted value within 32 bits in base 10 or 16. begin >=
    // end rejects an empty field.
    if (begin >= end || end > text.size() || end - begin > 8) return false;
    const std::string part = text.substr(begin, end - begin);
    // Each character must be a digit of the base, so signs and spaces that strtoul would accept
    // are refused.
    for (char c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (base == 16 ? std::isxdigit(u) == 0 : std::isdigit(u) == 0) return false;
    }
    value = std::strtoul(part.c_str(), nullptr, base);
    return true;
}

struct ParsedPath {
    unsigned long hidraw = 0;
    unsigned long vendorId = 0;
    unsigned long productId = 0;
    unsigned long instance = 0;
};

// "/sim/hidrawN#markers#SIM:VVVV:PPPP.IIII"
bool ParsePath(const std::string& path, ParsedPath& out) {
    // sizeof counts the terminating null, hence the minus one; the prefix is 11 characters.
    const size_t prefixLength = sizeof kNodePrefix - 1;
    if (path.compare(0, prefixLength, kNodePrefix) != 0) return false;
    const size_t firstHash = path.find('#');
    const size_t lastHash = path.rfind('#');
    // At least two '#' are needed, and everything between the first and the last is ignored.
    if (firstHash == std::string::npos || lastHash == firstHash) return false;
    if (!ParseNumber(path, prefixLength, firstHash, 10, out.hidraw)) return false;
    const std::string tail = path.substr(lastHash + 1);
    // The tail is fixed at 18 characters: "SIM:", 4 hex, ':', 4 hex, '.', 4 hex. For example,
    // SIM:320F:506A.0002 gives vendor 0x320F, product 0x506A and instance 2.
    if (tail.size() != 18 || tail.compare(0, 4, "SIM:") != 0 || tail[8] != ':' || tail[13] != '.') {
        return false;
    }
    return ParseNumber(tail, 4, 8, 16, out.vendorId) && ParseNumber(tail, 9, 13, 16, out.productId) &&
           ParseNumber(tail, 14, 18, 16, out.instance);
}

std::string FormatPath(unsigned hidraw, const HidAttributes& attributes, uint16_t interfaceNumber,
                       size_t collectionCount, uint32_t collection, uint32_t instance) {
    char text[128];
    // Vendor and product are lowercase in the markers and uppercase in the tail; ParsePath reads
    // only the tail and accepts either case.
    int n = std::snprintf(text, sizeof text, "%s%u#vid_%04x&pid_%04x&mi_%02x", kNodePrefix, hidraw, attributes.vendorId,
                          attributes.productId, interfaceNumber & 0xFFu);
    // The &colNN marker appears only when the interface has more than one collection, matching
    // collectionNumber 0 for single ones.
    if (collectionCount > 1) {
        n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "&col%02x", collection & 0xFFu);
    }
    // The instance is masked to 16 bits to fit its four digits, and Plug keeps it within
    // 1..0xFFFF.
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "#SIM:%04X:%04X.%04X", attributes.vendorId,
                  attributes.productId, instance & 0xFFFFu);
    return text;
}

// The source handed to discovery; the backend keeps only a weak reference,
// so either may go first.
class SharedSignalSource final : public IHotPlugSource {
public:
    explicit SharedSignalSource(std::shared_ptr<HotPlugSignal> signal) : signal_(std::move(signal)) {}
    HotPlugWait WaitForChange(int timeoutMs, std::stop_token stop) override {
        return signal_->WaitForChange(timeoutMs, stop);
    }

private:
    // This strong reference keeps the signal alive for as long as discovery holds the source.
    std::shared_ptr<HotPlugSignal> signal_;
};

}  // namespace

// Plug state is shared with attachment callbacks, and every field is guarded by mutex.
struct SimHidBackend::Shared {
    struct Port {
        std::weak_ptr<SimDevice> device;
        unsigned number = 0;
    };
    mutable std::mutex mutex;
    std::vector<Plugged> plugged;
    std::vector<Port> ports;  // the port each device was first plugged into
    // Port numbers start at 1, so PortOf can use 0 to mean not found.
    unsigned nextPort = 1;
    std::vector<std::weak_ptr<HotPlugSignal>> hotPlugSignals;
    SimDeviceId nextId = 1;
    uint32_t nextInstance = 1;
};

SimHidBackend::SimHidBackend() : state_(std::make_shared<SimBackendState>()), shared_(std::make_shared<Shared>()) {}

// The list is taken under the lock and detached outside it, as in UnplugIn. No hot-plug change is
// reported here, and an unplug by id afterwards finds the list empty.
SimHidBackend::~SimHidBackend() {
    std::vector<Plugged> plugged;
    {
        std::lock_guard lock(shared_->mutex);
        plugged.swap(shared_->plugged);
    }
    for (const Plugged& p : plugged) {
        p.attachment->Detach();
        p.attachment->Device()->DetachFrom(p.attachment.get());
    }
}

SimDeviceId SimHidBackend::Plug(std::shared_ptr<SimDevice> device) {
    if (!device) return kNoSimDevice;
    std::unique_lock lock(shared_->mutex);
    // This is checked under the same lock that is held through Attach, so two Plugs of one device
    // on this backend cannot both pass.
    if (device->IsPlugged()) return kNoSimDevice;

    // Numbers are the lowest free ones, and each pick joins taken before the next. With 0, 1 and 3
    // taken, a two-interface device gets 2 and then 4.
    std::vector<unsigned> taken;
    for (const Plugged& p : shared_->plugged) {
        for (const SimAttachment::Node& node : p.attachment->Nodes()) {
            taken.push_back(node.hidrawNumber);
        }
    }
    std::vector<SimAttachment::Node> nodes;
    for (const SimInterface& iface : device->Interfaces()) {
        unsigned number = 0;
        while (std::find(taken.begin(), taken.end(), number) != taken.end()) ++number;
        taken.push_back(number);
        nodes.push_back({iface.number, number});
    }

    const SimDeviceId id = shared_->nextId++;
    const uint32_t instance = shared_->nextInstance;
    // The instance wraps from 0xFFFF back to 1, so it is never 0 and always fits the four hex
    // digits of the path.
    shared_->nextInstance = shared_->nextInstance >= 0xFFFF ? 1 : shared_->nextInstance + 1;
    // The callback holds the backend weakly, so if it runs after the backend is gone it does
    // nothing.
    std::weak_ptr<Shared> weakShared = shared_;
    auto attachment =
        std::make_shared<SimAttachment>(device, instance, std::move(nodes), PortOf(*shared_, device), [weakShared, id] {
            if (auto s = weakShared.lock()) {
                UnplugIn(*s, id);
            }
        });
    if (!device->Attach(attachment)) return kNoSimDevice;
    shared_->plugged.push_back({id, std::move(attachment)});
    // The lock is released first because ReportPlugChange takes the same non-recursive mutex.
    lock.unlock();
    ReportPlugChange(*shared_);
    return id;
}

std::string SimHidBackend::PortOf(Shared& shared, const std::shared_ptr<SimDevice>& device) {
    unsigned number = 0;
    // Expired entries are pruned first, and since nextPort only grows, their numbers are not
    // handed out again. The first device gets 1-1 and the second 1-2; the first device plugged in
    // again finds its entry and keeps 1-1.
    std::erase_if(shared.ports, [](const Shared::Port& port) { return port.device.expired(); });
    for (const Shared::Port& port : shared.ports) {
        if (port.device.lock() == device) number = port.number;
    }
    if (number == 0) {
        number = shared.nextPort++;
        shared.ports.push_back({device, number});
    }
    return kPhysicalDevicePrefix + std::to_string(number);
}

// This is static and takes Shared so the attachment's weak callback can call it without the
// backend object.
bool SimHidBackend::UnplugIn(Shared& shared, SimDeviceId id) {
    std::shared_ptr<SimAttachment> attachment;
    {
        std::lock_guard lock(shared.mutex);
        auto it =
            std::find_if(shared.plugged.begin(), shared.plugged.end(), [id](const Plugged& p) { return p.id == id; });
        if (it == shared.plugged.end()) return false;
        // The attachment is moved out and erased under the lock, so of two racing unplugs of one
        // id only one finds it; the other returns false.
        attachment = std::move(it->attachment);
        shared.plugged.erase(it);
    }
    // Outside the backend's lock: failing the queues takes their own locks.
    attachment->Detach();
    attachment->Device()->DetachFrom(attachment.get());
    ReportPlugChange(shared);
    return true;
}

// Live signals are gathered under the lock and raised after it. Expired ones, whose sources are
// gone, are erased on the way.
void SimHidBackend::ReportPlugChange(Shared& shared) {
    std::vector<std::shared_ptr<HotPlugSignal>> live;
    {
        std::lock_guard lock(shared.mutex);
        auto& signals = shared.hotPlugSignals;
        for (auto it = signals.begin(); it != signals.end();) {
            if (auto signal = it->lock()) {
                live.push_back(std::move(signal));
                ++it;
            } else {
                it = signals.erase(it);
            }
        }
    }
    for (const auto& signal : live) signal->Raise();
}

std::unique_ptr<IHotPlugSource> SimHidBackend::OpenHotPlugSource() {
    auto signal = std::make_shared<HotPlugSignal>();
    {
        std::lock_guard lock(shared_->mutex);
        // Only a weak reference is kept here; the returned source owns the signal.
        shared_->hotPlugSignals.push_back(signal);
    }
    return std::make_unique<SharedSignalSource>(std::move(signal));
}

bool SimHidBackend::Unplug(SimDeviceId id) {
    return UnplugIn(*shared_, id);
}

std::string SimHidBackend::PhysicalDeviceOf(const SimDevice& device) const {
    std::lock_guard lock(shared_->mutex);
    for (const Plugged& p : shared_->plugged) {
        if (p.attachment->Device().get() == &device) return p.attachment->PhysicalDevice();
    }
    return {};
}

std::shared_ptr<SimDevice> SimHidBackend::DeviceAt(const std::string& physicalDevice) const {
    std::lock_guard lock(shared_->mutex);
    for (const Plugged& p : shared_->plugged) {
        if (p.attachment->PhysicalDevice() == physicalDevice) return p.attachment->Device();
    }
    return nullptr;
}

SimDeviceId SimHidBackend::IdOf(const SimDevice& device) const {
    std::lock_guard lock(shared_->mutex);
    for (const Plugged& p : shared_->plugged) {
        if (p.attachment->Device().get() == &device) return p.id;
    }
    return kNoSimDevice;
}

void SimHidBackend::SetInstantTimeouts(bool on) {
    state_->SetInstantTimeouts(on);
}

bool SimHidBackend::InstantTimeouts() const {
    return state_->InstantTimeouts();
}

void SimHidBackend::SetReportLatencyMs(uint32_t ms) {
    // Values above 1000 ms are clamped to 1000.
    state_->SetReportLatencyMs(std::min(ms, kMaxReportLatencyMs));
}

uint32_t SimHidBackend::ReportLatencyMs() const {
    return state_->ReportLatencyMs();
}

size_t SimHidBackend::BlockedReaders() const {
    return state_->BlockedReaders();
}

bool SimHidBackend::WaitForBlockedReaders(size_t count, int timeoutMs) const {
    return state_->WaitForBlockedReaders(count, timeoutMs);
}

// Each call enumerates afresh. collectionNumber is 0 for an interface with one collection and
// 1-based otherwise.
std::string SimHidBackend::CollectionPath(uint16_t interfaceNumber, uint16_t collectionNumber) {
    std::vector<HidInterfaceEntry> entries;
    if (!Enumerate(entries)) return {};
    for (const HidInterfaceEntry& entry : entries) {
        if (entry.interfaceNumber == interfaceNumber && entry.collectionNumber == collectionNumber) return entry.path;
    }
    return {};
}

bool SimHidBackend::Enumerate(std::vector<HidInterfaceEntry>& out) {
    out.clear();
    std::vector<std::shared_ptr<SimAttachment>> attachments;
    {
        std::lock_guard lock(shared_->mutex);
        // Attachments are copied under the lock and described outside it, so descriptor parsing
        // never holds the backend mutex.
        for (const Plugged& p : shared_->plugged) attachments.push_back(p.attachment);
    }
    for (const auto& attachment : attachments) {
        const SimDevice& device = *attachment->Device();
        const HidAttributes attributes = device.Attributes();
        for (const SimAttachment::Node& node : attachment->Nodes()) {
            const SimInterface* iface = device.FindInterface(node.interfaceNumber);
            HidReportDescriptor parsed;
            if (iface == nullptr ||
                !ParseReportDescriptor(iface->descriptor.data(), iface->descriptor.size(), parsed) ||
                parsed.collections.empty()) {
                // A node whose descriptor says nothing still shows up, as
                // one collection without a usage.
                parsed.collections.assign(1, HidTopLevelCollection{});
            }
            const size_t count = parsed.collections.size();
            for (size_t i = 0; i < count; ++i) {
                const HidTopLevelCollection& collection = parsed.collections[i];
                HidInterfaceEntry entry;
                entry.attributes = attributes;
                entry.interfaceNumber = node.interfaceNumber;
                // With three collections the entries are numbered 1..3; with one collection the
                // number is 0 and the path has no &col marker.
                entry.collectionNumber = count > 1 ? static_cast<uint16_t>(i + 1) : 0;
                entry.usagePage = collection.usagePage;
                entry.usage = collection.usage;
                entry.physicalDevice = attachment->PhysicalDevice();
                entry.path = FormatPath(node.hidrawNumber, attributes, node.interfaceNumber, count,
                                        entry.collectionNumber, attachment->Instance());
                out.push_back(std::move(entry));
            }
        }
    }
    // This always succeeds, and an empty list means nothing is plugged.
    return true;
}

bool SimHidBackend::Resolve(const std::string& path, std::shared_ptr<SimAttachment>& attachment,
                            uint16_t& interfaceNumber) const {
    ParsedPath parsed;
    if (!ParsePath(path, parsed)) return false;
    std::lock_guard lock(shared_->mutex);
    for (const Plugged& p : shared_->plugged) {
        for (const SimAttachment::Node& node : p.attachment->Nodes()) {
            // Plug keeps hidraw numbers unique among plugged devices, so the first node with this
            // number is the only candidate and a mismatch ends the search.
            if (node.hidrawNumber != parsed.hidraw) continue;
            // The node number alone may have been handed to another device
            // since: the instance and identity must match too.
            const HidAttributes attributes = p.attachment->Device()->Attributes();
            if (p.attachment->Instance() != parsed.instance || attributes.vendorId != parsed.vendorId ||
                attributes.productId != parsed.productId || !p.attachment->IsPresent()) {
                return false;
            }
            attachment = p.attachment;
            interfaceNumber = node.interfaceNumber;
            return true;
        }
    }
    return false;
}

std::unique_ptr<IHidNode> SimHidBackend::Open(const std::string& path, bool wantRead, bool wantWrite,
                                              HidOpenError& error) {
    std::shared_ptr<SimAttachment> attachment;
    uint16_t interfaceNumber = 0;
    if (!Resolve(path, attachment, interfaceNumber)) {
        error = HidOpenError::kNotFound;
        return nullptr;
    }
    // This is checked only once the path resolves, so a missing device reports kNotFound before
    // kPermissionDenied.
    if (attachment->Device()->PermissionDenied()) {
        error = HidOpenError::kPermissionDenied;
        return nullptr;
    }
    // Each handle gets its own queue, registered with the attachment under the resolved interface.
    auto queue = std::make_shared<SimReportQueue>(state_);
    if (!attachment->AddQueue(interfaceNumber, queue)) {
        error = HidOpenError::kNotFound;  // unplugged in between
        return nullptr;
    }
    error = HidOpenError::kNone;
    return std::make_unique<SimHidNode>(std::move(attachment), interfaceNumber, std::move(queue), wantRead, wantWrite);
}

// Present means the path still resolves: the same hidraw number, instance, vendor and product, and
// an attachment that reports itself present.
bool SimHidBackend::IsPresent(const std::string& path) {
    std::shared_ptr<SimAttachment> attachment;
    uint16_t interfaceNumber = 0;
    return Resolve(path, attachment, interfaceNumber);
}

}  // namespace ivra::sim
