/*
 * Carries fixed-size command frames to a device over one of two HID channels: channelA for the
 * cable and channelB for a receiver, with receiverMode_ choosing which one Exchange uses.
 * Multi-frame commands go through Paged, which splits a buffer into chunks addressed by a 16-bit
 * offset in bytes 5 and 6, checks each answer's status byte and stops at the first failure; single
 * commands go through SingleFrame. ioLock_ guards each channel operation, while commandLock_ and
 * lightLock_ keep whole exchanges of one kind of traffic from interleaving. busy_ lets light
 * streaming skip chunks while an exchange is under way.
 */
#include "transport/DeviceTransport.h"

#include <algorithm>
#include <cstring>

#include "base/DebugLines.h"
#include "base/DebugOutput.h"

namespace ivra {
namespace {

void LogFrame(const char* title, const uint8_t* frame) {
    DebugLine(title);
    // Each frame is logged as two hex lines, one per half.
    DebugLine(FrameHexLine(frame, 0));
    DebugLine(FrameHexLine(frame, 1));
}

// Frame offsets are 16 bits wide; a transfer that would run past them would
// wrap onto the start of the device's memory.
constexpr uint32_t kOffsetLimit = 0x10000;

}  // namespace

const char* DescribeResult(int code) {
    switch (code) {
        case result::kSuccess: return "success";
        case result::kNoAnswer: return "no answer (not open, or the read failed or timed out)";
        case result::kWriteFailed: return "the request could not be written";
        case result::kReceiverAnswered: return "the receiver answered in place of the device";
        case result::kStatusError: return "the device reported status 0xFF";
        case result::kStatusBusy: return "the device reported status 0xFE";
        case result::kInvalidKeyTableBlock: return "invalid key table block";
        default: return "unknown result";
    }
}

int StatusResult(const uint8_t* response) {
    // The status is byte 7 of the answer; anything other than the two error codes counts as
    // success.
    if (response[7] == kStatusError) return result::kStatusError;
    if (response[7] == kStatusBusyError) return result::kStatusBusy;
    return result::kSuccess;
}

DeviceTransport::DeviceTransport(IHidBackend& backend, IClock& clock)
    : channelA(backend), channelB(backend), clock_(clock) {}

DeviceTransport::~DeviceTransport() {
    Close();
}

bool DeviceTransport::Open(const std::string& path, const TransportParams& params) {
    std::lock_guard<std::mutex> lock(ioLock_);
    // The params decide the channel; the other channel is left as it was.
    HidChannel& channel = params.receiverMode ? channelB : channelA;
    const bool opened = channel.Open(path, true);
    // The error is recorded whether or not the open succeeded.
    lastOpenError_ = channel.LastOpenError();
    if (opened) {
        receiverMode_ = params.receiverMode;
        chunkSize_ = params.chunkSize;
        open_ = true;
    }
    return opened;
}

bool DeviceTransport::SwitchTo(const std::string& path, TransportPath to, const TransportParams& params) {
    std::lock_guard<std::mutex> lock(ioLock_);
    // open_ drops first, so an exchange started meanwhile returns kNoAnswer instead of using a
    // channel that is being reopened.
    open_ = false;
    const bool toCable = to == TransportPath::kCable;
    HidChannel& channel = toCable ? channelA : channelB;
    // Only the target channel is closed and reopened; receiverMode_ follows the target, so later
    // exchanges use it.
    channel.Close();
    const bool opened = channel.Open(path, true);
    lastOpenError_ = channel.LastOpenError();
    if (opened) {
        receiverMode_ = !toCable;
        chunkSize_ = params.chunkSize;
        open_ = true;
    }
    return opened;
}

// Takes no lock itself; CloseWhenIdle wraps it in ioLock_ so that it waits for a channel operation
// in progress.
void DeviceTransport::Close() {
    open_ = false;
    channelA.Close();
    channelB.Close();
}

void DeviceTransport::CloseWhenIdle() {
    std::lock_guard<std::mutex> lock(ioLock_);
    Close();
}

bool DeviceTransport::ReopenChannel(TransportPath which, const std::string& path) {
    const bool receiver = which == TransportPath::kReceiver;
    std::atomic<bool>& openFlag = ChannelOpenFlag(which);
    HidChannel& channel = Channel(which);
    // The receiver channel has its own lock, so reopening it does not wait on cable traffic held
    // under ioLock_.
    std::lock_guard<std::mutex> lock(receiver ? channelBLock_ : ioLock_);
    openFlag = false;
    channel.Close();  // wakes a pending read
    const bool opened = channel.Open(path, true);
    openFlag = opened;
    return opened;
}

void DeviceTransport::CloseChannel(TransportPath which) {
    const bool receiver = which == TransportPath::kReceiver;
    std::lock_guard<std::mutex> lock(receiver ? channelBLock_ : ioLock_);
    ChannelOpenFlag(which) = false;
    Channel(which).Close();
}

bool DeviceTransport::ChannelOpen(TransportPath which) const {
    // The cable path reports open_, the same flag Exchange checks, so reopening the cable channel
    // also gates exchanges.
    return which == TransportPath::kReceiver ? receiverChannelOpen_.load() : open_.load();
}

HidChannel& DeviceTransport::Channel(TransportPath which) {
    return which == TransportPath::kReceiver ? channelB : channelA;
}

std::atomic<bool>& DeviceTransport::ChannelOpenFlag(TransportPath which) {
    return which == TransportPath::kReceiver ? receiverChannelOpen_ : open_;
}

size_t DeviceTransport::EffectiveChunk() const {
    const size_t chunk = chunkSize_.load();
    // A chunk of 0 becomes 1, and one above kFrameMaxPayload is capped to it, so Paged always
    // advances and stays within the payload.
    return std::clamp<size_t>(chunk, 1, kFrameMaxPayload);
}

int DeviceTransport::Exchange(const uint8_t* request, uint8_t* response, size_t& bytesRead) {
    // busy_ stays true for the whole exchange, and each return path clears it.
    busy_ = true;
    bytesRead = 0;
    if (!open_) {
        busy_ = false;
        return result::kNoAnswer;
    }
    Frame sent;
    // The request is copied so the answer's command byte can be compared with what was sent.
    std::memcpy(sent.data(), request, kFrameSize);
    LogFrame(debug::kFrameSent, sent.data());

    const bool receiver = receiverMode_.load();
    HidChannel& channel = receiver ? channelB : channelA;
    // Receiver and cable exchanges each use their own timeout, for the write and for each read.
    const int timeoutMs = receiver ? kReceiverTimeoutMs : kCableTimeoutMs;

    bool written = false;
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        // The handle also queues the reports of the node's other collections
        // (keys, consumer events); make room so the answer is not dropped.
        channel.DiscardQueuedInput();
        size_t bytesWritten = 0;
        written = channel.Write(sent.data(), bytesWritten, timeoutMs);
    }
    if (!written) {
        busy_ = false;
        return result::kWriteFailed;
    }

    // ioLock_ is released between the write and the read, so another channel operation may run in
    // between.
    int code = result::kNoAnswer;
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        std::memset(response, 0, kFrameSize);
        // The answer's byte 3 must echo the command byte sent; in receiver mode, an answer from
        // the receiver itself is reported as kReceiverAnswered.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool ok = channel.Read(response, kFrameSize, bytesRead, timeoutMs);
            code = ok ? result::kSuccess : result::kNoAnswer;
            if (response[3] == sent[3]) break;
            if (receiver && response[3] == kReceiverAnswer) {
                code = result::kReceiverAnswered;
                break;
            }
            // A stale answer to an earlier request: read once more. After the
            // second read its result stands; callers judge the status byte.
        }
    }
    LogFrame(debug::kFrameAnswered, response);
    busy_ = false;
    return code;
}

// Always uses the cable channel and checks neither open_ nor busy_; StreamLightFrame calls it only
// when receiverMode_ is off.
int DeviceTransport::ExchangeRaw(const uint8_t* request, uint8_t* response, size_t& bytesRead) {
    bytesRead = 0;
    std::lock_guard<std::mutex> lock(ioLock_);
    channelA.DiscardQueuedInput();
    size_t bytesWritten = 0;
    if (!channelA.Write(request, bytesWritten, kCableTimeoutMs)) return result::kWriteFailed;
    std::memset(response, 0, kFrameSize);
    return channelA.Read(response, kFrameSize, bytesRead, kCableTimeoutMs) ? result::kSuccess : result::kNoAnswer;
}

int DeviceTransport::LockedExchange(LockUse lock, const uint8_t* request, uint8_t* response) {
    size_t bytesRead = 0;
    // kCommand and kLight serialise whole exchanges of their kind; kNone runs under ioLock_ alone.
    switch (lock) {
        case LockUse::kCommand: {
            std::lock_guard<std::mutex> guard(commandLock_);
            return Exchange(request, response, bytesRead);
        }
        case LockUse::kLight: {
            std::lock_guard<std::mutex> guard(lightLock_);
            return Exchange(request, response, bytesRead);
        }
        case LockUse::kNone: break;
    }
    return Exchange(request, response, bytesRead);
}

// The answer is copied out only when both the exchange and the status byte succeed; otherwise
// responseOut is left untouched.
int DeviceTransport::SingleFrame(uint8_t commandCode, uint8_t length, uint8_t* responseOut) {
    const Frame request = MakeFrame(commandCode, length, 0);
    Frame response{};
    const int code = LockedExchange(LockUse::kCommand, request.data(), response.data());
    if (code != result::kSuccess) return code;
    const int status = StatusResult(response.data());
    if (status == result::kSuccess && responseOut != nullptr) {
        std::memcpy(responseOut, response.data(), kFrameSize);
    }
    return status;
}

int DeviceTransport::Paged(uint8_t commandCode, const uint8_t* writeData, uint8_t* readData, size_t total,
                           uint32_t baseOffset, LockUse lock, size_t chunk) {
    if (total == 0) return result::kSuccess;
    // Rejects a range that crosses 0x10000: a base of 0xFF00 leaves 0x100 bytes of room, so a
    // total of 0x200 sends nothing.
    if (baseOffset >= kOffsetLimit || total > kOffsetLimit - baseOffset) {
        return result::kWriteFailed;  // never sent: it would land at the wrong address
    }
    Frame request{};
    request[0] = kCommandReportId;
    request[3] = commandCode;
    request[7] = 0;
    Frame response{};
    // With chunk 32 and total 100, the frames carry 32, 32, 32 and 4 bytes at offsets 0, 32, 64
    // and 96; a frame offset of 0x1234 goes out as 0x34 in byte 5 and 0x12 in byte 6.
    for (size_t offset = 0; offset < total; offset += chunk) {
        const size_t length = std::min(chunk, total - offset);
        const uint32_t frameOffset = baseOffset + static_cast<uint32_t>(offset);
        request[4] = static_cast<uint8_t>(length);
        request[5] = static_cast<uint8_t>(frameOffset & 0xFF);
        request[6] = static_cast<uint8_t>((frameOffset >> 8) & 0xFF);
        if (writeData != nullptr) {
            // The payload is zeroed first, so a short last chunk carries no bytes left over from
            // the previous frame.
            std::memset(request.data() + kFramePayloadOffset, 0, kFrameMaxPayload);
            std::memcpy(request.data() + kFramePayloadOffset, writeData + offset, length);
        }
        // Sealed on every chunk, after the length, offset and payload for that chunk are in place.
        SealFrame(request.data());
        const int code = LockedExchange(lock, request.data(), response.data());
        if (code != result::kSuccess) return code;
        const int status = StatusResult(response.data());
        if (status != result::kSuccess) return status;
        // Read data lands at the offset it was asked for, so a completed read fills readData from
        // 0 to total.
        if (readData != nullptr) {
            std::memcpy(readData + offset, response.data() + kFramePayloadOffset, length);
        }
    }
    return result::kSuccess;
}

int DeviceTransport::BeginSession() {
    return SingleFrame(command::kBeginSession, 0, nullptr);
}

int DeviceTransport::EndSession() {
    // A 10 ms pause comes before the end-of-session frame.
    clock_.SleepMs(10);
    return SingleFrame(command::kEndSession, 0, nullptr);
}

int DeviceTransport::ReadInfoBlock(uint8_t* out) {
    uint8_t block[kInfoBlockSize];
    // Reads into a local block, so out changes only when the whole block has arrived.
    const int code =
        Paged(command::kReadInfoBlock, nullptr, block, kInfoBlockSize, 0, LockUse::kCommand, EffectiveChunk());
    if (code == result::kSuccess) std::memcpy(out, block, kInfoBlockSize);
    return code;
}

int DeviceTransport::ReadData(uint8_t* out, size_t length, uint32_t baseOffset) {
    return Paged(command::kReadData, nullptr, out, length, baseOffset, LockUse::kCommand, EffectiveChunk());
}

int DeviceTransport::WriteData(const uint8_t* data, size_t length, uint32_t baseOffset) {
    return Paged(command::kWriteData, data, nullptr, length, baseOffset, LockUse::kCommand, EffectiveChunk());
}

int DeviceTransport::ReadKeyTable(uint8_t* out) {
    // The length is whatever keyTableLength_ holds at the time of the call.
    return Paged(command::kReadKeyTable, nullptr, out, keyTableLength_.load(), 0, LockUse::kCommand, EffectiveChunk());
}

int DeviceTransport::WriteKeyTable(const uint8_t* data, int block) {
    // Only block 0 is accepted.
    if (block != 0) return result::kInvalidKeyTableBlock;
    return Paged(command::kWriteKeyTable, data, nullptr, keyTableLength_.load(), 0, LockUse::kCommand,
                 EffectiveChunk());
}

int DeviceTransport::WriteLightBlock(const uint8_t* data, size_t length, int block) {
    if (block < 0) return result::kWriteFailed;
    // Each light block starts 512 bytes after the one before it, so block 3 starts at offset 1536;
    // Paged's 16-bit range check bounds how high the block can go.
    return Paged(command::kWriteLightBlock, data, nullptr, length, static_cast<uint32_t>(block) * 512u, LockUse::kLight,
                 EffectiveChunk());
}

int DeviceTransport::StreamLightFrame(const uint8_t* data, size_t length) {
    const size_t chunk = EffectiveChunk();
    Frame request{};
    request[0] = kCommandReportId;
    request[3] = command::kStreamLightFrame;
    Frame response{};
    // Stops at kOffsetLimit, because the offset is written as only two bytes.
    for (size_t offset = 0; offset < length && offset < kOffsetLimit; offset += chunk) {
        // Light frames never wait behind configuration traffic, and are not
        // sent through the receiver at all.
        if (busy_) {
            // A skipped chunk is counted and logged, and the loop goes on with the next chunk, so
            // the device may receive only part of a frame.
            ++droppedLightChunks_;
            DebugLine(debug::kLightFrameDropped);
            continue;
        }
        // In receiver mode every chunk is skipped, and the call still returns success.
        if (receiverMode_) continue;
        const size_t n = std::min(chunk, length - offset);
        request[4] = static_cast<uint8_t>(n);
        request[5] = static_cast<uint8_t>(offset & 0xFF);
        request[6] = static_cast<uint8_t>((offset >> 8) & 0xFF);
        std::memset(request.data() + kFramePayloadOffset, 0, kFrameMaxPayload);
        std::memcpy(request.data() + kFramePayloadOffset, data + offset, n);
        SealFrame(request.data());
        int code;
        {
            std::lock_guard<std::mutex> lock(lightLock_);
            size_t bytesRead = 0;
            // Goes through ExchangeRaw on the cable channel, so Exchange's command-byte echo check
            // does not apply here.
            code = ExchangeRaw(request.data(), response.data(), bytesRead);
        }
        if (code != result::kSuccess) return code;
        const int status = StatusResult(response.data());
        if (status != result::kSuccess) return status;
    }
    return result::kSuccess;
}

int DeviceTransport::HandLightsToDevice() {
    clock_.SleepMs(10);
    return SingleFrame(command::kHandLightsToDevice, 0, nullptr);
}

int DeviceTransport::WriteMacroImage(const uint8_t* data, size_t length) {
    return Paged(command::kWriteMacroImage, data, nullptr, length, 0, LockUse::kCommand, EffectiveChunk());
}

int DeviceTransport::WriteBuffer(const uint8_t* data, size_t length) {
    // Uses the full payload per frame regardless of the configured chunk size, and takes no
    // exchange lock.
    return Paged(command::kWriteBuffer, data, nullptr, length, 0, LockUse::kNone, kFrameMaxPayload);
}

int DeviceTransport::ReadPowerStatus(uint8_t* out) {
    Frame response{};
    // The status size doubles as the frame's length byte.
    const int code = SingleFrame(command::kReadPowerStatus, static_cast<uint8_t>(kPowerStatusSize), response.data());
    if (code == result::kSuccess) {
        std::memcpy(out, response.data() + kFramePayloadOffset, kPowerStatusSize);
    }
    return code;
}

int DeviceTransport::ReadLedMap(uint8_t* out) {
    // Reads a third of the key table length; for example, 360 bytes of key table give 120.
    return Paged(command::kReadLedMap, nullptr, out, keyTableLength_.load() / 3, 0, LockUse::kCommand,
                 EffectiveChunk());
}

int DeviceTransport::TakeLightControl() {
    return SingleFrame(command::kTakeLightControl, 0, nullptr);
}

bool DeviceTransport::QueryReceiverLink() {
    // On the cable path the link is taken as up without asking the device.
    if (!receiverMode_) return true;
    Frame response{};
    // The link counts as up only when the command succeeds and the answer's first payload byte is
    // 0xFF.
    return SingleFrame(command::kQueryReceiverLink, 0, response.data()) == result::kSuccess &&
           response[kFramePayloadOffset] == 0xFF;
}

}  // namespace ivra
