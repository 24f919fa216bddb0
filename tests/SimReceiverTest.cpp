// The simulated receiver: it stands for any wireless device with command
// firmware, forwards frames and passes the device's reports on only while
// its link is up, plays a link script from the device file, and brings its
// own catalogue rows, in memory only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimReceiver.h"
#include "SimReportDescriptors.h"
#include "SimScriptRunner.h"
#include "SimulateOption.h"
#include "SimulatedKinds.h"
#include "discovery/DeviceCatalogue.h"
#include "services/KindRegistry.h"
#include "transport/CommandFrame.h"

namespace ivra::sim {
namespace {

std::string WriteTempFile(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    std::ofstream(path) << text;
    return path.string();
}

class SimReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        ASSERT_NE(backend_.Plug(receiver_), kNoSimDevice);
        std::vector<HidInterfaceEntry> entries;
        ASSERT_TRUE(backend_.Enumerate(entries));
        for (const HidInterfaceEntry& entry : entries) {
            if (entry.interfaceNumber == kKeyboardCommandInterface) path_ = entry.path;
        }
        HidOpenError error = HidOpenError::kNone;
        node_ = backend_.Open(path_, true, true, error);
        ASSERT_NE(node_, nullptr) << DescribeOpenError(error);
    }

    // The next report on the receiver's command interface, or an empty one.
    std::vector<uint8_t> NextReport() {
        std::vector<uint8_t> report(kFrameSize);
        size_t got = 0;
        if (node_->ReadReport(report.data(), report.size(), got, 100) != HidIoResult::kOk) return {};
        report.resize(got);
        return report;
    }

    bool Answered(uint8_t command) {
        Frame frame = MakeFrame(command);
        SealFrame(frame.data());
        EXPECT_EQ(node_->WriteReport(frame.data(), frame.size(), 100), HidIoResult::kOk);
        const std::vector<uint8_t> answer = NextReport();
        return answer.size() > 3 && answer[0] == kVendorCommandReportId && answer[3] == command;
    }

    SimHidBackend backend_;
    std::shared_ptr<SimKeyboard> keyboard_ = std::make_shared<SimKeyboard>();
    std::shared_ptr<SimReceiver> receiver_ = std::make_shared<SimReceiver>(keyboard_);
    std::string path_;
    std::unique_ptr<IHidNode> node_;
};

TEST_F(SimReceiverTest, ForwardsFramesAndPassesEventsOnOnlyWhileLinked) {
    EXPECT_STREQ(receiver_->Kind(), "keyboard-receiver");
    EXPECT_EQ(receiver_->Attributes().productId, kReceiverProductId);
    EXPECT_EQ(receiver_->Interfaces().size(), keyboard_->Interfaces().size());

    EXPECT_TRUE(Answered(command::kReadInfoBlock));
    EXPECT_EQ(receiver_->ForwardedFrames(), 1u);
    // The keyboard is not on the bus: its key press reaches the host
    // through the receiver.
    ASSERT_TRUE(keyboard_->PressKey(12));
    const std::vector<uint8_t> press = NextReport();
    ASSERT_EQ(press.size(), 3u);
    EXPECT_EQ(press[0], kConsumerEventReportId);
    EXPECT_EQ(press[1] | (press[2] << 8), kKeyPressEventBase + 12);
    EXPECT_EQ(NextReport().size(), 3u);  // the release

    receiver_->SetLinked(false);
    EXPECT_FALSE(Answered(command::kReadInfoBlock));
    EXPECT_FALSE(keyboard_->PressKey(12));
    EXPECT_TRUE(NextReport().empty());
    EXPECT_TRUE(Answered(command::kQueryReceiverLink));  // the receiver itself answers

    receiver_->SetLinked(true);
    EXPECT_TRUE(Answered(command::kReadInfoBlock));
    EXPECT_EQ(receiver_->ForwardedFrames(), 2u);
}

TEST_F(SimReceiverTest, AGoneReceiverPassesNothingOn) {
    node_.reset();
    backend_.Unplug(backend_.IdOf(*receiver_));
    receiver_.reset();
    EXPECT_FALSE(keyboard_->PressKey(1));
}

// The scripted link goes down and up at its times; the file's other keys
// set up the keyboard behind the receiver.
TEST(SimulatedReceiverTest, TheDeviceFileScriptsTheLinkAndSetsUpTheKeyboard) {
    const std::string file = WriteTempFile("sim_receiver.json", R"({
        "versionNumber": 513,
        "link": [{"afterMs": 20, "linked": true}, {"afterMs": 10, "linked": false}],
        "script": [{"atMs": 5, "do": "keyPress", "key": 3}]})");
    std::vector<std::shared_ptr<SimDevice>> devices;
    std::string error;
    ASSERT_TRUE(BuildSimulatedDevices("Keyboard-Receiver:" + file, devices, error)) << error;
    ASSERT_EQ(devices.size(), 1u);
    auto receiver = std::dynamic_pointer_cast<SimReceiver>(devices[0]);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->Wireless().Device().Attributes().versionNumber, 513);
    const std::vector<SimScriptStep> script = receiver->Script();
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0].action, SimScriptAction::KeyPress);
    EXPECT_EQ(script[1].atMs, 10u);
    EXPECT_EQ(script[1].action, SimScriptAction::LinkDown);
    EXPECT_EQ(script[2].action, SimScriptAction::LinkUp);

    SimHidBackend backend;
    ASSERT_NE(backend.Plug(receiver), kNoSimDevice);
    SimScriptRunner::Apply(backend, receiver, script[1]);
    EXPECT_FALSE(receiver->Linked());
    SimScriptRunner::Apply(backend, receiver, script[2]);
    EXPECT_TRUE(receiver->Linked());

    // The bare name plays the built-in script: lost, then regained.
    ASSERT_TRUE(BuildSimulatedDevices("keyboard-receiver", devices, error)) << error;
    const std::vector<SimScriptStep> builtIn = devices[0]->Script();
    ASSERT_EQ(builtIn.size(), 2u);
    EXPECT_EQ(builtIn[0].action, SimScriptAction::LinkDown);
    EXPECT_EQ(builtIn[1].action, SimScriptAction::LinkUp);

    const struct {
        const char* text;
        const char* option;
        const char* message;
    } refused[] = {
        {R"({"link": {"afterMs": 1}})", "keyboard-receiver", "key \"link\": must be an array"},
        {R"({"link": [{"afterMs": 1}]})", "keyboard-receiver", "key \"link[0].linked\": must be true or false"},
        {R"({"link": [{"afterMs": -1, "linked": true}]})", "keyboard-receiver", "key \"link[0].afterMs\""},
        {R"({"link": [{"at": 1, "linked": true}]})", "keyboard-receiver", "key \"link[0].at\": unknown key"},
        {R"({"link": [], "power": "01"})", "keyboard-receiver", "key \"power\""},
        {R"({"link": []})", "keyboard", "key \"link\": unknown key"},  // a keyboard has no link
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        const std::string bad = WriteTempFile("sim_receiver_bad.json", c.text);
        EXPECT_FALSE(BuildSimulatedDevices(std::string(c.option) + ":" + bad, devices, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(SimulatedReceiverTest, ItsSlotRowsAreAddedInMemoryPairedByName) {
    const DeviceCatalogue& shipped = DeviceCatalogue::Shipped();
    DeviceCatalogue catalogue = shipped;
    std::string error;
    ASSERT_TRUE(CatalogueForSimulatedDevices("keyboard,KEYBOARD-RECEIVER,keyboard-receiver", shipped, catalogue, error))
        << error;
    const size_t first = shipped.Slots().size();
    ASSERT_EQ(catalogue.Slots().size(), first + 2);  // once, however often named
    for (size_t row = first; row < first + 2; ++row) {
        const DeviceSlot& slot = catalogue.Slots()[row];
        SCOPED_TRACE(slot.name);
        EXPECT_EQ(slot.kind, kind::kKeyboardReceiver);
        EXPECT_EQ(slot.productId, kReceiverProductId);
        ASSERT_EQ(slot.hasPartner, 1);
        const DeviceSlot& cable = catalogue.Slots()[slot.partnerIndex];
        EXPECT_EQ(cable.productId, kKeyboardProductId);
        EXPECT_EQ(cable.role, slot.role);
        EXPECT_EQ(catalogue.OptionRowForSlot(static_cast<int>(row)),
                  catalogue.OptionRowForSlot(static_cast<int>(slot.partnerIndex)));
    }

    DeviceCatalogue plain = shipped;
    ASSERT_TRUE(CatalogueForSimulatedDevices("keyboard", shipped, plain, error)) << error;
    EXPECT_EQ(plain.Slots().size(), first);
    EXPECT_FALSE(CatalogueForSimulatedDevices("toaster", shipped, plain, error));
    EXPECT_NE(error.find("toaster"), std::string::npos);

    // Against a catalogue without the names to pair with, the rows are refused.
    const DeviceCatalogue unnamed({}, {}, {}, {});
    EXPECT_FALSE(CatalogueForSimulatedDevices("keyboard-receiver", unnamed, plain, error));
    EXPECT_NE(error.find("no slot row is named \"keyboard-commands\""), std::string::npos) << error;
}

// The simulator keys its rows by plain kind names: each must be a name or
// alias of the kind registry, or a receiver of one of its kinds, and every
// registry name must have a row.
TEST(SimulatedReceiverTest, SimulatorKindNamesAreTheRegistrysNames) {
    for (const SimulatedKind& row : AllSimulatedKinds()) {
        SCOPED_TRACE(std::string(row.kindName));
        std::string name(row.kindName);
        const std::string receiver = "-receiver";
        if (name.size() > receiver.size() && name.ends_with(receiver)) {
            name.resize(name.size() - receiver.size());
        }
        const KindTraits* traits = FindKindByName(name);
        ASSERT_NE(traits, nullptr);
        if (!row.alias.empty()) {
            EXPECT_EQ(FindKindByName(row.alias), traits);
        }
    }
    for (const KindTraits& traits : AllKinds()) {
        EXPECT_NE(FindSimulatedKind(traits.name), nullptr) << traits.name;
        if (!traits.alias.empty()) {
            EXPECT_NE(FindSimulatedKind(traits.alias), nullptr) << traits.alias;
        }
    }
}

}  // namespace
}  // namespace ivra::sim
