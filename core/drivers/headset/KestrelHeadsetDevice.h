// The headset's device object: its light settings record and read-back
// (SlotLightRecord, slot 0), its power record (the shared power part), the
// LED output reports its effect thread sends, the profile sections it keeps
// (light record, per-LED list, the sound sections) and its sound, which
// HeadsetAudio handles over the context's audio-property backend with this
// object as its profile access.
//
// Settings record. Bytes 0, 4 and 9..20 go back as the headset last said
// them: the record is read once at connection (without taking it into the
// profile) and at every read-back, so a write never replaces them with
// zeros.
//
// Threads: the owner thread runs the operations and the sound; the
// listeners only ask the host for a read-back (event 0x0401) or mark the
// active profile; the effect thread runs the effect engine, sends the LED
// reports and tells the selector entry when the colours changed. The
// stored record is guarded by stateMutex_, the profile by profile_.Mutex().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/WorkerThread.h"
#include "drivers/BoundProfile.h"
#include "drivers/KestrelUSBDevice.h"
#include "drivers/SlotLightRecord.h"
#include "drivers/headset/HeadsetAudio.h"
#include "drivers/headset/HeadsetLedReports.h"
#include "drivers/headset/HeadsetLightingPart.h"
#include "drivers/headset/HeadsetProfile.h"
#include "models/lighting/HeadsetEffectEngine.h"
#include "models/lighting/LightNames.h"

namespace ivra {

class KestrelHeadsetDevice : public KestrelUSBDevice, public IHeadsetProfileAccess {
public:
    explicit KestrelHeadsetDevice(const DriverContext& context);
    ~KestrelHeadsetDevice() override;

    // ---- The driver contract ------------------------------------------------
    // Binds the page, then runs the sound start-up once.
    void AttachPage() override;
    // Reads the settings record and the power record, loads the profile,
    // reads the sound system's current values and restarts the effect thread.
    void SyncOnConnect() override;
    ApplyResult Apply(const ApplyRequest& request) override;
    // The light record the headset reports, translated into the profile's
    // terms, stored and shown; then the power record.
    ReadBackResult ReadBackSettings() override;
    void SetLightControl(bool on) override;
    // The effect thread sends the LED reports: both paint the page only.
    void PushLightFrame() override;
    void PaintLightFrame() override;

    // ---- The steps of Apply -----------------------------------------------------
    bool LoadProfile();
    bool LoadDefaultProfile();
    void ReloadNames();
    // The profile's light record and per-LED list into the light state, the
    // stored record and the effect engine.
    void ReloadLightState();
    PartResult WriteSettingsRecord();
    void EnsureProfileFiles();
    std::string GetProfilePath();
    void SaveProfile();
    bool LastSaveSucceeded() const { return profile_.LastSaveSucceeded(); }

    // ---- Changes ------------------------------------------------------------------
    ChangeResult ChangeLight(const LightInfo& record);

    // ---- IHeadsetProfileAccess ------------------------------------------------------
    Json::Value DeviceSection() override;
    bool ModifyDeviceSection(const std::function<void(Json::Value&)>& change) override;

    // ---- State for the parts, the page, ivractl and tests ---------------------------
    LightInfo CurrentLight();
    light::LightNameLists LightNames();
    // The settings record as stored (program terms).
    SlotLightBytes StoredRecord() const;
    HeadsetAudio& Sound() { return audio_; }

    // ---- Effect thread ----------------------------------------------------------------
    // One engine pass per 64 Hz effect tick while the headset is connected
    // and the program controls its lights; the LED reports go out when the
    // colours changed, and again as a keep-alive. A still effect (steady,
    // off) sleeps until the keep-alive or a change.
    void StartEffectThread();
    void StopEffectThread();
    bool EffectThreadRunning() const { return effectThread_.Running(); }
    struct EffectStatus {
        uint64_t passes = 0;
        HeadsetLedReporter::Counters reports;
        WorkerThread::WaitState wait;
    };
    EffectStatus EffectThreadStatus() const;
    void TryEffect(int effect);
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count);

protected:
    void StopOwnThreads() override;
    void OnLightStreamingChanged() override;
    void OnSynchronisedFrame() override;
    void OnPageShown() override;

private:
    bool EffectPass();
    void LightChanged();
    void PublishAudioCapabilities();
    bool SendLedReport(const uint8_t* report, size_t length);
    // Reads the active slot's record into the stored record; false (nothing
    // changed) when a read failed, with `result` saying why.
    bool ReadRecord(ReadBackResult& result);

    mutable std::mutex stateMutex_;
    SlotLightRecord record_;

    BoundProfile<HeadsetProfile> profile_{Binding(), "headset"};
    light::LightNameLists lightNames_;

    light::HeadsetEffectEngine effects_;
    WorkerThread effectThread_;
    std::atomic<bool> effectWanted_{false};
    std::atomic<bool> republish_{false};
    std::atomic<uint64_t> effectPasses_{0};
    mutable std::mutex reporterMutex_;
    HeadsetLedReporter reporter_;
    std::vector<uint32_t> publishedColours_;  // effect thread only
    unsigned stillPasses_ = 0;                // effect thread only
    uint64_t lastPassTick_ = 0;               // effect thread only; 0 before the first pass
    struct PaintedLight {
        bool known = false;
        light::Rgb colour;
        uint8_t level = 0;
    };
    std::vector<PaintedLight> painted_;  // owner thread only

    HeadsetLightingPart lightingPart_{*this};
    HeadsetAudio audio_;
};

}  // namespace ivra
