// The keyboard's device object: what it exchanges with the keyboard
// (connection sync, key table upload, settings record, read-back, macro
// image, custom colour groups, streamed frames), how the page's 126 key
// positions map to the keyboard's own key and LED numbering, the profile
// sections it keeps (key list, light record, per-key effects, custom
// groups, system record) and the hand-off of the listeners' events.
//
// Threads: the owner thread runs the operations; the listeners call
// OnKindEvent / OnActiveProfileEvent; the light preview paints the light
// state's colours.
// The maps and the key table copy are replaced under mapsMutex_, the
// profile data under profile_.Mutex().
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drivers/BoundProfile.h"
#include "drivers/KestrelUSBDevice.h"
#include "transport/LightStreamSender.h"
#include "base/WorkerThread.h"
#include "drivers/keyboard/KeyPositionMaps.h"
#include "drivers/keyboard/KeyboardKeysPart.h"
#include "drivers/keyboard/KeyboardLightingPart.h"
#include "drivers/keyboard/KeyboardMacrosPart.h"
#include "drivers/keyboard/KeyboardSettingsPart.h"
#include "drivers/keyboard/KeyboardProfile.h"
#include "drivers/keyboard/KeyboardSettingsRecord.h"
#include "models/profile/KeyboardSystemStages.h"
#include "models/lighting/KeyboardEffectEngine.h"
#include "models/lighting/LightNames.h"

namespace ivra {

// 3 x key count may not exceed this (the key table's block).
constexpr size_t kMaxKeyTableBytes = 512;

class KestrelKeyboardDevice : public KestrelUSBDevice {
public:
    explicit KestrelKeyboardDevice(const DriverContext& context);
    ~KestrelKeyboardDevice() override;

    // ---- The driver contract ----------------------------------------------------
    void AttachPage() override;
    void SyncOnConnect() override;
    ApplyResult Apply(const ApplyRequest& request) override;
    // The settings the keyboard changed on its own, read and stored into the
    // profile; the result carries the record read.
    ReadBackResult ReadBackSettings() override;
    // Light control switched on or off; on, the keyboard is told that the
    // program takes its lights.
    void SetLightControl(bool on) override;
    void PushLightFrame() override;
    void PaintLightFrame() override;

    // ---- The steps of Apply ------------------------------------------------------
    // The selected profile (false when it could not be loaded), or the
    // factory defaults in its place; the macro and light names again; the
    // key labels on the page.
    bool LoadProfile();
    bool LoadDefaultProfile();
    void ReloadKeysAndMacros();
    void RemapKeys();
    // The settings record, the macro image and the key table written from
    // the profile.
    PartResult WriteSettingsRecord();
    PartResult WriteMacroImage(std::chrono::milliseconds lockWait = FolderLock::kDefaultWait);
    PartResult WriteKeyTable();

    // ---- Keyboard operations -----------------------------------------------
    // The light state from the profile (record, per-key effects, recorded
    // steps); restarts the preview when the effect changed.
    int ReloadLightState();
    // The selected profile's file and the recorded effects' list in the
    // kind's folder; the profile's path; the profile saved to it.
    void EnsureProfileFiles();
    std::string GetProfilePath();
    void SaveProfile();
    // The light and music light records into the profile in memory.
    void SetLightEffect(const LightInfo& record);
    void SetLightEffectColour(const AudioLightInfo& record);
    // Writes the key table with `keyList`'s current assignments at the
    // keyboard's own key numbers (false: not written).
    bool UploadKeyList(int block, const std::vector<KeyRecord>& keyList);
    // A key event reported by the keyboard: device key index and 1 = press,
    // 2 = release (listener thread).
    virtual void OnKeyboardOperation(int value, int type);

    // Custom effect: paint one position with the light record's colour,
    // store the group and (cable only) send it; upload the group in use.
    void CustomPaint(int position);
    bool CustomUpload();
    void SelectCustomGroup(int group);
    // Custom effect: the positions painted with `colour` (at the light's
    // brightness, full when it was off) or, without a colour, turned off;
    // the group in use stored, saved once and (cable only) sent once.
    CustomPaintOutcome PaintCustomKeys(const std::vector<int>& positions, std::optional<light::Rgb> colour);
    // A stored custom group's colours, one per LED (black at brightness 0
    // where the profile has none).
    std::vector<uint32_t> CustomGroupColours(int group);
    // A stored group sent to the keyboard (cable only); the keys' colours
    // now (the group in use as painted) stored as group `group` and saved
    // (false when not saved).
    GroupUpload UploadCustomGroup(int group);
    bool SaveCustomGroupAs(int group);
    // The music light record: read from the profile; changed, stored and
    // saved (false when the save failed).
    light::AudioLightSettings AudioLight();
    bool ChangeAudioLight(const light::AudioLightSettings& settings);
    void LoadCustomGroup();
    void SaveCustomGroup();

    // The changes the page (and ivractl) make. Each stores into the profile
    // and saves it; those that the keyboard keeps also write the settings
    // record. They return false when a write to the keyboard failed.
    bool ChangeLight(const LightInfo& record);
    bool ChangeSetting(KeyboardSetting setting, uint16_t value);
    bool SetKeyAssignment(int position, Assignment assignment);
    bool RestoreKeyDefault(int position);

    // ---- State for the page, ivractl and tests -----------------------------
    KeyPositionMaps Maps() const;
    int KeyCount() const;
    // A key table was read completely in this connection; uploads wait for it.
    bool KeyTableValid() const { return keyTableValid_.load(); }
    // Whether the last profile save reached the file (a change that was not
    // saved is lost with the next profile load, so callers must say so).
    bool LastSaveSucceeded() const { return profile_.LastSaveSucceeded(); }
    std::vector<uint8_t> DeviceKeyTable() const;
    std::vector<uint8_t> LedMap() const;
    // The information block last read (byte 5: keys, byte 6: macro memory
    // in 128-byte units).
    std::array<uint8_t, kInfoBlockSize> InfoBlock() const { return infoBlock_; }
    std::vector<KeyRecord> KeyList();
    KeyboardSystemStages SystemStages();
    LightInfo CurrentLight();
    const light::LightNameLists& LightNames() const { return lightNames_; }
    // The last settings record read back (byte 0 = the active slot).
    SettingsRecord LastReadBackRecord() const;
    // The macro names the key labels use; the bytes of macro memory.
    std::vector<std::string> MacroNames();
    int MacroMemoryBytes() const;
    // Music levels and screen colours for the effects that follow them.
    void FeedAudioSpectrum(const light::AudioBandLevels& levels);
    void FeedScreenColours(const std::vector<uint8_t>& data);
    // `count` steps of the effect engine (on `effect` when given), with the
    // light thread stopped; nothing is saved or sent.
    std::vector<std::vector<uint32_t>> PreviewFrames(std::optional<int> effect, size_t count);
    // The effect engine restarted on `effect`; nothing is saved.
    void TryEffect(int effect);
    // The effect the lights show (the record's or the one tried), and who is
    // told when it changes (owner thread).
    uint8_t ShownEffect() const { return effects_.EffectIndex(); }
    void SetShownEffectObserver(std::function<void()> observer) { shownEffectObserver_ = std::move(observer); }
    // The last frame packed for the keyboard (3 x key count bytes).
    std::vector<uint8_t> LastFrame() const;
    // The effect engine that paints the light state's colours, and the thread that runs
    // it. SyncOnConnect starts the thread while the program controls the
    // lights; it makes a pass at each effect tick at which the picture can
    // change and otherwise sleeps until an input (a key press the effect
    // reacts to, music or screen data, a light change, light control, stop)
    // wakes it; while nothing shows its lights (the page is not seen and
    // the effect is not streamed) it sleeps until the page shows again. A
    // pass whose colours differ from the last ones hands the
    // frame to the stream sender (streamed effects, cable only) and tells
    // the selector entry that the page has something new to paint.
    light::KeyboardEffectEngine& Effects() { return effects_; }
    void StartEffectThread();
    // Stops the thread; it is started again only by the next connection.
    void StopEffectThread();
    bool EffectThreadRunning() const { return effectThread_.Running(); }
    // What the thread has done and whether it sleeps (for tests and tools).
    struct EffectThreadStatus {
        uint64_t passes = 0;  // engine passes made
        uint64_t frames = 0;  // passes whose colours changed
        WorkerThread::WaitState wait;
    };
    EffectThreadStatus EffectStatus() const;
    // The thread that sends the streamed frames.
    LightStreamSender& Stream() { return stream_; }
    // Streams every effect's frames, not only music and screen colour (for
    // ivractl's stream test and the benchmarks).
    void SetStreamEveryEffect(bool on) { streamEveryEffect_ = on; }

    // The last operation handed over, for the page and the tests.
    std::atomic<int> lastOperationValue{-1};
    std::atomic<int> lastOperationType{0};

protected:
    void StopOwnThreads() override;
    void OnLightStreamingChanged() override;
    void OnFunctionShown(DeviceFunction function) override;
    void ShowProfileKeys() override { RemapKeys(); }
    void OnPageShown() override;
    void OnKindEvent(uint16_t code, bool receiverChannel) override;

private:
    int ReloadLight(bool fromReadBack);
    void RestartPreview(bool fromReadBack);
    // Tells the observer when the effect shown is no longer the one it last heard of.
    void NoticeShownEffect();
    void SendGroupImage(const std::vector<uint32_t>& colours);
    // Writes `colours` as custom group `group` to the keyboard; false when the
    // group cannot be addressed, the keyboard is away or the write failed
    // (the transport's result then in `code`, when given).
    bool SendGroupImageTo(int group, const std::vector<uint32_t>& colours, int* code = nullptr);
    // Stores `colours` as custom group `group` in the profile, saves it and
    // (cable only) sends it: the one write sequence of every custom paint.
    CustomPaintOutcome StoreAndSendCustomGroup(int group, const std::vector<uint32_t>& colours);
    bool EffectPass();
    // The current effect's frames go to this keyboard (cable, light control).
    bool StreamedToKeyboard();
    // Packs the colours into the stream frame and hands it to the sender
    // when the current effect is streamed to this keyboard.
    void SubmitStreamFrame(const std::vector<uint32_t>& colours);
    // The colours were written outside the engine: show them.
    void LedColoursChanged();
    int SettingsEffectCode(const LightInfo& light) const;

    std::array<uint8_t, kInfoBlockSize> infoBlock_{};  // owner thread
    mutable std::mutex mapsMutex_;
    std::vector<uint8_t> deviceKeyTable_;
    std::vector<uint8_t> ledMap_;
    KeyPositionMaps maps_;
    int keyCount_ = 0;
    std::atomic<bool> keyTableValid_{false};
    SettingsRecord lastReadBack_{};
    std::vector<uint8_t> frame_;         // under mapsMutex_
    std::vector<uint32_t> pushColours_;  // owner thread only
    // What each light position shows, so that a paint touches only the
    // positions whose light changed (owner thread only).
    struct PaintedLight {
        bool known = false;
        light::Rgb colour;
        uint8_t level = 0;
    };
    std::vector<PaintedLight> painted_;
    std::vector<uint32_t> publishedColours_;  // effect thread only
    std::atomic<uint64_t> effectPasses_{0};
    std::atomic<uint64_t> effectFrames_{0};
    std::atomic<bool> effectThreadWanted_{false};
    std::atomic<bool> republish_{false};

    light::KeyboardEffectEngine effects_;
    WorkerThread effectThread_;
    LightStreamSender stream_;
    std::atomic<bool> streamEveryEffect_{false};

    BoundProfile<KeyboardProfile> profile_{Binding(), "keyboard"};
    light::LightNameLists lightNames_;
    std::vector<std::string> macroNames_;
    uint8_t previewEffect_ = 0xFF;
    std::function<void()> shownEffectObserver_;
    int noticedEffect_ = -1;

    KeyboardLightingPart lightingPart_{*this};
    KeyboardKeysPart keysPart_{*this};
    KeyboardMacrosPart macrosPart_{*this};
    KeyboardSettingsPart settingsPart_{*this};
};

}  // namespace ivra
