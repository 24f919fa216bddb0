/*
 * Holds the slot rows in a mutex-guarded vector; every method takes the lock, and readers get
 * copies (At, Snapshot, BoundPartner), never references into the vector. A slot is free while
 * connected is 0 and path is empty; Claim sets connected, path and physicalDevice, and Release
 * clears all three, keeping them in step. Indices are positions in the row vector, whose size is
 * fixed at construction.
 */
#include "discovery/SlotList.h"

namespace ivra {

SlotList::SlotList(std::vector<DeviceSlot> rows) : slots_(std::move(rows)) {
    // Runtime fields are reset so that every row starts free, whatever the table listed in them.
    for (DeviceSlot& slot : slots_) {
        slot.connected = 0;
        slot.path.clear();
        slot.physicalDevice.clear();
    }
}

size_t SlotList::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

DeviceSlot SlotList::At(size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < slots_.size() ? slots_[index] : DeviceSlot{};
}

std::vector<DeviceSlot> SlotList::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_;
}

bool SlotList::AnyFree() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const DeviceSlot& slot : slots_) {
        if (slot.IsFree()) return true;
    }
    return false;
}

bool SlotList::HasFreeSlotFor(uint16_t vendorId, uint16_t productId, uint16_t collectionNumber,
                              uint16_t interfaceNumber) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const DeviceSlot& slot : slots_) {
        // Usage page and usage are not compared here, so a true answer can still be followed by a
        // failed Claim.
        if (slot.IsFree() && slot.vendorId == vendorId && slot.productId == productId &&
            slot.collectionNumber == collectionNumber && slot.interfaceNumber == interfaceNumber) {
            return true;
        }
    }
    return false;
}

int SlotList::Claim(const DeviceSlot& candidate, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        DeviceSlot& slot = slots_[i];
        // The first match in row order wins; the candidate's kind and role are not compared.
        if (slot.IsFree() && slot.vendorId == candidate.vendorId && slot.productId == candidate.productId &&
            slot.collectionNumber == candidate.collectionNumber && slot.interfaceNumber == candidate.interfaceNumber &&
            slot.usagePage == candidate.usagePage && slot.usage == candidate.usage) {
            slot.connected = 1;
            slot.path = path;
            slot.physicalDevice = candidate.physicalDevice;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SlotList::Release(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An out-of-range index is ignored.
    if (index >= slots_.size()) return;
    slots_[index].connected = 0;
    slots_[index].path.clear();
    slots_[index].physicalDevice.clear();
}

std::vector<size_t> SlotList::SlotsOfPhysicalDevice(const std::string& physicalDevice) const {
    std::vector<size_t> found;
    // Returns before locking, so bound slots that have no physical device name are never grouped
    // together.
    if (physicalDevice.empty()) return found;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].connected != 0 && slots_[i].physicalDevice == physicalDevice) found.push_back(i);
    }
    return found;
}

bool SlotList::BoundPartner(size_t index, DeviceSlot& partner, size_t& partnerIndex) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= slots_.size()) return false;
    const DeviceSlot& slot = slots_[index];
    // Example: slot 2 has hasPartner 1 and partnerIndex 5, and slot 5 has partnerIndex 2 and is
    // bound; then partner receives a copy of slot 5 and partnerIndex becomes 5. On false both out
    // parameters are left untouched.
    if (slot.hasPartner != 1 || slot.partnerIndex >= slots_.size()) return false;
    const DeviceSlot& other = slots_[slot.partnerIndex];
    if (other.partnerIndex != index || other.connected == 0 || other.path.empty()) return false;
    partner = other;
    partnerIndex = slot.partnerIndex;
    return true;
}

}  // namespace ivra
