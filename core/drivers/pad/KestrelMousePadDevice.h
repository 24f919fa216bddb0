// The mouse pad's device object: the connection sync, the light settings
// record it keeps in its memory (written at 64 x slot, read back from
// 25 x slot when the pad says its settings changed), the profile's light
// sections, the power record (the phone on its charging surface), and the
// light thread that computes every frame, streams it to the pad and paints
// the page.
//
// The stored settings record doubles as the effect state: ReloadLightState
// fills it from the profile's light record, the read-back from the pad (the
// pad's effect code translated back to the first effect index whose code it
// is; an unknown code keeps the index stored). The read-back does not
// change the profile.
//
// Threads: the owner thread runs the operations; the listener asks the host
// for the read-back; the light thread runs the effect engine over the light
// state's colours and hands frames to the stream sender. The stored record
// is guarded by stateMutex_, the profile by profile_.Mutex().
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/WorkerThread.h"
#include "drivers/BoundProfile.h"
#include "drivers/KestrelUSBDevice.h"
#include "drivers/PaintedLights.h"
#include "drivers/SlotLightRecord.h"
#include "drivers/pad/PadLightingPart.h"
#include "drivers/pad/PadProfile.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/PadEffectEngine.h"
#include "transport/LightStreamSender.h"

namespace ivra {

constexpr size_t kPadLeds = 15;

class KestrelMousePadDevice : public KestrelUSBDevice {
public:
    explicit KestrelMousePadDevice(const DriverContext& context);
    ~KestrelMousePadDevice() override;

    // ---- The driver contract ------------------------------------------------
    void AttachPage() override;
    void SyncOnConnect() override;
    ApplyResult Apply(const ApplyRequest& request) override;
    // Reads the active slot and its record into the stored record (the
    // effect thread shows it at once) and the power record; the profile
    // keeps its light record.
    ReadBackResult ReadBackSettings() override;
    void SetLightControl(bool on) override;
    // The light thread streams; both paint the page only.
    void PushLightFrame() override;
    void PaintLightFrame() override;

    // ---- The steps of Apply ---------------------------------------------------
    bool LoadProfile();
    bool LoadDefaultProfile();
    void ReloadNames();
    void EnsureProfileFiles();
    std::string GetProfilePath();
    void SaveProfile();
    bool LastSaveSucceeded() const { return profile_.LastSaveSucceeded(); }
    // Writes the stored record to slot 0 in one session.
    PartResult WriteSettings();

    // ---- Changes and state ------------------------------------------------------
    ChangeResult ChangeLight(const LightInfo& record);
    LightInfo CurrentLight();
    light::LightNameLists LightNames();
    // The stored record, in the program's terms.
    SlotLightBytes StoredRecord() const;
    LightStreamSender& Stream() { return stream_; }
    // The last frame handed to the stream (45 bytes once a frame was made).
    std::vector<uint8_t> LastFrame() const;

    // ---- The light thread -------------------------------------------------------
    // One engine pass per 64 Hz effect tick while the pad is connected and
    // the program controls its lights; each changed frame is streamed and
    // the page told; a still effect (steady, off) sleeps once painted until
    // a change wakes it, as does the thread while the pad is away or light
    // control is off.
    void StartLightThread();
    void StopLightThread();
    bool LightThreadRunning() const { return lightThread_.Running(); }
    WorkerThread::WaitState LightThreadStatus() const { return lightThread_.CurrentWait(); }
    void TryEffect(int effect);
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count);

protected:
    void StopOwnThreads() override;
    void OnLightStreamingChanged() override;
    void OnPageShown() override;

private:
    bool LightPass();
    void LightChanged();
    void ReloadLightState();
    void SubmitFrame(const std::vector<uint32_t>& colours);

    mutable std::mutex stateMutex_;
    SlotLightRecord record_;
    std::vector<uint8_t> lastFrame_;

    BoundProfile<PadProfile> profile_{Binding(), "mouse pad"};
    light::LightNameLists lightNames_;

    light::PadEffectEngine effects_;
    LightStreamSender stream_;
    WorkerThread lightThread_;
    std::atomic<bool> lightWanted_{false};
    std::atomic<bool> republish_{false};
    std::vector<uint32_t> publishedColours_;  // light thread only
    unsigned stillPasses_ = 0;                // light thread only
    uint64_t lastPassTick_ = 0;               // light thread only; 0 before the first pass
    PaintedLights painted_;                   // owner thread only

    PadLightingPart lightingPart_{*this};
};

}  // namespace ivra
