/*
 * Tracks one plugged-in period. Handles add their queues under the mutex while the attachment is
 * present, and Deliver copies each report to every queue on its interface. Detach clears present_
 * and fails every queue it holds. After that, AddQueue and Deliver return false, so no new queue
 * is added and no report is pushed.
 */
#include "SimAttachment.h"

#include <algorithm>

#include "SimReportQueue.h"

namespace ivra::sim {

SimAttachment::SimAttachment(std::shared_ptr<SimDevice> device, uint32_t instance, std::vector<Node> nodes,
                             std::string physicalDevice, std::function<void()> unplugRequest)
    : device_(std::move(device)), instance_(instance), nodes_(std::move(nodes)),
      physicalDevice_(std::move(physicalDevice)), unplugRequest_(std::move(unplugRequest)) {}

bool SimAttachment::IsPresent() const {
    std::lock_guard lock(mutex_);
    return present_;
}

bool SimAttachment::AddQueue(uint16_t interfaceNumber, const std::shared_ptr<SimReportQueue>& queue) {
    std::lock_guard lock(mutex_);
    if (!present_) return false;
    queues_.push_back({interfaceNumber, queue});
    return true;
}

void SimAttachment::RemoveQueue(const SimReportQueue* queue) {
    std::lock_guard lock(mutex_);
    // Queues are matched by raw pointer, so a queue can remove itself with `this`. An unknown
    // pointer changes nothing.
    std::erase_if(queues_, [queue](const OpenQueue& q) { return q.queue.get() == queue; });
}

bool SimAttachment::Deliver(uint16_t interfaceNumber, const uint8_t* data, size_t length) {
    // Held while pushing so that no report lands in a queue after Detach
    // has failed it.
    std::lock_guard lock(mutex_);
    if (!present_) return false;
    for (const OpenQueue& q : queues_) {
        // Several handles open on the same interface each get their own copy of the report.
        if (q.interfaceNumber == interfaceNumber) q.queue->Push(data, length);
    }
    return true;
}

void SimAttachment::Detach() {
    std::vector<OpenQueue> queues;
    {
        std::lock_guard lock(mutex_);
        present_ = false;
        // Fail runs after the lock is released, so mutex_ is not held while the queues are failed.
        // present_ is already false, so no AddQueue or Deliver can add to or push into them in
        // between.
        queues.swap(queues_);
    }
    for (const OpenQueue& q : queues) q.queue->Fail();
}

void SimAttachment::RequestUnplug() const {
    // An empty callback makes this call do nothing.
    if (unplugRequest_) unplugRequest_();
}

}  // namespace ivra::sim
