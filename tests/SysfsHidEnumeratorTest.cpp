/*
 * Tests the Linux HID layer against a fake sysfs and device-node tree, and against kernel objects
 * such as sockets and folders. It covers enumerating hidraw nodes into one entry per top-level
 * collection, the physical device each entry names, and presence checks after unplug or node
 * reuse. It also covers the udev and folder-watch hot-plug sources, and report reads and writes on
 * a HidrawNode. Each enumeration test builds its own FakeSysfsTree and points a LinuxHidBackend at
 * its sys and dev roots. The HidrawNode fixture replaces the kernel node with one end of a
 * sequenced-packet socket pair and plays the device on the other end.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <stop_token>
#include <thread>

#include "FakeSysfsTree.h"
#include "hid/HidPathMarkers.h"
#include "HidrawNode.h"
#include "LinuxHidBackend.h"
#include "DeviceNodeHotPlugSource.h"
#include "UdevHotPlugSource.h"
#include "SimReportDescriptors.h"
#include "TemporaryFolder.h"

namespace ivra {
namespace {

namespace fs = std::filesystem;

// Mouse report descriptor shared by several tests; each node built from it is expected to give a
// single entry.
const std::vector<uint8_t> kBootMouse = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03,
                                         0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
                                         0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81,
                                         0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0};

TEST(SysfsHidEnumeratorTest, OneEntryPerTopLevelCollection) {
    sim::FakeSysfsTree tree;
    // The fourth argument is the interface number, which the entry path carries as mi_00 or mi_01.
    tree.AddNode(2, 0x320F, 0x506A, 0, sim::KeyboardInterface0Descriptor());
    // The returned string is what the test expects after the last '#' of each of this node's entry
    // paths.
    const std::string instance = tree.AddNode(10, 0x320F, 0x506A, 1, sim::KeyboardInterface1Descriptor());
    tree.AddNode(3, 0x046D, 0xC077, 0, kBootMouse);
    tree.AddNode(4, 0x1234, 0x0001, 0, {0xA1, 0x01});  // malformed: skipped

    LinuxHidBackend backend(tree.sysRoot(), tree.devRoot());
    std::vector<HidInterfaceEntry> entries;
    ASSERT_TRUE(backend.Enumerate(entries));
    // Worked count: hidraw2 gives one entry, hidraw3 (the mouse) gives one, hidraw10 gives four
    // collections and hidraw4 gives none, so 1 + 1 + 4 = 6.
    ASSERT_EQ(entries.size(), 6u);
    // Node order is numeric: hidraw2, hidraw3, hidraw10.
    EXPECT_EQ(entries[0].path.rfind(tree.devRoot() + "/hidraw2#vid_320f&pid_506a&mi_00#", 0), 0u);
    EXPECT_EQ(entries[1].attributes.vendorId, 0x046D);
    // The mouse's lone entry carries collection number 0, while the multi-collection node below
    // numbers its entries from 1.
    EXPECT_EQ(entries[1].collectionNumber, 0);
    const uint16_t pages[] = {0x0001, 0x0001, 0x000C, 0xFF1C};
    const uint16_t usages[] = {0x0006, 0x0080, 0x0001, 0x0092};
    // Entries 2 to 5 are hidraw10's collections in descriptor order; pages and usages give the
    // usage pair expected for each.
    for (int c = 0; c < 4; ++c) {
        const HidInterfaceEntry& e = entries[2 + static_cast<size_t>(c)];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(e.collectionNumber, c + 1);
        EXPECT_EQ(e.usagePage, pages[c]);
        EXPECT_EQ(e.usage, usages[c]);
        EXPECT_EQ(e.attributes.versionNumber, 0x0102);
        // ParsePathIdentity reads vendor, product, interface and collection back out of the path
        // alone, so the path must encode all four in agreement with the entry's own fields.
        const PathIdentity id = ParsePathIdentity(e.path);
        EXPECT_EQ(id.vendorId, 0x320F);
        EXPECT_EQ(id.productId, 0x506A);
        EXPECT_EQ(id.interfaceNumber, 1);
        EXPECT_EQ(id.collectionNumber, c + 1);
        EXPECT_EQ(e.path.substr(e.path.rfind('#') + 1), instance);
    }
}

// The entries of one USB device's interfaces name that device; a second
// device with the same ids, and a device off USB, name others.
TEST(SysfsHidEnumeratorTest, EntriesNameTheUsbDeviceThatOwnsTheirNode) {
    sim::FakeSysfsTree tree;
    // The last argument places the node under a USB device: 20 for both keyboard interfaces and 21
    // for a second keyboard with identical ids, so the ids alone cannot tell the two keyboards
    // apart.
    tree.AddNode(2, 0x320F, 0x506A, 0, sim::KeyboardInterface0Descriptor(), 0x0102, 20);
    tree.AddNode(10, 0x320F, 0x506A, 1, sim::KeyboardInterface1Descriptor(), 0x0102, 20);
    tree.AddNode(3, 0x320F, 0x506A, 0, sim::KeyboardInterface0Descriptor(), 0x0102, 21);
    tree.AddNode(4, 0x046D, 0xC077, 0, kBootMouse);
    // A HID device that hangs from no USB interface (e.g. over Bluetooth).
    tree.AddNode(5, 0x046D, 0xB01A, 0, kBootMouse);
    // Resolving the class link gives the HID device's folder in the fake tree; its parent plays
    // the USB interface.
    const fs::path hidDevice = fs::canonical(fs::path(tree.sysRoot()) / "class/hidraw/hidraw5/device");
    // Without bInterfaceNumber the parent no longer looks like a USB interface, and the test
    // expects the HID device itself as the physical device.
    fs::remove(hidDevice.parent_path() / "bInterfaceNumber");

    LinuxHidBackend backend(tree.sysRoot(), tree.devRoot());
    std::vector<HidInterfaceEntry> entries;
    ASSERT_TRUE(backend.Enumerate(entries));
    std::map<std::string, std::string> byNode;  // node path -> physical device
    for (const HidInterfaceEntry& e : entries) {
        // The node part of a path is everything before the first '#', e.g. devRoot + "/hidraw10".
        const std::string node = e.path.substr(0, e.path.find('#'));
        SCOPED_TRACE(e.path);
        // emplace keeps the first value seen for a node, so comparing against it checks that every
        // later collection of that node reports the same device.
        const auto [it, added] = byNode.emplace(node, e.physicalDevice);
        EXPECT_EQ(it->second, e.physicalDevice) << "the collections of one node disagree";
    }
    const auto of = [&](int node) { return byNode.at(tree.devRoot() + "/hidraw" + std::to_string(node)); };
    // canonical resolves symlinks, so the comparisons hold whatever links the fake tree uses to
    // reach devices/usb1.
    const fs::path usb = fs::canonical(fs::path(tree.sysRoot()) / "devices/usb1");
    EXPECT_EQ(of(2), (usb / "1-20").string());
    EXPECT_EQ(of(10), of(2));
    EXPECT_EQ(of(3), (usb / "1-21").string());
    // The mouse was added without a placement argument; the test expects it under usb1/1-5.
    EXPECT_EQ(of(4), (usb / "1-5").string());
    EXPECT_EQ(of(5), hidDevice.string());
}

TEST(SysfsHidEnumeratorTest, VanishedNodesAreSkippedAndReusedNumbersAreNotPresent) {
    sim::FakeSysfsTree tree;
    // hidraw0 carries the four-collection interface and hidraw1 the mouse, so the first pass
    // yields 4 + 1 = 5 entries, with the mouse last at index 4.
    tree.AddNode(0, 0x320F, 0x506A, 1, sim::KeyboardInterface1Descriptor());
    tree.AddNode(1, 0x046D, 0xC077, 0, kBootMouse);
    LinuxHidBackend backend(tree.sysRoot(), tree.devRoot());
    std::vector<HidInterfaceEntry> before;
    ASSERT_TRUE(backend.Enumerate(before));
    ASSERT_EQ(before.size(), 5u);
    EXPECT_TRUE(backend.IsPresent(before[0].path));

    tree.RemoveDevice(0);  // unplugged while we walk: the class link dangles
    std::vector<HidInterfaceEntry> after;
    // Enumerate still succeeds past the dangling link and leaves that node out, keeping only the
    // mouse's single entry.
    ASSERT_TRUE(backend.Enumerate(after));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(backend.IsPresent(before[0].path));

    // The node number comes back for another device: the old path stays gone.
    tree.ReplaceNode(1, 0x046D, 0xC078, kBootMouse);
    // The old mouse path encodes product 0xC077 while node 1 now holds 0xC078, so it must not
    // count as present, even before a new enumeration.
    EXPECT_FALSE(backend.IsPresent(before[4].path));
    ASSERT_TRUE(backend.Enumerate(after));  // what was read of the old device is not reused
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].attributes.productId, 0xC078);
    EXPECT_TRUE(backend.IsPresent(after[0].path));
    HidOpenError error = HidOpenError::kNone;
    // Opening the stale path fails with kNotFound instead of reaching the new device that now
    // holds the node.
    EXPECT_EQ(backend.Open(before[4].path, true, false, error), nullptr);
    EXPECT_EQ(error, HidOpenError::kNotFound);
}

TEST(SysfsHidEnumeratorTest, MissingHidrawClassMeansNoDevice) {
    // The sys root does not exist, so the hidraw class folder is missing; Enumerate treats that as
    // zero devices and still returns true.
    LinuxHidBackend backend("/nonexistent-sys-root", "/dev");
    std::vector<HidInterfaceEntry> entries;
    EXPECT_TRUE(backend.Enumerate(entries));
    EXPECT_TRUE(entries.empty());
}

// No udev monitor where no udev daemon runs, nor over a tree udev does not
// report on: discovery polls there.
TEST(SysfsHidEnumeratorTest, NoHotPlugSourceWithoutUdevOrOverAMovedTree) {
    EXPECT_EQ(OpenUdevHotPlugSource("/nonexistent-run/udev/control"), nullptr);
    sim::FakeSysfsTree tree;
    LinuxHidBackend backend(tree.sysRoot(), tree.devRoot());
    EXPECT_EQ(backend.OpenHotPlugSource(), nullptr);
}

// Without udev the device-node folder reports hidraw nodes that come, go or
// change their permissions; other nodes wake nothing; a folder that goes
// away ends the watch (discovery polls then).
TEST(SysfsHidEnumeratorTest, DeviceNodeWatchReportsHidrawNodesOnly) {
    sim::TemporaryFolder dev("dev-watch");
    std::unique_ptr<IHotPlugSource> source = OpenDeviceNodeHotPlugSource(dev.Path().string());
    ASSERT_NE(source, nullptr);
    std::stop_source stop;
    // A zero timeout returns at once; with nothing changed yet the result is TimedOut.
    EXPECT_EQ(source->WaitForChange(0, stop.get_token()), HotPlugWait::TimedOut);

    // A non-hidraw file appearing must not wake the wait, so even a 20 ms wait times out.
    std::ofstream(dev.Path() / "ttyS7").put('x');
    EXPECT_EQ(source->WaitForChange(20, stop.get_token()), HotPlugWait::TimedOut);
    std::ofstream(dev.Path() / "hidraw3").put('x');
    // An endless wait (-1) can return only because hidraw3 was reported; if the watch missed it
    // the test would hang.
    EXPECT_EQ(source->WaitForChange(-1, stop.get_token()), HotPlugWait::Changed);
    std::filesystem::permissions(dev.Path() / "hidraw3", std::filesystem::perms::owner_read);
    EXPECT_EQ(source->WaitForChange(-1, stop.get_token()), HotPlugWait::Changed);
    std::filesystem::remove(dev.Path() / "hidraw3");
    EXPECT_EQ(source->WaitForChange(-1, stop.get_token()), HotPlugWait::Changed);

    // Once stop is requested, an endless wait returns Stopped instead of blocking.
    stop.request_stop();
    EXPECT_EQ(source->WaitForChange(-1, stop.get_token()), HotPlugWait::Stopped);

    // A fresh, unstopped token shows that the Failed result comes from the deleted folder, not
    // from the earlier stop request.
    std::filesystem::remove_all(dev.Path());
    EXPECT_EQ(source->WaitForChange(-1, std::stop_source().get_token()), HotPlugWait::Failed);
    // A watch on a folder that does not exist is not opened at all.
    EXPECT_EQ(OpenDeviceNodeHotPlugSource((dev.Path() / "missing").string()), nullptr);
}

// A datagram socket keeps report boundaries the way a hidraw node does.
class HidrawNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SOCK_SEQPACKET keeps each write as one message, so a read returns exactly one report;
        // fds_[0] plays the node and fds_[1] the device.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_), 0);
        node_ = HidrawNode::Adopt(fds_[0], {}, {});
        ASSERT_NE(node_, nullptr);
    }
    // Only the device end is closed here.
    void TearDown() override { ::close(fds_[1]); }
    void DeviceSends(std::vector<uint8_t> report) {
        // A short write would split a report, so the whole report must go out in one call.
        ASSERT_EQ(::write(fds_[1], report.data(), report.size()), static_cast<ssize_t>(report.size()));
    }
    int fds_[2] = {-1, -1};
    std::unique_ptr<HidrawNode> node_;
};

TEST_F(HidrawNodeTest, ReadsWholeReportsAndTimesOut) {
    DeviceSends({4, 1, 2, 3});
    DeviceSends({3, 9});
    uint8_t buffer[64];
    size_t got = 0;
    // Two reports queued back to back come out separately, 4 then 2 bytes, although the 64-byte
    // buffer could hold both.
    ASSERT_EQ(node_->ReadReport(buffer, sizeof buffer, got, 100), HidIoResult::kOk);
    EXPECT_EQ(got, 4u);
    ASSERT_EQ(node_->ReadReport(buffer, sizeof buffer, got, 100), HidIoResult::kOk);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(node_->ReadReport(buffer, sizeof buffer, got, 0), HidIoResult::kTimeout);

    DeviceSends({1});
    DeviceSends({2});
    // Both queued one-byte reports are dropped, so the following zero-timeout read finds nothing.
    node_->DiscardQueuedInput();
    EXPECT_EQ(node_->ReadReport(buffer, sizeof buffer, got, 0), HidIoResult::kTimeout);

    const uint8_t frame[64] = {4};
    // The 64-byte frame, first byte 4 and the rest zero, must reach the device end as a single
    // 64-byte message.
    EXPECT_EQ(node_->WriteReport(frame, sizeof frame, 100), HidIoResult::kOk);
    EXPECT_EQ(::read(fds_[1], buffer, sizeof buffer), 64);
}

TEST_F(HidrawNodeTest, AbortWakesAnEndlessReadAndStaysSignalled) {
    HidIoResult result = HidIoResult::kOk;
    // The reader waits with no timeout, so only Abort can end it.
    std::thread reader([&] {
        uint8_t buffer[64];
        size_t got = 0;
        result = node_->ReadReport(buffer, sizeof buffer, got, -1);
    });
    node_->Abort();  // before or during the wait: either way the read ends
    reader.join();
    EXPECT_EQ(result, HidIoResult::kAborted);
    uint8_t buffer[64];
    size_t got = 0;
    DeviceSends({4, 1});
    // Abort stays in force: even with a report now queued, the next read gives kAborted rather
    // than the data.
    EXPECT_EQ(node_->ReadReport(buffer, sizeof buffer, got, -1), HidIoResult::kAborted);
}

TEST_F(HidrawNodeTest, HangUpFailsTheRead) {
    ::close(fds_[1]);
    fds_[1] = ::dup(0);  // keep TearDown's close harmless
    uint8_t buffer[64];
    size_t got = 0;
    EXPECT_NE(node_->ReadReport(buffer, sizeof buffer, got, -1), HidIoResult::kOk);
}

}  // namespace
}  // namespace ivra
