// The simulated keyboard's firmware as the program sees it: command frames
// written to the command collection and answers read back, with faults.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport/CommandFrame.h"
#include "SimHidBackend.h"
#include "SimKeyboard.h"
#include "SimKeyboardLayout.h"
#include "SimReportDescriptors.h"

namespace ivra::sim {
namespace {

// Each test opens collection 4 of interface 1 as a raw report node on a freshly plugged default
// keyboard. It talks to the firmware frame by frame, without the program's transport.
class SimKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.SetInstantTimeouts(true);
        keyboard_ = std::make_shared<SimKeyboard>();
        ASSERT_NE(backend_.Plug(keyboard_), kNoSimDevice);
        node_ = OpenCollection(4);
        ASSERT_TRUE(node_);
    }

    // Returns nullptr when interface 1 has no such collection; the open error is discarded.
    std::unique_ptr<IHidNode> OpenCollection(uint16_t collection) {
        std::vector<HidInterfaceEntry> entries;
        EXPECT_TRUE(backend_.Enumerate(entries));
        for (const HidInterfaceEntry& e : entries) {
            if (e.interfaceNumber == 1 && e.collectionNumber == collection) {
                HidOpenError error = HidOpenError::kOther;
                return backend_.Open(e.path, true, true, error);
            }
        }
        return nullptr;
    }

    static Frame Request(uint8_t commandCode, uint8_t length, uint16_t offset,
                         const std::vector<uint8_t>& payload = {}) {
        // MakeFrame already yields a valid checksum (the BadChecksum case breaks it by flipping a
        // bit), so the frame must be resealed after the payload is copied in, or the firmware
        // would refuse it.
        Frame frame = MakeFrame(commandCode, length, offset);
        std::copy(payload.begin(), payload.end(), frame.begin() + kFramePayloadOffset);
        SealFrame(frame.data());
        return frame;
    }

    // An ASSERT in this void helper stops only Send; the test goes on, and the following read
    // reports the missing answer.
    void Send(const Frame& frame) { ASSERT_EQ(node_->WriteReport(frame.data(), frame.size(), 1000), HidIoResult::kOk); }

    // The next queued report; nullopt when none (instant timing: no wait).
    std::optional<Frame> Next(HidIoResult* result = nullptr) {
        Frame answer{};
        size_t got = 0;
        const HidIoResult r = node_->ReadReport(answer.data(), answer.size(), got, 1000);
        if (result) *result = r;
        if (r != HidIoResult::kOk) return std::nullopt;
        // Any report that is read must be a full kFrameSize frame with a valid checksum; result
        // receives the read's status, such as kTimeout when nothing was queued.
        EXPECT_EQ(got, kFrameSize);
        EXPECT_TRUE(FrameChecksumValid(answer.data()));
        return answer;
    }

    Frame Exchange(const Frame& request) {
        Send(request);
        std::optional<Frame> answer = Next();
        EXPECT_TRUE(answer.has_value()) << "no answer to command " << int(request[3]);
        // A missing answer yields an all-zero frame, so the callers' status checks fail instead of
        // the test ending on an empty optional.
        return answer.value_or(Frame{});
    }

    // Writes `bytes` at `base` in pages of 56 with `writeCommand`, reads them
    // back with `readCommand`, and returns what was read.
    std::vector<uint8_t> RoundTrip(uint8_t writeCommand, uint8_t readCommand, uint16_t base,
                                   const std::vector<uint8_t>& bytes) {
        // 300 bytes give five pages of 56 and one of 20. All writes finish before any read starts,
        // so a later page overwriting an earlier one would show in the result.
        for (size_t done = 0; done < bytes.size(); done += kFrameMaxPayload) {
            const size_t n = std::min(kFrameMaxPayload, bytes.size() - done);
            const std::vector<uint8_t> page(bytes.begin() + static_cast<long>(done),
                                            bytes.begin() + static_cast<long>(done + n));
            const Frame answer =
                Exchange(Request(writeCommand, static_cast<uint8_t>(n), static_cast<uint16_t>(base + done), page));
            EXPECT_EQ(answer[7], 0x00) << "write at " << base + done;
        }
        std::vector<uint8_t> read;
        for (size_t done = 0; done < bytes.size(); done += kFrameMaxPayload) {
            const size_t n = std::min(kFrameMaxPayload, bytes.size() - done);
            const Frame answer =
                Exchange(Request(readCommand, static_cast<uint8_t>(n), static_cast<uint16_t>(base + done)));
            // Each read answer echoes the command, the length and the offset, and byte 7 carries
            // status 0 on success.
            EXPECT_EQ(answer[3], readCommand);
            EXPECT_EQ(answer[4], n);
            EXPECT_EQ(FrameOffset(answer.data()), base + done);
            EXPECT_EQ(answer[7], 0x00) << "read at " << base + done;
            read.insert(read.end(), answer.begin() + kFramePayloadOffset,
                        answer.begin() + static_cast<long>(kFramePayloadOffset + n));
        }
        return read;
    }

    static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
        return bytes;
    }

    SimHidBackend backend_;
    std::shared_ptr<SimKeyboard> keyboard_;
    std::unique_ptr<IHidNode> node_;
};

TEST_F(SimKeyboardTest, DataMemoryRoundTripInPages) {
    const std::vector<uint8_t> bytes = Pattern(300, 3);
    // The 300 bytes start at 3796 and end exactly at 4096, the end of data memory, with the last
    // page of 20 at 4076; byte 3795, just before them, stays 0.
    EXPECT_EQ(RoundTrip(command::kWriteData, command::kReadData, 4096 - 300, bytes), bytes);
    const SimFirmwareMemory memory = keyboard_->Firmware().Memory();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), memory.data.end() - 300));
    EXPECT_EQ(memory.data[4096 - 301], 0);
}

TEST_F(SimKeyboardTest, KeyTableRoundTripLeavesTheLedMapAlone) {
    const std::vector<uint8_t> bytes = Pattern(SimFirmwareMemory::kKeyTableMinimumSize, 11);
    EXPECT_EQ(RoundTrip(command::kWriteKeyTable, command::kReadKeyTable, 0, bytes), bytes);

    // 0x1B reads the LED map, an area of its own with one byte per key.
    const std::vector<uint8_t> leds = SimKeyboardLedMap();
    // 52 bytes from offset 56 reach the map's last entry, and they are compared with the rest of
    // SimKeyboardLedMap.
    const Frame map = Exchange(Request(command::kReadLedMap, 52, 56));
    EXPECT_EQ(map[7], 0x00);
    EXPECT_TRUE(std::equal(leds.begin() + 56, leds.end(), map.begin() + kFramePayloadOffset));
    // Past the last key, and past block 0 for writes.
    EXPECT_EQ(Exchange(Request(command::kReadLedMap, 9, 100))[7], kStatusError);
    EXPECT_EQ(Exchange(Request(command::kWriteKeyTable, 8, 512, Pattern(8, 1)))[7], kStatusError);
}

// Frames the firmware refuses with status 0xFF, echoing the command.
struct RefusedCase {
    // The name becomes the test's suffix through the lambda given to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    Frame frame;
};

Frame CorruptChecksum() {
    Frame f = MakeFrame(command::kReadData, 8, 0);
    // Flipping one bit of byte 1 after MakeFrame has sealed the frame leaves a checksum that no
    // longer matches.
    f[1] ^= 0x01;
    return f;
}

class SimRefusedFrameTest : public SimKeyboardTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SimRefusedFrameTest, AnswersStatusError) {
    // Memory is captured before and after, so a refused frame that still wrote data or light
    // blocks fails the test.
    const SimFirmwareMemory before = keyboard_->Firmware().Memory();
    const Frame answer = Exchange(GetParam().frame);
    EXPECT_EQ(answer[3], GetParam().frame[3]);
    EXPECT_EQ(answer[7], kStatusError);
    const SimFirmwareMemory after = keyboard_->Firmware().Memory();
    EXPECT_EQ(before.data, after.data);
    EXPECT_EQ(before.lightBlocks, after.lightBlocks);
}

// Each case steps just past a limit: 4092 + 8 = 4100 exceeds the 4096 data bytes, length 57 is one
// more than a frame's payload, 8 × 512 addresses the block after the last light block, 2044 + 8
// runs past macro memory, and offset 324 = 3 × 108 lies past the last LED's three bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, SimRefusedFrameTest,
    ::testing::Values(RefusedCase{"BadChecksum", CorruptChecksum()},
                      RefusedCase{"UnknownCommand", MakeFrame(0x40, 0, 0)},
                      RefusedCase{"ReadPastDataEnd", MakeFrame(command::kReadData, 8, 4092)},
                      RefusedCase{"WritePastDataEnd", MakeFrame(command::kWriteData, 8, 4092)},
                      RefusedCase{"LengthOverPayload", MakeFrame(command::kReadData, 57, 0)},
                      RefusedCase{"InfoBlockPastEnd", MakeFrame(command::kReadInfoBlock, 8, 30)},
                      RefusedCase{"LightBlockPastLast", MakeFrame(command::kWriteLightBlock, 8, 8 * 512)},
                      RefusedCase{"MacroPastMemory", MakeFrame(command::kWriteMacroImage, 8, 2044)},
                      RefusedCase{"StreamPastLastLed", MakeFrame(command::kStreamLightFrame, 3, 3 * 108)}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

TEST_F(SimKeyboardTest, WritesLandInTheirOwnAreas) {
    // Each case gives, as a pointer into a memory snapshot, the place a write with that command
    // must land.
    struct Case {
        uint8_t commandCode;
        uint16_t offset;
        std::function<const uint8_t*(const SimFirmwareMemory&)> area;
    };
    const Case cases[] = {
        {command::kWriteLightBlock, 2 * 512 + 10,
         [](const SimFirmwareMemory& m) { return m.lightBlocks.data() + 2 * 512 + 10; }},
        {command::kWriteMacroImage, 100, [](const SimFirmwareMemory& m) { return m.macroMemory.data() + 100; }},
        {command::kWriteBuffer, 200, [](const SimFirmwareMemory& m) { return m.block23.data() + 200; }},
    };
    // seed++ gives each case its own pattern, so bytes from one case cannot satisfy another case's
    // check.
    uint8_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.commandCode));
        const std::vector<uint8_t> bytes = Pattern(20, seed++);
        const Frame answer = Exchange(Request(c.commandCode, 20, c.offset, bytes));
        EXPECT_EQ(answer[7], 0x00);
        const SimFirmwareMemory m = keyboard_->Firmware().Memory();
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), c.area(m)));
    }
    // 21 and 23 keep separate buffers.
    const SimFirmwareMemory m = keyboard_->Firmware().Memory();
    EXPECT_EQ(m.block23[100], 0);
    EXPECT_EQ(m.data[100], 0);
}

TEST_F(SimKeyboardTest, StreamKeepsTheLastFrame) {
    Exchange(Request(command::kStreamLightFrame, 3, 0, {1, 2, 3}));
    const Frame last = Request(command::kStreamLightFrame, 3, 0, {4, 5, 6});
    EXPECT_EQ(Exchange(last)[7], 0x00);
    const SimFirmwareMemory m = keyboard_->Firmware().Memory();
    EXPECT_TRUE(m.hasStreamFrame);
    // The kept frame is the whole sealed request of the last stream, not only its payload.
    EXPECT_EQ(m.lastStreamFrame, last);
}

TEST_F(SimKeyboardTest, AcknowledgesSessionAndControlCommands) {
    // Each of these four commands is answered with its own code echoed and status 0, without any
    // payload.
    for (uint8_t c :
         {command::kBeginSession, command::kEndSession, command::kHandLightsToDevice, command::kTakeLightControl}) {
        const Frame answer = Exchange(MakeFrame(c, 0, 0));
        EXPECT_EQ(answer[3], c);
        EXPECT_EQ(answer[7], 0x00);
    }
}

TEST_F(SimKeyboardTest, PowerRecordInfoBlockAndLink) {
    // ModifyMemory sets firmware memory directly. The power answer carries length 6 and the six
    // bytes at frame bytes 8..13; reading 2 bytes from 32 puts offset 33 at byte 9.
    keyboard_->Firmware().ModifyMemory([](SimFirmwareMemory& m) {
        m.power = {1, 2, 3, 4, 5, 6};
        m.infoBlock[33] = 0x5A;
    });
    const Frame power = Exchange(MakeFrame(command::kReadPowerStatus, 0, 0));
    EXPECT_EQ(power[4], 6);
    EXPECT_EQ((std::vector<uint8_t>(power.begin() + 8, power.begin() + 14)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Exchange(MakeFrame(command::kReadInfoBlock, 2, 32))[9], 0x5A);

    // The link query answers 0xFF in byte 8 while receiverLinked is set, as it is by default, and
    // 0x00 once it is cleared.
    EXPECT_EQ(Exchange(MakeFrame(command::kQueryReceiverLink, 0, 0))[8], 0xFF);
    keyboard_->Firmware().ModifyMemory([](SimFirmwareMemory& m) { m.receiverLinked = false; });
    EXPECT_EQ(Exchange(MakeFrame(command::kQueryReceiverLink, 0, 0))[8], 0x00);
}

TEST_F(SimKeyboardTest, LogsFramesAndAnswersEveryHandle) {
    // Answers reach every open handle, so collection 3 also receives a copy of the answer to the
    // read sent on collection 4.
    auto other = OpenCollection(3);  // same node, another collection
    ASSERT_TRUE(other);
    const Frame request = MakeFrame(command::kReadData, 4, 0);
    Exchange(request);
    Frame copy{};
    size_t got = 0;
    EXPECT_EQ(other->ReadReport(copy.data(), copy.size(), got, 0), HidIoResult::kOk);
    EXPECT_EQ(copy[3], command::kReadData);

    // The log holds the request exactly as sent, and the counters show one frame in and one answer
    // out.
    const std::vector<Frame> log = keyboard_->Firmware().ReceivedFrames();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], request);
    const SimFirmwareCounters counters = keyboard_->Firmware().Counters();
    EXPECT_EQ(counters.framesReceived, 1u);
    EXPECT_EQ(counters.answersSent, 1u);
}

TEST_F(SimKeyboardTest, EventIsFollowedByRelease) {
    // The 16-bit code goes out low byte first after the report id, 0x0A12 as 0x12 0x0A, and a
    // release report of zeros follows.
    ASSERT_TRUE(keyboard_->EmitEvent(0x0A12));
    std::array<uint8_t, 16> report{};
    size_t got = 0;
    ASSERT_EQ(node_->ReadReport(report.data(), report.size(), got, 0), HidIoResult::kOk);
    EXPECT_EQ((std::vector<uint8_t>(report.begin(), report.begin() + static_cast<long>(got))),
              (std::vector<uint8_t>{kConsumerEventReportId, 0x12, 0x0A}));
    ASSERT_EQ(node_->ReadReport(report.data(), report.size(), got, 0), HidIoResult::kOk);
    EXPECT_EQ((std::vector<uint8_t>(report.begin(), report.begin() + static_cast<long>(got))),
              (std::vector<uint8_t>{kConsumerEventReportId, 0, 0}));
}

// ---- Faults -------------------------------------------------------------

TEST_F(SimKeyboardTest, NoAnswerOnlyOnTheChosenOccurrence) {
    // Occurrence 2 means the second matching frame: the first read is answered, the second gets
    // nothing and times out, and the third is answered again.
    keyboard_->Faults().Add({command::kReadKeyTable, 2, SimFaultKind::NoAnswer, 0});
    const Frame request = MakeFrame(command::kReadKeyTable, 8, 0);
    EXPECT_EQ(Exchange(request)[7], 0x00);
    Send(request);
    HidIoResult result = HidIoResult::kOk;
    EXPECT_FALSE(Next(&result));
    EXPECT_EQ(result, HidIoResult::kTimeout);
    EXPECT_EQ(Exchange(request)[7], 0x00);
}

TEST_F(SimKeyboardTest, LostWriteIsNotApplied) {
    // Occurrence 0 matches every kWriteData frame. A frame left unanswered is also not applied, so
    // data[0] stays 0.
    keyboard_->Faults().Add({command::kWriteData, 0, SimFaultKind::NoAnswer, 0});
    Send(Request(command::kWriteData, 4, 0, {9, 9, 9, 9}));
    EXPECT_FALSE(Next());
    EXPECT_EQ(keyboard_->Firmware().Memory().data[0], 0);
}

TEST_F(SimKeyboardTest, StaleEchoComesBeforeTheRealAnswer) {
    // With occurrence 0 the fault fires in both rounds. Round 0 has no earlier answer and round 1
    // follows a BeginSession answer; each round yields exactly one stale frame, then the real
    // answer, then nothing.
    keyboard_->Faults().Add({command::kReadKeyTable, 0, SimFaultKind::StaleEcho, 0});
    for (int round = 0; round < 2; ++round) {  // with and without an earlier answer
        SCOPED_TRACE(round);
        if (round == 1) Exchange(MakeFrame(command::kBeginSession));
        Send(MakeFrame(command::kReadKeyTable, 8, 16));
        const std::optional<Frame> stale = Next();
        const std::optional<Frame> real = Next();
        ASSERT_TRUE(stale && real);
        EXPECT_NE((*stale)[3], command::kReadKeyTable);
        EXPECT_EQ((*real)[3], command::kReadKeyTable);
        EXPECT_EQ((*real)[7], 0x00);
        EXPECT_FALSE(Next());
    }
}

TEST_F(SimKeyboardTest, StatusFaultAnswersErrorWithoutActing) {
    for (uint8_t status : {kStatusError, kStatusBusyError}) {
        // Clearing first keeps the previous round's occurrence-0 fault from matching as well.
        keyboard_->Faults().Clear();
        keyboard_->Faults().Add({command::kWriteData, 0, SimFaultKind::Status, status});
        const Frame answer = Exchange(Request(command::kWriteData, 2, 0, {7, 7}));
        EXPECT_EQ(answer[3], command::kWriteData);
        // The answer echoes the command with the chosen status, and data[0] staying 0 shows that
        // the write was skipped.
        EXPECT_EQ(answer[7], status);
        EXPECT_EQ(keyboard_->Firmware().Memory().data[0], 0);
    }
}

TEST_F(SimKeyboardTest, ReceiverAnswersInsteadOfDevice) {
    // Occurrence 1 hits only the first read: the receiver's answer arrives instead of the
    // device's, no device answer follows, and the next read is answered normally.
    keyboard_->Faults().Add({command::kReadInfoBlock, 1, SimFaultKind::ReceiverAnswer, 0});
    const Frame answer = Exchange(MakeFrame(command::kReadInfoBlock, 8, 0));
    EXPECT_EQ(answer[3], kReceiverAnswer);
    EXPECT_FALSE(Next());
    EXPECT_EQ(Exchange(MakeFrame(command::kReadInfoBlock, 8, 0))[3], command::kReadInfoBlock);
}

TEST_F(SimKeyboardTest, UnplugDuringReadFailsThePendingRead) {
    keyboard_->Faults().Add({command::kWriteData, 1, SimFaultKind::UnplugDuringRead, 0});
    Send(Request(command::kWriteData, 1, 0, {1}));
    Frame answer{};
    size_t got = 0;
    // The write is met by an unplug: the pending read fails with kFailed, the keyboard reports
    // itself unplugged, and enumeration lists nothing.
    EXPECT_EQ(node_->ReadReport(answer.data(), answer.size(), got, 1000), HidIoResult::kFailed);
    EXPECT_FALSE(keyboard_->IsPlugged());
    std::vector<HidInterfaceEntry> entries;
    ASSERT_TRUE(backend_.Enumerate(entries));
    EXPECT_TRUE(entries.empty());

    // Plugged back in, the keyboard answers again (the fault was one-off).
    ASSERT_NE(backend_.Plug(keyboard_), kNoSimDevice);
    // node_ is reopened after plugging back in, since its path is found by enumerating the newly
    // plugged keyboard.
    node_ = OpenCollection(4);
    ASSERT_TRUE(node_);
    EXPECT_EQ(Exchange(Request(command::kWriteData, 1, 0, {1}))[7], 0x00);
}

}  // namespace
}  // namespace ivra::sim
