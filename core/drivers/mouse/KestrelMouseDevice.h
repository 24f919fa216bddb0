// The mouse's device object: what it exchanges with the mouse (connection
// sync with the information block and the key table, the ten-button map,
// key upload, the settings record and its read-back, the macro image, the
// recoil image), the profile sections it keeps (light record, DPI stages
// and the current one, pointer settings and report rate, key list), the
// recoil patterns of its data folder, the light preview on the page and
// the hand-off of the listeners' events.
//
// Every command group opens with the receiver link checked (QueryLink; on
// the cable it always passes) and checks it again before each further
// command of the group, never between the chunks of one command. A group
// that loses the link after it began, or whose data command fails, is a
// failure, never reported as written.
//
// Screen size. The settings record carries the screen the pointer moves on.
// An ApplyRequest with a screen size (the window's) has it remembered in the
// mouse's data folder ("ScreenSize.json", written atomically under the
// folder's lock); a write without one (the command line, a panel's change)
// sends the remembered size, else the size in the record last read back
// from the mouse, else 0 x 0.
//
// Threads: the owner thread runs the operations; the listeners call
// OnActiveProfileEvent (which only touches the stored record and refreshes
// the page); the preview thread runs the effect engine over the light
// state's colours. The key table, the button map and the stored record are
// replaced under stateMutex_, the profile under profile_.Mutex().
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/WorkerThread.h"
#include "drivers/BoundProfile.h"
#include "drivers/KestrelUSBDevice.h"
#include "drivers/PaintedLights.h"
#include "drivers/mouse/MouseButtonMap.h"
#include "drivers/mouse/MouseDpiPart.h"
#include "drivers/mouse/MouseKeysPart.h"
#include "drivers/mouse/MouseLightingPart.h"
#include "drivers/mouse/MouseMacrosPart.h"
#include "drivers/mouse/MouseProfile.h"
#include "drivers/mouse/MouseRecoilPart.h"
#include "drivers/mouse/MouseSettingsPart.h"
#include "drivers/mouse/MouseSettingsRecord.h"
#include "models/lighting/LightNames.h"
#include "models/lighting/MouseEffectEngine.h"
#include "models/profile/RecoilFiles.h"

namespace ivra {

// 3 x key count may not exceed this (the key table's buffer).
constexpr size_t kMouseKeyTableBytes = 512;

class KestrelMouseDevice : public KestrelUSBDevice {
public:
    explicit KestrelMouseDevice(const DriverContext& context);
    ~KestrelMouseDevice() override;

    // ---- The driver contract ------------------------------------------------
    void AttachPage() override;
    void SyncOnConnect() override;
    ApplyResult Apply(const ApplyRequest& request) override;
    // Takes the light record (effect, brightness, speed, multicolour flag,
    // colour) and the current DPI stage the mouse reports into the profile;
    // its report rate and stage values are not taken.
    ReadBackResult ReadBackSettings() override;
    void SetLightControl(bool on) override;
    // The mouse gets no light stream: both paint the page only.
    void PushLightFrame() override;
    void PaintLightFrame() override;

    // ---- The steps of Apply ----------------------------------------------------
    bool LoadProfile();
    // The factory section in place of the profile's, in memory (a save
    // step makes it the profile's content).
    bool LoadDefaultProfile();
    void ReloadKeysAndMacros();
    // Buttons assigned a macro the list no longer has get their default
    // assignment back (stored in the model, saved with the next save); then
    // the buttons' labels on the page.
    void RemapKeys();
    PartResult WriteSettingsRecord(ScreenSize screen = {},
                                   std::chrono::milliseconds lockWait = FolderLock::kDefaultWait);
    PartResult WriteMacroImage(std::chrono::milliseconds lockWait = FolderLock::kDefaultWait);
    // The key table read at this connection with the buttons' assignments;
    // refused (nothing sent) when no table was read since the mouse connected.
    PartResult WriteKeyTable();
    // The four recoil patterns as their files hold them now.
    PartResult WriteRecoilData();

    void EnsureProfileFiles();
    std::string GetProfilePath();
    void SaveProfile();
    bool LastSaveSucceeded() const { return profile_.LastSaveSucceeded(); }

    // ---- Changes (the parts' operations) -------------------------------------
    // Each stores into the profile and saves it; those the mouse keeps also
    // write the settings record or the key table.
    ChangeResult ChangeLight(const LightInfo& record);
    ChangeResult ChangePointer(const MousePointerSettings& pointer, bool writesDevice);
    ChangeResult ChangeStages(const std::vector<DpiStage>& stages);
    ChangeResult ChangeCurrentStage(int stage);
    // Refused (accepted = false) for a button outside the key list and for
    // taking left click from the only button that has it.
    ChangeResult SetKeyAssignment(int button, Assignment assignment);
    ChangeResult RestoreKeyDefault(int button);

    // ---- State for the parts, the page, ivractl and tests ----------------------
    MouseSettings ProfileSettings();
    LightInfo CurrentLight();
    std::vector<KeyRecord> KeyList();
    light::LightNameLists LightNames();
    std::vector<std::string> MacroNames();
    int MacroMemoryBytes() const;
    DpiRange Range() const;
    bool KeyTableValid() const { return keyTableValid_.load(); }
    std::vector<uint8_t> DeviceKeyTable() const;
    MouseButtonMap ButtonMap() const;
    std::array<uint8_t, kInfoBlockSize> InfoBlock() const;
    // The record last read back, with the listeners' slot and stage changes.
    MouseReadBackRecord LastRecord() const;
    // The DPI stage the mouse last said is active (listener threads).
    int ActiveDpiStage() const { return activeDpiStage_.load(); }
    // The recoil patterns of the mouse's data folder (null without one);
    // guns whose file is missing or broken are repaired from the factory
    // copies when they are first used.
    RecoilFiles* RecoilData();

    // ---- Light preview -----------------------------------------------------------
    // The thread makes one engine pass per 64 Hz effect tick while the
    // page is seen and the program controls the lights, and tells the
    // selector entry when the colours changed; a still effect (steady, off)
    // sleeps once its colours are painted, as does the thread while the
    // mouse is away, the page is not seen or light control is off, until a
    // change wakes it.
    void StartPreviewThread();
    void StopPreviewThread();
    bool PreviewThreadRunning() const { return previewThread_.Running(); }
    struct PreviewStatus {
        uint64_t passes = 0;
        uint64_t frames = 0;
        WorkerThread::WaitState wait;
    };
    PreviewStatus PreviewThreadStatus() const;
    void TryEffect(int effect);
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count);

protected:
    void StopOwnThreads() override;
    void OnLightStreamingChanged() override;
    void ShowProfileKeys() override { RemapKeys(); }
    void OnPageShown() override;
    void OnActiveProfileEvent(uint16_t code) override;

private:
    bool PreviewPass();
    void LightChanged();
    void ReloadLightState();
    void ShowButtonLabels();
    ScreenSize ScreenFor(ScreenSize given, std::chrono::milliseconds lockWait);
    // One command group with the link checked before each command: Begin,
    // `command`, End. The outcome names what happened.
    template <typename Command>
    PartResult RunGroup(PartResult result, const char* what, Command command);
    ChangeResult AfterChange(bool stored, const PartResult& written);

    mutable std::mutex stateMutex_;
    std::array<uint8_t, kInfoBlockSize> infoBlock_{};
    std::vector<uint8_t> deviceKeyTable_;
    MouseButtonMap buttonMap_{};
    MouseReadBackRecord lastRecord_{};
    std::atomic<bool> keyTableValid_{false};
    std::atomic<int> activeDpiStage_{0};

    BoundProfile<MouseProfile> profile_{Binding(), "mouse"};
    light::LightNameLists lightNames_;
    std::vector<std::string> macroNames_;

    std::mutex recoilMutex_;
    std::unique_ptr<RecoilFiles> recoilFiles_;
    std::string recoilFolder_;

    light::MouseEffectEngine effects_;
    WorkerThread previewThread_;
    std::atomic<bool> previewWanted_{false};
    std::atomic<bool> republish_{false};
    std::atomic<uint64_t> previewPasses_{0};
    std::atomic<uint64_t> previewFrames_{0};
    std::vector<uint32_t> publishedColours_;  // preview thread only
    unsigned stillPasses_ = 0;                // preview thread only
    uint64_t lastPassTick_ = 0;               // preview thread only; 0 before the first pass
    PaintedLights painted_;                   // owner thread only

    MouseLightingPart lightingPart_{*this};
    MouseKeysPart keysPart_{*this};
    MouseMacrosPart macrosPart_{*this};
    MouseSettingsPart settingsPart_{*this};
    MouseDpiPart dpiPart_{*this};
    MouseRecoilPart recoilPart_{*this};
};

}  // namespace ivra
