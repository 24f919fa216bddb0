// A physical device is known by the USB device that owns its HID nodes:
// every entry of its interfaces carries that device's sysfs path, discovery
// keeps it in the bound slots, and the slots of one device are found by it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardCatalogue.h"
#include "SimReceiver.h"
#include "discovery/DeviceScanThread.h"
#include "discovery/SlotList.h"

namespace ivra {
namespace {

// Runs the owner's tasks at once on the scanning thread.
class InlineOwner final : public IOwnerThread {
public:
    bool Send(std::function<void()> task, std::stop_token) override {
        task();
        return true;
    }
    void Post(std::function<void()> task) override { task(); }
};

class NoSlotEvents final : public ISlotEvents {
public:
    void OnSlotBound(int) override {}
    void OnSlotReleased(int) override {}
    void OnFirstPassDone() override {}
    void OnAccessDenied(const DeviceSlot&) override {}
};

// The physical device of every entry, by the device's attach instance (the
// path's last part).
std::map<std::string, std::set<std::string>> PhysicalDevicesByInstance(sim::SimHidBackend& backend) {
    std::vector<HidInterfaceEntry> entries;
    EXPECT_TRUE(backend.Enumerate(entries));
    std::map<std::string, std::set<std::string>> found;
    for (const HidInterfaceEntry& entry : entries) {
        found[entry.path.substr(entry.path.rfind('#') + 1)].insert(entry.physicalDevice);
    }
    return found;
}

TEST(PhysicalDeviceTest, EveryInterfaceOfASimulatedDeviceNamesItsUsbDevice) {
    sim::SimHidBackend backend;
    auto first = std::make_shared<sim::SimKeyboard>();
    auto second = std::make_shared<sim::SimKeyboard>();  // the same vendor and product
    const sim::SimDeviceId firstId = backend.Plug(first);
    ASSERT_NE(backend.Plug(second), sim::kNoSimDevice);

    const auto byInstance = PhysicalDevicesByInstance(backend);
    ASSERT_EQ(byInstance.size(), 2u);
    std::set<std::string> devices;
    for (const auto& [instance, physical] : byInstance) {
        ASSERT_EQ(physical.size(), 1u) << instance << ": its interfaces disagree";
        EXPECT_FALSE(physical.begin()->empty());
        devices.insert(*physical.begin());
    }
    EXPECT_EQ(devices.size(), 2u) << "two keyboards with equal ids are one device";
    const std::string firstPath = backend.PhysicalDeviceOf(*first);
    EXPECT_EQ(devices.count(firstPath), 1u);

    // Plugged back in, a device keeps its port and so its path.
    ASSERT_TRUE(backend.Unplug(firstId));
    EXPECT_EQ(backend.PhysicalDeviceOf(*first), "");
    ASSERT_NE(backend.Plug(first), sim::kNoSimDevice);
    EXPECT_EQ(backend.PhysicalDeviceOf(*first), firstPath);
}

// Discovery binds the keyboard's cable collections and its receiver's, and
// groups the bound slots by the USB device each came from.
TEST(PhysicalDeviceTest, DiscoveryGroupsTheSlotsOfEachUsbDevice) {
    sim::SimHidBackend backend;
    auto keyboard = std::make_shared<sim::SimKeyboard>();
    auto receiver = std::make_shared<sim::SimReceiver>(keyboard);
    ASSERT_NE(backend.Plug(keyboard), sim::kNoSimDevice);
    ASSERT_NE(backend.Plug(receiver), sim::kNoSimDevice);

    const DeviceCatalogue catalogue = testing::KeyboardCatalogue();
    SlotList slots(catalogue.Slots());
    InlineOwner owner;
    NoSlotEvents events;
    DeviceScanThread scanner(backend, catalogue, slots, owner, events);
    ASSERT_EQ(scanner.RunPass(), ScanPassResult::Done);

    const std::string cable = backend.PhysicalDeviceOf(*keyboard);
    const std::string wireless = backend.PhysicalDeviceOf(*receiver);
    ASSERT_NE(cable, wireless);
    EXPECT_EQ(slots.SlotsOfPhysicalDevice(cable),
              (std::vector<size_t>{testing::kCableCommandSlot, testing::kCableEventSlot}));
    EXPECT_EQ(slots.SlotsOfPhysicalDevice(wireless),
              (std::vector<size_t>{testing::kReceiverCommandSlot, testing::kReceiverEventSlot}));
    EXPECT_TRUE(slots.SlotsOfPhysicalDevice("").empty());

    // Released slots belong to no device any more.
    ASSERT_TRUE(backend.Unplug(backend.IdOf(*receiver)));
    ASSERT_EQ(scanner.RunPass(), ScanPassResult::Done);
    EXPECT_TRUE(slots.SlotsOfPhysicalDevice(wireless).empty());
    EXPECT_EQ(slots.At(testing::kReceiverCommandSlot).physicalDevice, "");
    EXPECT_EQ(slots.SlotsOfPhysicalDevice(cable).size(), 2u);
}

}  // namespace
}  // namespace ivra
