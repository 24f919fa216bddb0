/*
 * Wraps one backend node as a channel on a single top-level collection: Open or Reopen opens the
 * node, parses its report descriptor and picks the collection that the path's "&col" marker
 * numbers. The node, descriptor and collection pointer live together in OpenState under
 * stateMutex_. Read, Write and the other I/O calls take a copy through Snapshot and then use the
 * node without the lock, so Close can run meanwhile. Close empties the state, aborts the node and
 * clears the caps, which a later Reopen rebuilds through LoadCaps.
 */
#include "hid/HidChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "hid/HidPathMarkers.h"

namespace ivra {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never negative, so a passed deadline gives a zero-wait
// read; kInfiniteTimeout when there is no limit.
int RemainingMs(bool infinite, SteadyClock::time_point deadline) {
    if (infinite) return kInfiniteTimeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

HidChannel::HidChannel(IHidBackend& backend) : backend_(backend) {}

HidChannel::~HidChannel() {
    Close();
}

// The path and write flag are kept so that Reopen can repeat the same open later.
bool HidChannel::Open(const std::string& newPath, bool wantWrite) {
    openForWrite_ = wantWrite;
    path_ = newPath;
    return Reopen();
}

bool HidChannel::Reopen() {
    Close();
    HidOpenError error = HidOpenError::kNone;
    std::unique_ptr<IHidNode> node = backend_.Open(path_, true, openForWrite_, error);
    if (!node) {
        // A failed open always records a reason, so LastOpenError reads None only after a success.
        lastOpenError_ = error == HidOpenError::kNone ? HidOpenError::kOther : error;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        state_.node = std::move(node);
    }
    // A descriptor that does not parse, or a collection number beyond the parsed collections,
    // fails the open and releases the node just stored.
    if (!LoadCaps()) {
        Close();
        lastOpenError_ = HidOpenError::kOther;
        return false;
    }
    lastOpenError_ = HidOpenError::kNone;
    return true;
}

void HidChannel::Close() {
    std::shared_ptr<IHidNode> node;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        node = std::move(state_.node);
        // Resetting the whole state drops the descriptor and collection pointer with the node, so
        // Collection() turns null at once.
        state_ = OpenState{};
    }
    // Wakes a Read or Write still waiting on the node; they hold their own
    // reference, so the handle closes when the last of them lets go.
    if (node) node->Abort();
    FreeCaps();
}

bool HidChannel::IsOpen() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_.node != nullptr;
}

// Returns a copy whose shared pointers keep the node and descriptor alive for the caller even if
// Close runs right after.
HidChannel::OpenState HidChannel::Snapshot() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_;
}

const HidTopLevelCollection* HidChannel::Collection() const {
    return Snapshot().collection;
}

bool HidChannel::LoadCaps() {
    std::shared_ptr<IHidNode> node = Snapshot().node;
    if (!node) return false;

    auto descriptor = std::make_shared<HidReportDescriptor>();
    const std::vector<uint8_t>& bytes = node->ReportDescriptor();
    if (!ParseReportDescriptor(bytes.data(), bytes.size(), *descriptor)) return false;

    interfaceNumber_ = HexAfterMarker(path_, "&mi_");
    collectionNumber_ = HexAfterMarker(path_, "&col");
    // Collection 0 names the only collection of a node; otherwise the number
    // is the 1-based position among the node's top-level collections.
    const size_t index = collectionNumber_ == 0 ? 0 : collectionNumber_ - 1;
    // Example: "&col04" gives index 3, which needs at least four parsed collections.
    if (index >= descriptor->collections.size()) return false;
    const HidTopLevelCollection* collection = &descriptor->collections[index];

    // The caps and data items are filled outside the lock; only state_ is guarded by stateMutex_.
    attributes_ = node->Attributes();
    caps_ = HidCaps{};
    caps_.usage = collection->usage;
    caps_.usagePage = collection->usagePage;
    caps_.inputReportByteLength = static_cast<uint16_t>(collection->ReportByteLength(HidReportKind::Input));
    caps_.outputReportByteLength = static_cast<uint16_t>(collection->ReportByteLength(HidReportKind::Output));
    caps_.featureReportByteLength = static_cast<uint16_t>(collection->ReportByteLength(HidReportKind::Feature));
    for (int k = 0; k < kHidReportKindCount; ++k) {
        const auto kind = static_cast<HidReportKind>(k);
        caps_.kindCaps[k] = CountCaps(*collection, kind);
        dataItems_[k] = BuildDataItems(*collection, kind);
    }

    std::lock_guard<std::mutex> lock(stateMutex_);
    if (state_.node != node) return false;  // closed meanwhile
    state_.descriptor = std::move(descriptor);
    // The pointer stays valid while state_ holds this descriptor, which owns the collections
    // vector.
    state_.collection = state_.descriptor->collections.data() + index;
    return true;
}

void HidChannel::FreeCaps() {
    caps_ = HidCaps{};
    attributes_ = HidAttributes{};
    for (std::vector<HidDataItem>& items : dataItems_) items.clear();
}

bool HidChannel::Read(uint8_t* buffer, size_t length, size_t& bytesRead, int timeoutMs) {
    bytesRead = 0;
    const OpenState state = Snapshot();
    if (!state.node || !state.collection || buffer == nullptr || length == 0) return false;
    // Stays set for the whole wait, so ReadPending shows another thread that a Read is blocked.
    readPending_ = true;

    const bool numbered = state.descriptor->usesReportIds;
    const size_t inputLength = state.collection->ReportByteLength(HidReportKind::Input);
    const bool infinite = timeoutMs < 0;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);

    // One byte longer than the longest report, so an unnumbered report can be read at offset 1,
    // leaving the id slot in front of it.
    std::vector<uint8_t> report(std::max(inputLength, kCommandReportSize) + 1);
    bool ok = false;
    for (;;) {
        size_t got = 0;
        uint8_t* target = numbered ? report.data() : report.data() + 1;
        // The time left is recomputed on each pass, so skipped reports of other collections use up
        // the caller's one deadline instead of restarting it.
        const HidIoResult result =
            state.node->ReadReport(target, report.size() - 1, got, RemainingMs(infinite, deadline));
        if (result != HidIoResult::kOk) break;
        if (!numbered) {
            // Unnumbered reports arrive without an id: give callers the
            // Windows layout, id 0 first and padded to the report length.
            report[0] = 0;
            // Example: a 20-byte bare payload with an input length of 65 gives 65; the tail is the
            // vector's zeroed bytes.
            got = std::max(got + 1, inputLength);
        } else if (got == 0 || !state.collection->HasReportId(HidReportKind::Input, report[0])) {
            continue;  // a report of another collection on this node
        }
        // A caller buffer shorter than the report gets the report cut to its length.
        const size_t n = std::min({got, length, report.size()});
        std::memcpy(buffer, report.data(), n);
        bytesRead = n;
        ok = true;
        break;
    }
    readPending_ = false;
    return ok;
}

// Always writes kCommandReportSize bytes from buffer, so the caller must supply at least that
// many; bytesWritten becomes 64 only on success.
bool HidChannel::Write(const uint8_t* buffer, size_t& bytesWritten, int timeoutMs) {
    bytesWritten = 0;
    const OpenState state = Snapshot();
    if (!state.node || buffer == nullptr) return false;
    const bool ok = state.node->WriteReport(buffer, kCommandReportSize, timeoutMs) == HidIoResult::kOk;
    if (ok) bytesWritten = kCommandReportSize;
    return ok;
}

bool HidChannel::SendOutputReport(const uint8_t* buffer, size_t length) {
    const OpenState state = Snapshot();
    if (!state.node || buffer == nullptr || length == 0) return false;
    return state.node->SendOutputReport(buffer, length) == HidIoResult::kOk;
}

void HidChannel::DiscardQueuedInput() {
    const OpenState state = Snapshot();
    if (state.node) state.node->DiscardQueuedInput();
}

bool EnumerateHidPaths(IHidBackend& backend, std::vector<std::string>& out) {
    out.clear();
    std::vector<HidInterfaceEntry> entries;
    if (!backend.Enumerate(entries)) return false;
    out.reserve(entries.size());
    for (auto& entry : entries) out.push_back(std::move(entry.path));
    return true;
}

const char* DescribeOpenError(HidOpenError error) {
    switch (error) {
        case HidOpenError::kNone: return "no error";
        case HidOpenError::kNotFound: return "the device is no longer present";
        case HidOpenError::kPermissionDenied: return "permission denied";
        case HidOpenError::kBusy: return "the device is busy";
        case HidOpenError::kOther: break;
    }
    // kOther, and any value outside the listed cases, gets this generic text.
    return "the device could not be opened";
}

}  // namespace ivra
