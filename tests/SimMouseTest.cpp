// The simulated mouse as the program meets it: its firmware through a real
// command transport, its events through an event listener, its catalogue
// rows through the --simulate option.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/CatalogueFile.h"
#include "discovery/DeviceCatalogue.h"
#include "hid/HidChannel.h"
#include "transport/DeviceTransport.h"
#include "transport/EventListener.h"
#include "ManualClock.h"
#include "SimDeviceFile.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimMouse.h"
#include "SimMouseLayout.h"
#include "SimReceiver.h"
#include "SimScriptRunner.h"
#include "SimulateOption.h"

namespace ivra::sim {
namespace {

// Each test gets a fresh simulated mouse plugged into its own backend, with a transport opened on
// the mouse's command collection of usage page 0xFF1C. The helpers find interface paths, load
// device files and read firmware memory through that transport.
class SimMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        // Plug returns kNoSimDevice when it cannot take the device. A fatal failure in SetUp keeps
        // the test body from running against an unplugged mouse.
        ASSERT_NE(backend_.Plug(mouse_), kNoSimDevice);
        ASSERT_TRUE(transport_.Open(PathOf(kMouseCommandCollection, 0xFF1C), TransportParams{false, 56}));
    }

    // Enumerates every interface and returns the first one on the mouse's command interface whose
    // collection and usage page both match.
    std::string PathOf(uint16_t collection, uint16_t usagePage) {
        std::vector<HidInterfaceEntry> entries;
        EXPECT_TRUE(backend_.Enumerate(entries));
        for (const HidInterfaceEntry& e : entries) {
            if (e.interfaceNumber == kMouseCommandInterface && e.collectionNumber == collection &&
                e.usagePage == usagePage) {
                return e.path;
            }
        }
        // With no match, the failure is recorded without stopping the test, and an empty path is
        // returned, so the Open that follows fails as well.
        ADD_FAILURE() << "no collection " << collection << " of usage page " << usagePage;
        return {};
    }

    // The text is loaded into both the mouse and its firmware. The ASSERT only leaves this helper,
    // so the calling test goes on after a failed load.
    void Load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(LoadSimDeviceText(json, *mouse_, mouse_->Firmware(), error)) << error;
    }

    // The buffer is sized before the read. A failed read is still recorded but returns zero-filled
    // bytes, so later comparisons fail instead of touching unsized memory.
    std::vector<uint8_t> Read(uint32_t offset, size_t length) {
        std::vector<uint8_t> bytes(length);
        EXPECT_EQ(transport_.ReadData(bytes.data(), length, offset), result::kSuccess);
        return bytes;
    }

    SimHidBackend backend_;
    std::shared_ptr<SimMouse> mouse_ = std::make_shared<SimMouse>();
    ManualClock clock_;
    // Members are built in declaration order, so backend_ and clock_ exist before transport_ is
    // built from them.
    DeviceTransport transport_{backend_, clock_};
};

TEST_F(SimMouseTest, InformationBlockAndKeyTableAreTheMouses) {
    std::vector<uint8_t> info(kInfoBlockSize);
    ASSERT_EQ(transport_.ReadInfoBlock(info.data()), result::kSuccess);
    EXPECT_EQ(info[5], 10);
    EXPECT_EQ(info[6], 32);
    EXPECT_EQ(info[11], 50);
    // `<<` binds tighter than `|`, so this reads a little-endian 16-bit value: 520 is 0x0208, with
    // 0x08 in byte 12 and 0x02 in byte 13.
    EXPECT_EQ(info[12] | info[13] << 8, 520);
    EXPECT_EQ(info[14] | info[15] << 8, 100);

    // The length is set before the read, so ReadKeyTable fills 30 bytes, that is ten three-byte
    // entries, one per element of SimMouseButtons().
    transport_.SetKeyTableLength(30);
    std::vector<uint8_t> table(30);
    ASSERT_EQ(transport_.ReadKeyTable(table.data()), result::kSuccess);
    // Each button's factory assignment, found once, in the mouse's own
    // order: back (button 4) before forward (button 3).
    const std::vector<uint8_t> expected = {0x10, 0x01, 0x00, 0x10, 0x02, 0x00, 0x10, 0x04, 0x00, 0x10,
                                           0x08, 0x00, 0x10, 0x10, 0x00, 0x13, 0x01, 0x00, 0x13, 0x02,
                                           0x00, 0x13, 0x03, 0x00, 0xA0, 0x1B, 0x00, 0x16, 0x90, 0x01};
    EXPECT_EQ(table, expected);
    // Positions 3 and 4 hold buttons 4 and 3, the same swap the expected table shows.
    EXPECT_EQ(SimMouseButtons(), (std::vector<uint8_t>{0, 1, 2, 4, 3, 5, 6, 7, 8, 9}));

    // A file's key count lays out the mouse's buttons, not a keyboard's:
    // extra keys match no button.
    Load(R"({"keyCount": 12})");
    // Twelve key entries are asked for, two more than the mouse has buttons.
    const std::vector<std::array<uint8_t, 3>> entries = SimMouseKeyEntries(12);
    // Each of the kSimMouseKeys factory assignments must occur exactly once among the twelve
    // entries, so the extra keys repeat no button.
    for (size_t button = 0; button < kSimMouseKeys; ++button) {
        EXPECT_EQ(std::count(entries.begin(), entries.end(), SimMouseButtonAssignment(button)), 1) << button;
    }
    // The last of the twelve entries starts at byte 33 (3 × 11) of the firmware's key table.
    EXPECT_EQ(mouse_->Firmware().Memory().keyTable[3 * 11], 0x20);
}

TEST_F(SimMouseTest, SettingsLiveInSlotsOf128Bytes) {
    // The factory record of slot 0 (active) as the host reads it: 71 bytes.
    const std::vector<uint8_t> factory = Read(0, 71);
    EXPECT_EQ(factory[0], 0);
    EXPECT_EQ(factory[mouse_record::kReportRate], 3);
    EXPECT_EQ(factory[mouse_record::kCurrentStage], 1);
    EXPECT_EQ(factory[mouse_record::kFirstStage + 9 + 2], 16);  // stage 1's X level: 800 DPI
    // Little-endian again: 1920 is 0x0780, so byte 60 holds 0x80 and byte 61 holds 0x07.
    EXPECT_EQ(factory[60] | factory[61] << 8, 1920);

    // The host writes 66 bytes of slot 0; slot 1 starts 128 bytes on.
    std::vector<uint8_t> record(66);
    // Byte 0 stays 0 and byte i gets 3·i. The largest value, 195 at i = 65, fits a byte, so
    // nothing wraps.
    for (size_t i = 1; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(transport_.WriteData(record.data(), record.size(), 0), result::kSuccess);
    std::vector<uint8_t> back = Read(0, 66);
    // The read-back must match all 66 bytes, byte 0 included.
    EXPECT_EQ(back, record);
    ASSERT_EQ(transport_.WriteData(record.data(), record.size(), 128), result::kSuccess);
    // Only 66 bytes were written at offset 128, yet the slot's record is still a full 128 bytes.
    EXPECT_EQ(mouse_->Firmware().Memory().SettingsRecord(1).size(), 128u);
    back = mouse_->Firmware().Memory().SettingsRecord(1);
    // Only bytes 1 to 65 are compared for slot 1. Byte 0 is left unchecked.
    EXPECT_TRUE(std::equal(record.begin() + 1, record.end(), back.begin() + 1));

    // A settings change made on the mouse may fill a whole slot, no more.
    EXPECT_TRUE(mouse_->ChangeSettingsOnDevice(std::vector<uint8_t>(128, 7)));
    // 128 bytes are accepted and 129 refused, so the limit is exactly one slot.
    EXPECT_FALSE(mouse_->ChangeSettingsOnDevice(std::vector<uint8_t>(129, 7)));

    // Recoil images (command 0x17) land in their own memory.
    const std::vector<uint8_t> image(2920, 0x5A);
    ASSERT_EQ(transport_.WriteBuffer(image.data(), image.size()), result::kSuccess);
    // A copy of the memory is taken here, so both checks below read the same snapshot.
    const SimFirmwareMemory memory = mouse_->Firmware().Memory();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), memory.block23.begin()));
    // The byte just past the 2920-byte image is still 0, which shows the write stopped at the
    // image's length.
    EXPECT_EQ(memory.block23[2920], 0);
}

// Collects the event codes an event listener hands over (not the zero of
// the release report that follows each event).
class EventLog {
public:
    // Zero codes are dropped before the lock is taken. Each kept code wakes any waiter in WaitFor.
    void Add(uint16_t code) {
        if (code == 0) return;
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
        changed_.notify_all();
    }
    // Waits at most five seconds. The predicate guards against spurious wakeups. It returns a copy
    // of whatever arrived, even if that is fewer than count, so a lost event shows up as a
    // mismatch, not a hang.
    std::vector<uint16_t> WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return codes_.size() >= count; });
        return codes_;
    }

private:
    // Guards codes_, which the listener's callback appends to while the test waits.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint16_t> codes_;
};

TEST_F(SimMouseTest, ScriptedUserActionsReachTheHost) {
    // The keyboard's scripted faults work on the mouse's firmware too.
    Load(R"({"power": "32 00 00 00 00 00", "faults": [{"command": 26, "occurrence": 1, "kind": "status"}], "script": [
        {"atMs": 10, "do": "slot", "slot": 2},
        {"atMs": 20, "do": "dpiStage", "stage": 3},
        {"atMs": 30, "do": "deviceSettings", "hex": "00 08"},
        {"atMs": 40, "do": "power", "battery": 45, "charge": 1}]})");
    std::array<uint8_t, 6> power{};
    // The scripted status fault makes the first power read fail. The second read is unaffected.
    EXPECT_EQ(transport_.ReadPowerStatus(power.data()), result::kStatusError);
    ASSERT_EQ(transport_.ReadPowerStatus(power.data()), result::kSuccess);
    // The file's first power byte is hex 32, which is 50.
    EXPECT_EQ(power[0], 50);

    HidChannel channel(backend_);
    // The event collection is the one on usage page 0x000C, unlike the command collection on
    // 0xFF1C.
    ASSERT_TRUE(channel.Open(PathOf(kMouseEventCollection, 0x000C), false));
    std::atomic<bool> open{true};
    EventLog log;
    EventListener listener(channel, open, "listener ended");
    ASSERT_TRUE(listener.Start([&log](uint16_t code) { log.Add(code); }));
    // Each step is applied at once and in order, with no clock advanced, so the atMs times play no
    // part here.
    for (const SimScriptStep& step : mouse_->Script()) SimScriptRunner::Apply(backend_, mouse_, step);
    // The four steps should yield three nonzero event codes, in this order.
    EXPECT_EQ(log.WaitFor(3), (std::vector<uint16_t>{0x1002, 0x1132, 0x0401}));
    // The listener is stopped before firmware memory is inspected.
    listener.Stop();

    // Slot 2 was selected by the first step, so the stage and effect changes of the later steps
    // land in its record.
    const std::vector<uint8_t> slot2 = mouse_->Firmware().Memory().SettingsRecord(2);
    EXPECT_EQ(slot2[mouse_record::kCurrentStage], 3);
    EXPECT_EQ(slot2[mouse_record::kEffectCode], 8);
    ASSERT_EQ(transport_.ReadPowerStatus(power.data()), result::kSuccess);
    EXPECT_EQ(power[0], 45);
    // The power step replaced both the battery byte (45) and the charge byte (1).
    EXPECT_EQ(power[1], 1);
}

TEST(SimMouseFileTest, ScriptStepsTheDeviceCannotPlayAreRefused) {
    const struct {
        bool mouse;
        const char* text;
        const char* message;
    } refused[] = {
        {true, R"({"script": [{"atMs": 1, "do": "slot", "slot": 1}, {"atMs": 0, "do": "keyPress", "key": 1}]})",
         "key \"script[1].do\": a mouse has no keyPress"},
        {false, R"({"script": [{"atMs": 1, "do": "dpiStage", "stage": 1}]})",
         "key \"script[0].do\": a keyboard has no dpiStage"},
        {false,
         R"({"script": [{"atMs": 1, "do": "deviceSettings", "hex": "000102030405060708090a0b0c0d0e0f101112131415161718191a"}]})",
         "key \"script[0].hex\": 27 bytes, at most 26 fit"},
        {true, R"({"settings": {"slots": ["00"]}, "script": [{"atMs": 1, "do": "dpiStage", "stage": 16}]})",
         "key \"script[0].stage\": must be an integer between 0 and 15"},
        {true, R"({"script": [{"atMs": 1, "do": "power", "battery": 101, "charge": 0}]})",
         "key \"script[0].battery\": must be an integer between 0 and 100"},
        {true, R"({"script": [{"atMs": 1, "do": "power", "battery": 10}]})",
         "key \"script[0].charge\": must be an integer between 0 and 255"},
    };
    // Each case loads onto a fresh device of the kind it names: a mouse when mouse is true,
    // otherwise a keyboard.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<SimCommandDevice> device;
        if (c.mouse) {
            device = std::make_shared<SimMouse>();
        } else {
            device = std::make_shared<SimKeyboard>();
        }
        std::string error;
        EXPECT_FALSE(LoadSimDeviceText(c.text, *device, device->Firmware(), error));
        // Only the message's text is matched, wherever it appears in the error.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused file leaves no script. In the first case, the valid slot step before the bad
        // keyPress is not kept either.
        EXPECT_TRUE(device->Script().empty());
    }
}

TEST(SimMouseReceiverTest, TheMouseBehindItsReceiverAnswersAndSendsEvents) {
    std::vector<std::shared_ptr<SimDevice>> devices;
    std::string error;
    ASSERT_TRUE(BuildSimulatedDevices("mouse-receiver", devices, error)) << error;
    // dynamic_pointer_cast yields null if the built device is not a SimReceiver, which the next
    // ASSERT catches.
    auto receiver = std::dynamic_pointer_cast<SimReceiver>(devices.at(0));
    ASSERT_TRUE(receiver);
    EXPECT_STREQ(receiver->Kind(), "mouse-receiver");
    EXPECT_EQ(receiver->Attributes().vendorId, kMouseVendorId);
    EXPECT_EQ(receiver->Attributes().productId, kMouseReceiverProductId);
    EXPECT_EQ(receiver->Script().size(), 2u);  // the default link script

    SimHidBackend backend;
    backend.SetInstantTimeouts(true);
    ASSERT_NE(backend.Plug(receiver), kNoSimDevice);
    ManualClock clock;
    DeviceTransport transport(backend, clock);
    // The path comes straight from CollectionPath rather than from enumeration, and the transport
    // parameters differ from the cable's {false, 56}.
    ASSERT_TRUE(transport.Open(backend.CollectionPath(kMouseCommandInterface, kMouseCommandCollection),
                               TransportParams{true, 24}));
    std::vector<uint8_t> info(kInfoBlockSize);
    ASSERT_EQ(transport.ReadInfoBlock(info.data()), result::kSuccess);
    // The DPI step reaches the host through the receiver in the information block's byte 11, as it
    // does over the cable.
    EXPECT_EQ(info[11], kSimMouseDpiStep);

    HidChannel channel(backend);
    ASSERT_TRUE(channel.Open(backend.CollectionPath(kMouseCommandInterface, kMouseEventCollection), false));
    std::atomic<bool> open{true};
    EventLog log;
    EventListener listener(channel, open, "listener ended");
    ASSERT_TRUE(listener.Start([&log](uint16_t code) { log.Add(code); }));
    // A reference dynamic_cast throws std::bad_cast if the receiver's device is not a SimMouse.
    auto& mouse = dynamic_cast<SimMouse&>(receiver->Wireless().Device());
    EXPECT_TRUE(mouse.SelectDpiStage(4));
    // Selecting the stage on the mouse behind the receiver should produce exactly one event code
    // on the host side.
    EXPECT_EQ(log.WaitFor(1), (std::vector<uint16_t>{0x1140}));
    listener.Stop();
}

// ---- Catalogue rows ---------------------------------------------------------

class SimMouseCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the run's random seed. Any leftover folder with that name is
        // removed before the folder is created empty.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ivra_sim_mouse_catalogue_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    // The folder and everything written into it are removed after each test.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The slot row serving the mouse's `productId` collection, or -1.
    static int Served(const DeviceCatalogue& c, uint16_t productId, uint16_t collection, uint16_t usagePage) {
        // The usage goes with the page: 0x0092 for the command page 0xFF1C, and 0x0001 otherwise.
        // These are the pairs the user file below also uses.
        return c.FindSlotRowByUsage(kMouseVendorId, productId, collection, kMouseCommandInterface, usagePage,
                                    usagePage == 0xFF1C ? 0x0092 : 0x0001);
    }

    std::filesystem::path folder_;
};

TEST_F(SimMouseCatalogueTest, RowsAreAddedOnceAndTheReceiverTakesTheMousePage) {
    const DeviceCatalogue& shipped = DeviceCatalogue::Shipped();
    DeviceCatalogue catalogue = shipped;
    std::string error;
    // "MOUSE" repeats "mouse" in other case. The counts below show it adds nothing.
    ASSERT_TRUE(CatalogueForSimulatedDevices("mouse,mouse-receiver,MOUSE", shipped, catalogue, error)) << error;
    EXPECT_EQ(catalogue.Slots().size(), shipped.Slots().size() + 4);
    ASSERT_EQ(catalogue.Options().size(), shipped.Options().size() + 1);

    const int option = catalogue.FindOptionRow(kMouseVendorId, kMouseProductId, kind::kMouse, 0);
    ASSERT_GE(option, 0);
    EXPECT_EQ(catalogue.Options()[static_cast<size_t>(option)].kindName, "mouse");
    EXPECT_EQ(catalogue.Options()[static_cast<size_t>(option)].modelIndex, 1);
    // Pages are indexed by the same row number as options.
    const DevicePageRow& page = catalogue.Pages()[static_cast<size_t>(option)];
    EXPECT_EQ(page.ledCount, 6);
    EXPECT_EQ(page.keyCount, 7);
    EXPECT_EQ(page.batteryPowered, 1);
    EXPECT_EQ(page.pageXml, "XML\\DeviceXml\\mousedevice.xml");

    const int cable = Served(catalogue, kMouseProductId, kMouseCommandCollection, 0xFF1C);
    const int receiver = Served(catalogue, kMouseReceiverProductId, kMouseCommandCollection, 0xFF1C);
    ASSERT_GE(cable, 0);
    ASSERT_GE(receiver, 0);
    // The option's slot is the cable's command row, not the receiver's.
    EXPECT_EQ(catalogue.FindSlotForOption(option), cable);
    EXPECT_EQ(catalogue.Slots()[static_cast<size_t>(receiver)].kind, kind::kMouseReceiver);
    // The receiver's slot leads back to the mouse's option row, so both share one page.
    EXPECT_EQ(catalogue.OptionRowForSlot(receiver), option);
    EXPECT_EQ(
        catalogue.Slots()[static_cast<size_t>(Served(catalogue, kMouseProductId, kMouseEventCollection, 0x000C))].role,
        kRoleEvent);
}

// A user's catalogue file that lists the simulated mouse itself serves it:
// the simulator adds none of the rows the file has, and its receiver rows
// pair with the file's rows by their names.
TEST_F(SimMouseCatalogueTest, AUsersCatalogueFileAloneServesTheMouse) {
    const char* userRows = R"({"slots": [
      {"name": "my-mouse", "vendorId": "0x3151", "productId": "0x4011", "interface": 1, "collection": 2,
       "kind": "mouse", "role": "command", "usagePage": "0xFF1C", "usage": "0x0092"},
      {"name": "my-mouse-events", "vendorId": "0x3151", "productId": "0x4011", "interface": 1, "collection": 1,
       "kind": "mouse", "role": "event", "usagePage": "0x000C", "usage": "0x0001"}
    ], "options": [
      {"kindName": "mouse", "kind": "mouse", "vendorId": "0x3151", "productId": "0x4011", "variant": 0,
       "modelIndex": 1, "optionXml": "option.xml", "tabGroup": "tab_header_device",
       "powerSwitch": "device_power_switch",
       "page": {"ledCount": 6, "keyCount": 7, "batteryPowered": 1, "indicatorLed": -1,
                "pageXml": "XML\\DeviceXml\\mousedevice.xml", "lightControl": "norvo_light"}}
    ]})";
    // The temporary stream is flushed and closed at the end of this statement, before the
    // catalogue is loaded.
    std::ofstream(folder_ / kCatalogueFileName) << userRows;
    const CatalogueLoad load = LoadDeviceCatalogue(IVRA_SOURCE_DIR, folder_);
    // The streamed message is only evaluated when the check fails, and then errors has at least
    // one entry.
    ASSERT_TRUE(load.errors.empty()) << load.errors.front();
    const DeviceCatalogue& user = load.catalogue;

    DeviceCatalogue catalogue = user;
    std::string error;
    ASSERT_TRUE(CatalogueForSimulatedDevices("mouse,mouse-receiver", user, catalogue, error)) << error;
    // Only the receiver's two rows are new; the mouse keeps one page.
    ASSERT_EQ(catalogue.Slots().size(), user.Slots().size() + 2);
    EXPECT_EQ(catalogue.Options().size(), user.Options().size());
    const int option = catalogue.FindOptionRow(kMouseVendorId, kMouseProductId, kind::kMouse, 0);
    // "option.xml" comes from the user file, which shows the file's option row was kept rather
    // than replaced.
    EXPECT_EQ(catalogue.Options()[static_cast<size_t>(option)].optionXml, "option.xml");
    const int cable = Served(catalogue, kMouseProductId, kMouseCommandCollection, 0xFF1C);
    EXPECT_EQ(catalogue.Slots()[static_cast<size_t>(cable)].name, "my-mouse");
    const int receiver = Served(catalogue, kMouseReceiverProductId, kMouseCommandCollection, 0xFF1C);
    ASSERT_GE(receiver, 0);
    // The receiver's command row is paired with the user's "my-mouse" row, found above as the
    // cable.
    EXPECT_EQ(catalogue.Slots()[static_cast<size_t>(receiver)].partnerIndex, cable);
    EXPECT_EQ(catalogue.OptionRowForSlot(receiver), option);
}

}  // namespace
}  // namespace ivra::sim
