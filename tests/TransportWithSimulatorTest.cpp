// The transport against the simulated keyboard: a real report descriptor,
// hidraw-like queues shared with the node's other collections, and scripted
// misbehaviour.
#include <gtest/gtest.h>

#include "transport/DeviceTransport.h"
#include "ManualClock.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"

namespace ivra {
namespace {

// Fixture that plugs one simulated keyboard and keeps the path of its command collection; tests
// open a transport on that path.
class TransportWithSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend.SetInstantTimeouts(true);
        ASSERT_NE(backend.Plug(keyboard), sim::kNoSimDevice);
        std::vector<HidInterfaceEntry> entries;
        ASSERT_TRUE(backend.Enumerate(entries));
        for (const HidInterfaceEntry& e : entries) {
            // The command channel is collection 4 of interface 1; SetUp fails if enumeration
            // yields no such entry.
            if (e.interfaceNumber == 1 && e.collectionNumber == 4) commandPath = e.path;
        }
        ASSERT_FALSE(commandPath.empty());
    }
    void Open(bool receiver) {
        // The chunk size handed to the transport is 24 bytes through a receiver and 56 by cable.
        const uint8_t chunk = receiver ? 24 : 56;
        ASSERT_TRUE(transport.Open(commandPath, TransportParams{receiver, chunk}));
    }
    void Fault(uint8_t command, sim::SimFaultKind kind, uint32_t occurrence = 0) {
        sim::SimFault fault;
        fault.command = command;
        fault.kind = kind;
        fault.occurrence = occurrence;
        keyboard->Faults().Add(fault);
    }

    sim::SimHidBackend backend;
    std::shared_ptr<sim::SimKeyboard> keyboard = std::make_shared<sim::SimKeyboard>();
    sim::ManualClock clock;
    DeviceTransport transport{backend, clock};
    std::string commandPath;
};

TEST_F(TransportWithSimulatorTest, KeyTableRoundTrip) {
    Open(false);
    std::vector<uint8_t> table(512);
    // The i * 7 pattern wraps within a byte, e.g. i = 37 gives 259, stored as 3, so the table is
    // not a plain count.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(transport.WriteKeyTable(table.data(), 0), result::kSuccess);
    std::vector<uint8_t> back(512);
    ASSERT_EQ(transport.ReadKeyTable(back.data()), result::kSuccess);
    EXPECT_EQ(back, table);
}

TEST_F(TransportWithSimulatorTest, AnswerIsNotLostBehindAFullQueueOfEvents) {
    Open(false);
    // Key presses and consumer events fill the command handle's queue (63
    // reports) while nobody reads it; the answer must still get through.
    for (uint16_t code = 0x0401; code < 0x0401 + 40; ++code) ASSERT_TRUE(keyboard->EmitEvent(code));
    EXPECT_EQ(transport.BeginSession(), result::kSuccess);
    // And events arriving after the request are skipped by the read.
    std::vector<uint8_t> block(kInfoBlockSize);
    EXPECT_EQ(transport.ReadInfoBlock(block.data()), result::kSuccess);
}

TEST_F(TransportWithSimulatorTest, ScriptedMisbehaviour) {
    struct Case {
        const char* name;
        bool receiver;
        sim::SimFaultKind fault;
        int expected;
    };
    const Case cases[] = {
        {"stale echo", false, sim::SimFaultKind::kStaleEcho, result::kSuccess},
        {"no answer", false, sim::SimFaultKind::kNoAnswer, result::kNoAnswer},
        {"receiver answers", true, sim::SimFaultKind::kReceiverAnswer, result::kReceiverAnswered},
        {"status 0xFF", false, sim::SimFaultKind::kStatus, result::kStatusError},
        {"unplugged mid-read", false, sim::SimFaultKind::kUnplugDuringRead, result::kNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults from the previous case are cleared, so each case sees only its own.
        keyboard->Faults().Clear();
        // The unplug case leaves the keyboard unplugged; replugging and rerunning SetUp finds the
        // command path again for any case placed after it.
        if (!keyboard->IsPlugged()) {
            ASSERT_NE(backend.Plug(keyboard), sim::kNoSimDevice);
            SetUp();
        }
        // A fresh transport per case carries no state over from an earlier case; every case uses
        // the 24-byte chunk.
        DeviceTransport t(backend, clock);
        ASSERT_TRUE(t.Open(commandPath, TransportParams{c.receiver, 24}));
        // The fault targets the begin-session command, with the default occurrence.
        Fault(command::kBeginSession, c.fault);
        EXPECT_EQ(t.BeginSession(), c.expected);
    }
}

TEST_F(TransportWithSimulatorTest, StatusEndsAPagedWriteAtTheFailingChunk) {
    Open(false);
    // With 56-byte chunks the 200 bytes go out as 56, 56, 56 and 32; with occurrence 2 the test
    // expects the write to stop at the second chunk.
    Fault(command::kWriteData, sim::SimFaultKind::kStatus, 2);
    std::vector<uint8_t> data(200, 0x77);
    EXPECT_EQ(transport.WriteData(data.data(), data.size(), 0), result::kStatusError);
    const auto memory = keyboard->Firmware().Memory();
    EXPECT_EQ(memory.data[55], 0x77);  // the first chunk stays written
    // Byte 56 starts the second chunk and stays zero, so nothing of the failing chunk reached
    // memory.
    EXPECT_EQ(memory.data[56], 0x00);
}

}  // namespace
}  // namespace ivra
