/*
 * A scripted HID backend for tests. One shared ScriptedDevice holds a queue of input reports, the
 * frames written to it, a mutex and a condition variable, and every ScriptedNode opened on it
 * reads and writes that shared state. A write records the frame and, unless the test installed an
 * onWrite hook, queues an EchoAnswer, so the next read finds a reply. A read with a negative
 * time-out blocks until a report or Abort arrives, counting itself as a blocked reader so
 * WaitForBlockedReader can synchronise the test thread. The backend lists and opens a single fixed
 * interface, only while present is set and the path matches.
 */
#include "ScriptedHidBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "SimReportDescriptors.h"

namespace ivra::test {
namespace {

// All nodes opened on one device share its queue, so a report goes to whichever node reads first.
// Each node has its own abort flag.
class ScriptedNode final : public IHidNode {
public:
    explicit ScriptedNode(std::shared_ptr<ScriptedDevice> device) : device_(std::move(device)) {}

    HidIoResult ReadReport(uint8_t* buffer, size_t capacity, size_t& got, int timeoutMs) override {
        // Cleared first, so every return other than kOk reports zero bytes.
        got = 0;
        std::unique_lock<std::mutex> lock(device_->mutex);
        // Counts every call, including ones that time out or are aborted.
        ++device_->reads;
        // Finite time-outs pass at once: nothing else will arrive.
        if (timeoutMs < 0) {
            // The count rises and waiters are notified before parking, so WaitForBlockedReader can
            // see this reader is waiting.
            ++device_->blockedReaders;
            device_->changed.notify_all();
            // The predicate is rechecked on each wake, so a notification meant for another node's
            // abort keeps this reader waiting.
            device_->changed.wait(lock, [&] { return aborted_ || !device_->queue.empty(); });
            --device_->blockedReaders;
        }
        // Abort is checked before the queue, so an aborted node returns kAborted even with reports
        // pending.
        if (aborted_) return HidIoResult::kAborted;
        if (device_->queue.empty()) return HidIoResult::kTimeout;
        const std::vector<uint8_t> report = std::move(device_->queue.front());
        device_->queue.pop_front();
        // Longer reports are cut to capacity and the rest is lost; a 64-byte report into a 2-byte
        // buffer gives got 2.
        got = std::min(capacity, report.size());
        std::memcpy(buffer, report.data(), got);
        return HidIoResult::kOk;
    }

    HidIoResult WriteReport(const uint8_t* data, size_t length, int) override {
        std::lock_guard<std::mutex> lock(device_->mutex);
        if (aborted_) return HidIoResult::kAborted;
        // Only frames of exactly kFrameSize pass, and failWrites makes every write fail. In both
        // failing cases nothing is recorded or answered.
        if (device_->failWrites || length != kFrameSize) return HidIoResult::kFailed;
        Frame frame;
        std::memcpy(frame.data(), data, kFrameSize);
        device_->written.push_back(frame);
        // The hook runs with the device mutex held and receives the device, so it should queue
        // answers directly. Push, which locks the same non-recursive mutex again, must not be
        // called from inside it.
        if (device_->onWrite) {
            device_->onWrite(frame, *device_);
        } else {
            const Frame answer = EchoAnswer(frame);
            device_->queue.emplace_back(answer.begin(), answer.end());
        }
        // Wakes any blocked reader now that an answer may be queued.
        device_->changed.notify_all();
        return HidIoResult::kOk;
    }

    // Output reports are accepted and dropped, and discarding does nothing, so queued answers
    // survive.
    HidIoResult SendOutputReport(const uint8_t*, size_t) override { return HidIoResult::kOk; }
    void DiscardQueuedInput() override {}

    // Abort is sticky for this node: its blocked read and every later read or write return
    // kAborted. Other nodes on the device recheck and go on waiting.
    void Abort() override {
        std::lock_guard<std::mutex> lock(device_->mutex);
        aborted_ = true;
        device_->changed.notify_all();
    }

    const std::vector<uint8_t>& ReportDescriptor() const override { return device_->descriptor; }
    HidAttributes Attributes() const override { return device_->attributes; }

private:
    std::shared_ptr<ScriptedDevice> device_;
    bool aborted_ = false;  // guarded by the device mutex
};

}  // namespace

// Queues a report for the next read and wakes blocked readers.
void ScriptedDevice::Push(std::vector<uint8_t> report) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(report));
    changed.notify_all();
}

size_t ScriptedDevice::WrittenCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return written.size();
}

// Returns false if no reader blocks within 10 seconds. It works because a blocking read notifies
// right after counting itself.
bool ScriptedDevice::WaitForBlockedReader() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return blockedReaders > 0; });
}

// The answer has the command report id in byte 0, bytes 3 to 6 copied from the request, and the
// status in byte 7. Every other byte is zero before SealFrame runs.
Frame EchoAnswer(const Frame& request, uint8_t status) {
    Frame answer{};
    answer[0] = kCommandReportId;
    answer[3] = request[3];
    answer[4] = request[4];
    answer[5] = request[5];
    answer[6] = request[6];
    answer[7] = status;
    SealFrame(answer.data());
    return answer;
}

ScriptedHidBackend::ScriptedHidBackend() {
    device->descriptor = sim::KeyboardInterface1Descriptor();
}

bool ScriptedHidBackend::Enumerate(std::vector<HidInterfaceEntry>& out) {
    out.clear();
    // An absent device is not an error: the enumeration succeeds with an empty list.
    if (!present) return true;
    HidInterfaceEntry entry;
    entry.path = path;
    entry.attributes = device->attributes;
    // These match the command collection that SimHidBackendTest expects: interface 1, collection
    // 4, usage page 0xFF1C, usage 0x92.
    entry.interfaceNumber = 1;
    entry.collectionNumber = 4;
    entry.usagePage = 0xFF1C;
    entry.usage = 0x92;
    out.push_back(entry);
    return true;
}

// The two flags are ignored. Each successful Open returns a new node on the same device, with its
// own abort flag.
std::unique_ptr<IHidNode> ScriptedHidBackend::Open(const std::string& openPath, bool, bool, HidOpenError& error) {
    if (!present || openPath != path) {
        error = HidOpenError::kNotFound;
        return nullptr;
    }
    error = HidOpenError::kNone;
    return std::make_unique<ScriptedNode>(device);
}

bool ScriptedHidBackend::IsPresent(const std::string& openPath) {
    return present && openPath == path;
}

}  // namespace ivra::test
