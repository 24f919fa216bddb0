/*
 * Tests that the locator, given a headset's USB device path under a fake /sys, finds the sound
 * card beneath it and reads its index, id, name and USB id from a fake /proc/asound. It also tests
 * that each kind of failure leaves a reason in the caller's string. SoundCardTree builds one
 * consistent temporary tree per test, and each failure case breaks one piece of that tree before a
 * locator is built over it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TemporaryFolder.h"
#include "audio/SoundCardLocator.h"

namespace fs = std::filesystem;

namespace ivra {
namespace {

// Creates any missing parent folders first, so one call can place a file deep in the fake tree;
// the temporary stream is flushed and closed at the end of the statement.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A headset's USB device with its HID interface and its sound card (card 2)
// on interface 0, as the kernel lays them out in /sys and /proc/asound.
class SoundCardTree {
public:
    // sys_ and proc_ can be built from folder_ in the initialiser list because folder_ is declared
    // before them, and members are initialised in declaration order.
    SoundCardTree() : folder_("ivra-sound"), sys_(folder_.Path() / "sys"), proc_(folder_.Path() / "proc") {
        device_ = sys_ / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / "1-2";
        Write(device_ / "idVendor", "0c76\n");
        Write(device_ / "idProduct", "1630\n");
        // Interface 3 carries only the HID node and no sound folder, so the card can only be found
        // under interface 0.
        fs::create_directories(device_ / "1-2:1.3" / "0003:0C76:1630.0001");
        fs::create_directories(device_ / "1-2:1.0" / "sound" / "card2" / "controlC2");
        // This usbid matches idVendor:idProduct above; the first failure case overwrites it to
        // break that match.
        Write(proc_ / "asound" / "card2" / "usbid", "0c76:1630\n");
        Write(proc_ / "asound" / "card2" / "id", "Headset\n");
        // The test expects the name "USB Headset" from card 2's line here; card 0 is a second card
        // that the locator must not return.
        Write(proc_ / "asound" / "cards",
              " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
              "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
              " 2 [Headset        ]: USB-Audio - USB Headset\n"
              "                      Generic USB Headset at usb-0000:00:14.0-2, full speed\n");
    }

    const fs::path& Sys() const { return sys_; }
    const fs::path& Proc() const { return proc_; }
    const fs::path& Device() const { return device_; }

private:
    sim::TemporaryFolder folder_;
    fs::path sys_;
    fs::path proc_;
    fs::path device_;
};

TEST(SoundCardLocatorTest, FindsTheCardUnderTheHeadsetsUsbDevice) {
    SoundCardTree tree;
    const SoundCardLocator locator(tree.Sys(), tree.Proc());
    // It starts non-empty so the last check proves that a successful Find clears it.
    std::string why = "stale";
    const std::optional<SoundCard> card = locator.Find(tree.Device().string(), why);
    ASSERT_TRUE(card) << why;
    EXPECT_EQ(card->index, 2);
    EXPECT_EQ(card->id, "Headset");
    EXPECT_EQ(card->name, "USB Headset");
    EXPECT_EQ(card->usbId, "0c76:1630");
    EXPECT_TRUE(why.empty());
}

TEST(SoundCardLocatorTest, SaysWhyThereIsNoCard) {
    struct Case {
        const char* what;
        std::function<void(const SoundCardTree&)> change;
        std::string device;  // empty: the headset's
        const char* reason;
    };
    const std::vector<Case> cases{
        {"another device's card under the headset's interface",
         [](const SoundCardTree& t) { Write(t.Proc() / "asound" / "card2" / "usbid", "046d:0a44\n"); }, "",
         "card 2's USB id 046d:0a44 is not the headset's 0c76:1630"},
        {"no sound card", [](const SoundCardTree& t) { fs::remove_all(t.Device() / "1-2:1.0" / "sound"); }, "",
         "the headset's USB device has no sound card"},
        {"card gone from /proc", [](const SoundCardTree& t) { fs::remove_all(t.Proc() / "asound" / "card2"); }, "",
         "card 2 is not listed in"},
        {"device unplugged", [](const SoundCardTree& t) { fs::remove_all(t.Device()); }, "", "is gone"},
        {"not a USB device", [](const SoundCardTree& t) { fs::remove(t.Device() / "idVendor"); }, "",
         "has no USB vendor and product id"},
        {"a path outside /sys", [](const SoundCardTree&) {}, "/", "is not under"},
        {"no device", [](const SoundCardTree&) {}, "-", "has no USB device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundCardTree tree;
        c.change(tree);
        const SoundCardLocator locator(tree.Sys(), tree.Proc());
        // An empty device means the headset's own path and "-" means an empty string; "/" exists
        // but lies outside the fake /sys.
        const std::string device = c.device.empty() ? tree.Device().string() : c.device == "-" ? "" : c.device;
        std::string why;
        EXPECT_FALSE(locator.Find(device, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace ivra
