/*
 * Drives the keyboard over its command transport. At connection it reads the information block,
 * key table and LED map into key-position maps, loads the profile and starts the effect thread.
 * Apply then runs the requested steps in order, writing the settings record, key table and macro
 * image. The effect thread steps the effect engine over the shared light colours; when they change
 * it hands the frame to the stream sender and notifies the page, which PaintLightFrame repaints
 * button by button. Custom colour groups are kept in the profile and sent on the cable as light
 * blocks. mapsMutex_ guards the device tables, maps and last frame; profile_.Mutex() guards the
 * profile, the name lists and the light record.
 */
#include "drivers/keyboard/KestrelKeyboardDevice.h"

#include <algorithm>
#include <filesystem>

#include "drivers/keyboard/KeyLabels.h"
#include "drivers/keyboard/KeyboardCapabilities.h"
#include "drivers/keyboard/KeyboardLightImages.h"
#include "drivers/ActiveSlotRead.h"
#include "drivers/MacroImage.h"
#include "models/profile/MacroList.h"
#include "models/lighting/LightSections.h"
#include "models/lighting/RecordedEffects.h"
#include "base/DebugOutput.h"
#include "base/JsonHelpers.h"

namespace ivra {

namespace {

// A failed light-block write sleeps this long before SendGroupImageTo returns false.
constexpr uint32_t kFailedExchangePauseMs = 200;
// Byte 6 of the information block counts macro memory units of this size: 40 units, for example,
// give 128 * 40 = 5120 bytes.
constexpr uint32_t kMacroUnitBytes = 128;
// Positions whose key buttons only the lighting tab uses.
constexpr size_t kLightingOnlyKeys[] = {0, 106, 109, 110, 125};

}  // namespace

// The effect engine runs on the context's clock, and the stream sender is built on the command
// transport the base class provides.
KestrelKeyboardDevice::KestrelKeyboardDevice(const DriverContext& context)
    : KestrelUSBDevice(context), effects_(context.clock),
      effectThread_(debug::kKeyboardLightThreadExit, kMainThreadStopBoundMs, 0), stream_(CommandTransport()) {
    SetClassName("KestrelKeyboardDevice");
    PublishCapabilities(KeyboardCapabilities());
    // The parts are members of this object, so the pointers handed over stay valid for as long as
    // the device exists.
    SetParts({.lighting = &lightingPart_, .keys = &keysPart_, .macros = &macrosPart_, .settings = &settingsPart_});
    // The custom effect starts by loading its group into the buffer and
    // sending it to the keyboard.
    effects_.onCustomStart = [this] { LoadCustomGroup(); };
    // Any engine change wakes the effect thread, which may otherwise be waiting with no deadline
    // (see EffectPass).
    effects_.onChange = [this] { effectThread_.Wake(); };
}

KestrelKeyboardDevice::~KestrelKeyboardDevice() {
    // Called in this destructor so shutdown runs while this class's members, its threads among
    // them, still exist.
    Shutdown();
}

void KestrelKeyboardDevice::OnLightStreamingChanged() {
    // The light thread rests while synchronised lighting paints; it looks again.
    effectThread_.Wake();
}

void KestrelKeyboardDevice::StopOwnThreads() {
    // The effect thread stops first, because its passes submit frames to stream_, which is stopped
    // after it.
    StopEffectThread();
    stream_.Stop();
}

// ---- Effect thread ------------------------------------------------------------------

namespace {
// While synchronised lighting paints the keyboard, how often the thread
// looks whether it has ended.
}  // namespace

void KestrelKeyboardDevice::StartEffectThread() {
    // The wish is recorded so that SetLightControl can start the thread later if it is not
    // running.
    effectThreadWanted_ = true;
    effectThread_.Start([this] { return EffectPass(); });
}

void KestrelKeyboardDevice::StopEffectThread() {
    effectThreadWanted_ = false;
    effectThread_.Stop();
}

KestrelKeyboardDevice::EffectThreadStatus KestrelKeyboardDevice::EffectStatus() const {
    // A snapshot of three values read one by one, so they may come from different passes.
    return {effectPasses_.load(), effectFrames_.load(), effectThread_.CurrentWait()};
}

// One pass of the effect thread's loop. It always returns true, so the thread runs until it is
// stopped. Every branch ends in a wait: either with no deadline, until something wakes the thread,
// or until the engine's next change.
bool KestrelKeyboardDevice::EffectPass() {
    DeviceTransport& transport = CommandTransport();
    IClock& clock = transport.clock();
    // Away, or the program does not control the lights: nothing to paint
    // until a connection or light control wakes the thread.
    if (!transport.IsOpen() || !LightControlEnabled()) {
        // No deadline: the thread stays here until a Wake, such as light control or streaming
        // changing, or the page being shown.
        effectThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // While synchronised lighting paints this keyboard, the engine rests.
    if (transport.LightStreaming()) {
        effectThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // Nothing shows the lights while the page is not seen and the effect is
    // not streamed to the keyboard: sleep until the page shows again.
    if (View() != nullptr && !View()->IsPageShowing() && !StreamedToKeyboard()) {
        effectThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // The engine steps the shared colours in place inside WithColours. The lambda reports whether
    // the colours differ from the last published frame or a republish was requested (page shown,
    // light control back on).
    const bool changed = Lights().WithColours([this](std::vector<uint32_t>& colours) {
        effects_.Pass(colours);
        // exchange clears the request in the same step that reads it, so one request forces
        // exactly one publication.
        const bool again = republish_.exchange(false);
        const bool differs = again || colours != publishedColours_;
        // publishedColours_ is used by this thread only, so it can be read after WithColours has
        // returned.
        if (differs) publishedColours_.assign(colours.begin(), colours.end());
        return differs;
    });
    ++effectPasses_;
    if (changed) {
        ++effectFrames_;
        // Only changed frames reach the sender or the page, so a still effect sends no USB traffic
        // between changes.
        SubmitStreamFrame(publishedColours_);
        NotifyLightFrame();
    }
    std::optional<uint64_t> next = effects_.NextChangeMs();
    const uint64_t now = clock.NowMs();
    // A deadline that has passed is taken at the next tick, never in a spin.
    if (next && *next <= now) next = light::TickStartMs(light::EffectTickAt(now) + 1);
    effectThread_.WaitUntil(clock, next);
    return true;
}

void KestrelKeyboardDevice::AttachPage() {
    KestrelUSBDevice::AttachPage();
    // Attaching lit every light of the page: what was painted before is gone.
    painted_.clear();
}

void KestrelKeyboardDevice::LedColoursChanged() {
    // Wakes the thread so the new colours are published, and tells the page that the frame
    // changed.
    effectThread_.Wake();
    NotifyLightFrame();
}

// ---- Connection sync and read-back -------------------------------------------

void KestrelKeyboardDevice::SyncOnConnect() {
    // While the keyboard is away nothing happens, not even the profile load.
    if (!CommandTransport().IsOpen()) return;
    // The key table counts as invalid from here until it and the LED map have both been read, so
    // uploads meanwhile are refused rather than sent against old tables.
    keyTableValid_ = false;
    CommandTransport().BeginSession();
    std::array<uint8_t, kInfoBlockSize> info{};
    // A failed information-block read ends the session here; in the other branch the session ends
    // after the table reads.
    if (CommandTransport().ReadInfoBlock(info.data()) != result::kSuccess) {
        CommandTransport().EndSession();
        DebugLine("keyboard sync: the information block could not be read; the key maps stay as they were");
    } else {
        infoBlock_ = info;
        // Byte 5 of the information block is the key count. The key table holds three bytes per
        // key and the LED map one.
        const int count = info[5];
        // The count is checked before any buffer is sized from it: for example, 200 keys need 600
        // table bytes, which must fit kMaxKeyTableBytes.
        if (3 * static_cast<size_t>(count) > kMaxKeyTableBytes) {
            DebugLine("keyboard sync: the keyboard reports " + std::to_string(count) +
                      " keys, more than its key table can hold; the key maps stay as they were");
        } else {
            std::vector<uint8_t> table(3 * static_cast<size_t>(count));
            std::vector<uint8_t> leds(static_cast<size_t>(count));
            // The transport is given the table length before the read; UploadKeyList sets it again
            // before each write.
            CommandTransport().SetKeyTableLength(static_cast<uint16_t>(table.size()));
            const int tableRead = CommandTransport().ReadKeyTable(table.data());
            const int ledsRead = CommandTransport().ReadLedMap(leds.data());
            CommandTransport().EndSession();
            if (tableRead == result::kSuccess && ledsRead == result::kSuccess) {
                // The maps are built outside the lock. Only the swap of table, LED map, maps and
                // count takes mapsMutex_, so readers see all four from the same sync.
                const KeyPositionMaps maps = BuildKeyPositionMaps(table, leds, count);
                std::lock_guard<std::mutex> lock(mapsMutex_);
                deviceKeyTable_ = std::move(table);
                ledMap_ = std::move(leds);
                maps_ = maps;
                keyCount_ = count;
                // Set last, once the tables it vouches for are in place.
                keyTableValid_ = true;
            } else {
                DebugLine("keyboard sync: the key table or LED map could not be read (" +
                          std::string(DescribeResult(tableRead != result::kSuccess ? tableRead : ledsRead)) +
                          "); the key maps stay as they were and key uploads wait for the next connection");
            }
        }
    }
    // The profile loads whether or not the key maps could be read.
    LoadProfile();
    RefreshPage();
    // Stops any thread left from an earlier connection so the pass starts again with the new
    // state.
    effectThread_.Stop();
    // Nothing shows lights while the program does not control them (ivractl's
    // device watch without --lights): no thread runs then.
    if (LightControlEnabled()) {
        StartEffectThread();
    } else {
        // Marks the thread as wanted without starting it; SetLightControl(true) starts it once the
        // program takes the lights.
        effectThreadWanted_ = true;
    }
}

// Reads the active slot's settings record and keeps a raw copy. The bytes become the light record,
// its effect index and three system flags, which go into the profile when one is loaded. kNotSaved
// covers both no loaded profile and a failed save. While away the default result comes back.
ReadBackResult KestrelKeyboardDevice::ReadBackSettings() {
    // Reading the device back gives it its own lights again.
    SetLightStreaming(false);
    using Outcome = ReadBackResult::Outcome;
    ReadBackResult result;
    if (!CommandTransport().IsOpen()) return result;
    SettingsRecord record{};
    // On failure ReadActiveSlotRecord has already filled result with the reason.
    if (!ReadActiveSlotRecord(CommandTransport(), record, kSettingsSlotStride, "keyboard", result)) return result;
    {
        std::lock_guard<std::mutex> lock(mapsMutex_);
        lastReadBack_ = record;
    }
    const LightInfo previous = Lights().Record();
    const SettingsReadBack back = ParseSettingsRecord(record, previous);
    LightInfo light = back.light;
    // The keyboard reports an effect code; the record stores that code's index in the name lists
    // instead.
    light[light::info::kSelectItem] = static_cast<uint8_t>(light::EffectIndexForCode(lightNames_, back.effectCode));
    bool saved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        Lights().SetRecord(light);
        // Without a loaded profile only the shown light record changes and nothing is written to
        // file.
        if (profile_.Held().Loaded()) {
            KeyboardSystemStages stages = profile_.Held().Settings().system;
            stages.key6Flag = back.key6Flag;
            stages.winFlag = back.winFlag;
            stages.wFlag = back.wFlag;
            profile_.Held().SetSystem(stages);
            profile_.Held().SetLight(light);
            SaveProfile();
            saved = profile_.LastSaveSucceeded();
        }
    }
    // A new effect (or the custom one) restarts the preview from the
    // keyboard's state.
    ReloadLight(true);
    RefreshPage();
    result.outcome = saved ? Outcome::kStored : Outcome::kNotSaved;
    // The raw bytes come back whether or not the profile was saved.
    result.record.assign(record.begin(), record.end());
    return result;
}

// ---- Profile ---------------------------------------------------------------------

void KestrelKeyboardDevice::EnsureProfileFiles() {
    profile_.EnsureFiles();
}

std::string KestrelKeyboardDevice::GetProfilePath() {
    return profile_.Path();
}

// Names are reloaded before the light state because ReloadLight uses lightNames_ to tell built-in
// from recorded effects. The reloads run even when the load failed; only the load's own result is
// returned.
bool KestrelKeyboardDevice::LoadProfile() {
    const bool loaded = profile_.Load();
    ReloadKeysAndMacros();
    ReloadLightState();
    return loaded;
}

bool KestrelKeyboardDevice::LoadDefaultProfile() {
    // On failure nothing is reloaded and the state stays as it was.
    if (!profile_.LoadDefaults()) return false;
    ReloadLightState();
    return true;
}

void KestrelKeyboardDevice::SaveProfile() {
    profile_.Save();
}

void KestrelKeyboardDevice::ReloadKeysAndMacros() {
    // Names are read outside the profile lock; only the moves into the members take it.
    ProfileBinding::Names names = Binding().LoadNames(Description().modelIndex);
    light::LightNameLists& lists = names.lights;
    // The recorded effects follow the built-in ones: the effects the
    // keyboard offers now include them.
    PublishCapabilities(KeyboardCapabilities(lists.names.size() + lists.recordedNames.size()));
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    macroNames_ = std::move(names.macros);
    lightNames_ = std::move(lists);
}

std::vector<KeyRecord> KestrelKeyboardDevice::KeyList() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return profile_.Held().Settings().keys;
}

KeyboardSystemStages KestrelKeyboardDevice::SystemStages() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return profile_.Held().Settings().system;
}

LightInfo KestrelKeyboardDevice::CurrentLight() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return Lights().Record();
}

// ---- Lights ----------------------------------------------------------------------

int KestrelKeyboardDevice::ReloadLightState() {
    // A reload from the profile: the preview restarts only for a new effect or the custom one.
    return ReloadLight(false);
}

// Copies the light record, the per-key list and any recorded steps out under the profile lock,
// then sets up the engine outside it. fromReadBack is passed to the engine's restart. The return
// value is always 0.
int KestrelKeyboardDevice::ReloadLight(bool fromReadBack) {
    LightInfo record{};
    std::vector<LightInfo> perKey;
    std::vector<light::RecordedStep> steps;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        const KeyboardSettings& settings = profile_.Held().Settings();
        // Without a profile the light state stays what the keyboard said.
        record = profile_.Held().Loaded() ? settings.light.ToRecord() : Lights().Record();
        perKey = settings.perKeyLights;
        // Recorded effects follow the built-in ones in the effect list.
        const size_t builtIn = lightNames_.names.size();
        const unsigned effect = record[light::info::kSelectItem];
        // Example: with 20 built-in names, effect index 22 loads recorded effect 2 from the user
        // data folder. Without a loaded profile steps stays empty.
        if (effect >= builtIn && profile_.Held().Loaded()) {
            steps = light::LoadRecordedSteps(std::filesystem::path(Binding().UserDataFolder()),
                                             profile_.Held().LightConfig(), static_cast<unsigned>(effect - builtIn));
        }
        Lights().SetRecord(record);
    }
    // The per-key list is padded with value-initialised records, or cut, to the LED count, so the
    // light state and engine get one entry per LED.
    perKey.resize(static_cast<size_t>(LedCount()));
    Lights().SetPerLedRecords(perKey);
    effects_.SetPerKeyList(perKey);
    effects_.SetRecordedSteps(steps);
    const uint8_t effect = record[light::info::kSelectItem];
    // The custom effect always restarts, so its start loads and sends its group again. Other
    // unchanged effects keep running and only take the new record.
    const bool restart = effect != previewEffect_ || effect == light::kCustomEffect;
    previewEffect_ = effect;
    if (restart) {
        RestartPreview(fromReadBack);
    } else {
        effects_.SetRecord(record);
    }
    return 0;
}

void KestrelKeyboardDevice::RestartPreview(bool fromReadBack) {
    // Outside every lock of the device: the custom effect's start takes them.
    effects_.Restart(CurrentLight(), fromReadBack);
    NoticeShownEffect();
}

void KestrelKeyboardDevice::NoticeShownEffect() {
    // The observer is called only when the engine's effect index differs from the last one
    // noticed, so repeated restarts of the same effect notify once.
    const int shown = effects_.EffectIndex();
    if (shown == noticedEffect_) return;
    noticedEffect_ = shown;
    if (shownEffectObserver_) shownEffectObserver_();
}

// The shown record and the profile change together under one lock; nothing is saved and the engine
// is not told.
void KestrelKeyboardDevice::SetLightEffect(const LightInfo& record) {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    Lights().SetRecord(record);
    profile_.Held().SetLight(record);
}

void KestrelKeyboardDevice::SetLightEffectColour(const AudioLightInfo& record) {
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        profile_.Held().SetAudioLight(record);
    }
    // The engine takes the audio record outside the profile lock.
    effects_.SetAudioRecord(record);
}

void KestrelKeyboardDevice::FeedScreenColours(const std::vector<uint8_t>& data) {
    // The span refers to data's own buffer, which is valid only during this call.
    effects_.FeedScreenColours(std::span<const uint8_t>(data.data(), data.size()));
}

// Order: into the profile, saved, reloaded into the engine, then written to the keyboard. The
// result reflects only the keyboard write.
bool KestrelKeyboardDevice::ChangeLight(const LightInfo& record) {
    // A light change of its own takes the device out of synchronised lighting.
    SetLightStreaming(false);
    SetLightEffect(record);
    SaveProfile();
    ReloadLightState();
    return WriteSettingsRecord().Ok();
}

void KestrelKeyboardDevice::PushLightFrame() {
    // Push and paint both do nothing without light control.
    if (!LightControlEnabled()) return;
    PaintLightFrame();
    // PaintLightFrame has just filled pushColours_ with the current colours.
    SubmitStreamFrame(pushColours_);
}

void KestrelKeyboardDevice::PaintLightFrame() {
    if (!LightControlEnabled()) return;
    // The effect thread keeps painting while the buttons are updated from a
    // copy; the copy's storage is kept from push to push.
    Lights().WithColours(
        [this](const std::vector<uint32_t>& colours) { pushColours_.assign(colours.begin(), colours.end()); });
    IDeviceView* page = View();
    if (page == nullptr) return;
    // A change in the number of lights forgets every painted button, so all are painted again.
    if (painted_.size() != pushColours_.size()) painted_.assign(pushColours_.size(), PaintedLight{});
    const bool lightingTab = ShownFunction() == DeviceFunction::kLighting;
    for (size_t p = 0; p < pushColours_.size(); ++p) {
        // Dark outside the lighting tab and where the page hides the light
        // (a position the page has no light for ignores what it is shown).
        light::Rgb colour;
        uint8_t level = 0;
        // Outside the lighting tab, or where the page hides a position, the button gets a
        // default-constructed colour at level 0.
        if (lightingTab && page->IsLightPositionShown(p)) {
            const uint32_t led = pushColours_[p];
            colour = light::LedColour(led);
            level = light::LedBrightness(led);
        }
        // Only the buttons whose light changed are touched (and repainted).
        PaintedLight& shown = painted_[p];
        // Example: a key lit the same colour and level is skipped on every pass after its first
        // paint. AttachPage clears painted_ so that every button is painted again.
        if (shown.known && shown.colour == colour && shown.level == level) continue;
        shown = {true, colour, level};
        page->ShowLight(p, true, colour, level);
    }
}

void KestrelKeyboardDevice::OnPageShown() {
    // The next pass publishes even unchanged colours, because the page may not have seen them.
    republish_ = true;
    effectThread_.Wake();
}

bool KestrelKeyboardDevice::StreamedToKeyboard() {
    const uint8_t effect = effects_.EffectIndex();
    // Music and screen effects are always streamed; streamEveryEffect_ extends this to every
    // effect.
    const bool streamed = effect == light::kMusicEffect || effect == light::kScreenEffect || streamEveryEffect_.load();
    // Through the receiver the frames are never sent.
    const DeviceTransport& transport = CommandTransport();
    // Example: the music effect through the receiver gives false, so SubmitStreamFrame puts the
    // sender to rest instead.
    return streamed && !transport.ReceiverMode() && transport.IsOpen() && LightControlEnabled();
}

void KestrelKeyboardDevice::SubmitStreamFrame(const std::vector<uint32_t>& colours) {
    const bool streamed = StreamedToKeyboard();
    std::lock_guard<std::mutex> lock(mapsMutex_);
    // Packing reads the key maps and the count, so it runs under mapsMutex_. frame_ is kept for
    // LastFrame even when it is not sent.
    PackStreamFrame(colours, maps_, keyCount_, frame_);
    // The sender thread does the USB work so the caller never waits on it.
    if (!streamed || frame_.empty()) {
        stream_.Rest();
        return;
    }
    stream_.Submit(frame_);
}

std::vector<uint8_t> KestrelKeyboardDevice::LastFrame() const {
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return frame_;
}

void KestrelKeyboardDevice::SetLightControl(bool on) {
    // Taking control is sent only when turning on while connected. Turning off puts the sender to
    // rest so nothing more is streamed.
    SetLightControlFlag(on);
    if (on && CommandTransport().IsOpen()) CommandTransport().TakeLightControl();
    if (!on) {
        stream_.Rest();
    } else {
        // What was shown and sent before light control went off is stale:
        // the next pass hands its frame on whether it changed or not.
        republish_ = true;
        // Starts the thread only if a connection asked for it (SyncOnConnect), the keyboard is
        // still open and the thread is not already running.
        if (effectThreadWanted_.load() && CommandTransport().IsOpen() && !effectThread_.Running()) {
            effectThread_.Start([this] { return EffectPass(); });
        }
    }
    // The wake happens in both cases, so the thread re-checks LightControlEnabled at once.
    effectThread_.Wake();
}

// ---- Custom colour groups ---------------------------------------------------

void KestrelKeyboardDevice::SendGroupImage(const std::vector<uint32_t>& colours) {
    // The group is the current record's custom group field; the send's outcome is dropped.
    SendGroupImageTo(Lights().Record()[light::info::kCustomGroup], colours);
}

// Packs the colours through the key maps into a light block and writes it to the given group.
// code, when given, receives the transport's result for the write and is left untouched by the
// early returns.
bool KestrelKeyboardDevice::SendGroupImageTo(int group, const std::vector<uint32_t>& colours, int* code) {
    if (group < 0 || group >= static_cast<int>(light::kMaxCustomGroups)) {
        DebugLine("keyboard: custom group " + std::to_string(group) + " cannot be addressed; nothing sent");
        return false;
    }
    if (!CommandTransport().IsOpen()) return false;
    std::vector<uint8_t> image;
    {
        std::lock_guard<std::mutex> lock(mapsMutex_);
        PackGroupImage(colours, maps_, keyCount_, image);
    }
    // An empty image, for example when there are no key maps to pack through, sends nothing.
    if (image.empty()) return false;
    const int written = CommandTransport().WriteLightBlock(image.data(), image.size(), group);
    if (code != nullptr) *code = written;
    if (written != result::kSuccess) {
        CommandTransport().clock().SleepMs(kFailedExchangePauseMs);
        return false;
    }
    return true;
}

GroupUpload KestrelKeyboardDevice::UploadCustomGroup(int group) {
    // Groups are sent on the cable only, as every custom colour write.
    if (CommandTransport().ReceiverMode()) return GroupUpload::kNotOnCable;
    if (!CommandTransport().IsOpen()) return GroupUpload::kAway;
    int code = result::kSuccess;
    if (SendGroupImageTo(group, CustomGroupColours(group), &code)) return GroupUpload::kSent;
    // A status error from the keyboard counts as refused. Any other failure counts as failed,
    // including the early returns, which leave code at kSuccess.
    return code == result::kStatusError ? GroupUpload::kRefused : GroupUpload::kFailed;
}

bool KestrelKeyboardDevice::SaveCustomGroupAs(int group) {
    if (group < 0 || group >= static_cast<int>(light::kMaxCustomGroups)) return false;
    // The colours are copied before the profile lock is taken.
    const std::vector<uint32_t> colours = Lights().Colours();
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    if (!profile_.Held().SetCustomGroup(static_cast<size_t>(group), colours)) return false;
    SaveProfile();
    return LastSaveSucceeded();
}

bool KestrelKeyboardDevice::CustomUpload() {
    // Only the custom effect sends the shown colours; true is returned even if the send itself
    // failed.
    if (Lights().Record()[light::info::kSelectItem] != light::kCustomEffect) return false;
    SendGroupImage(Lights().Colours());
    return true;
}

void KestrelKeyboardDevice::CustomPaint(int position) {
    const LightInfo record = Lights().Record();
    // Effects other than custom, and positions outside 0..LedCount()-1, are ignored.
    if (record[light::info::kSelectItem] != light::kCustomEffect || position < 0 || position >= LedCount()) {
        return;
    }
    // The key is painted with the record's fixed colour.
    PaintCustomKeys({position}, light::FixedColour(record));
}

CustomPaintOutcome KestrelKeyboardDevice::StoreAndSendCustomGroup(int group, const std::vector<uint32_t>& colours) {
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // A negative group stores nothing; for other indexes SetCustomGroup decides.
        stored = group >= 0 && profile_.Held().SetCustomGroup(static_cast<size_t>(group), colours);
        if (stored) SaveProfile();
    }
    // Sent whether or not the file was written; through the receiver the
    // colours are never sent. The outcome names the first step that did not
    // happen.
    const bool sent = CommandTransport().ReceiverMode() || SendGroupImageTo(group, colours);
    if (!stored) return CustomPaintOutcome::kNotStored;
    // Reached only when stored, so the save checked is the one just attempted.
    if (!LastSaveSucceeded()) return CustomPaintOutcome::kNotSaved;
    return sent ? CustomPaintOutcome::kPainted : CustomPaintOutcome::kNotSent;
}

CustomPaintOutcome KestrelKeyboardDevice::PaintCustomKeys(const std::vector<int>& positions,
                                                          std::optional<light::Rgb> colour) {
    const LightInfo record = Lights().Record();
    // All checks come before any change: a wrong effect or any out-of-range position leaves
    // everything as it was.
    if (record[light::info::kSelectItem] != light::kCustomEffect) return CustomPaintOutcome::kNotCustomEffect;
    const int leds = LedCount();
    for (int position : positions) {
        if (position < 0 || position >= leds) return CustomPaintOutcome::kNoSuchLight;
    }
    const int group = record[light::info::kCustomGroup];
    // The stored group is what changes: the keys shown carry the effect's
    // brightness as their level, not the levels the group keeps, so only
    // the painted keys take anything from them.
    std::vector<uint32_t> stored(static_cast<size_t>(leds), 0);
    bool storedRead = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // If the read fails, stored stays all zeros until the shown colours replace it below.
        storedRead = profile_.Held().ReadCustomGroup(static_cast<size_t>(group), stored.size(), stored);
    }
    const std::vector<uint32_t> shown = Lights().WithColours([&](std::vector<uint32_t>& buffer) {
        for (int position : positions) {
            if (static_cast<size_t>(position) >= buffer.size()) continue;
            uint32_t& led = buffer[static_cast<size_t>(position)];
            // Shown keys keep their current brightness and take the new colour; no colour clears
            // them to level 0.
            led = colour ? light::PackLed(*colour, light::LedBrightness(led)) : light::PackLed({}, 0);
        }
        return buffer;
    });
    LedColoursChanged();
    // Without a stored group (no profile loaded) the keys shown are all there is.
    if (!storedRead) stored = shown;
    for (int position : positions) {
        uint32_t& led = stored[static_cast<size_t>(position)];
        const uint8_t level = light::LedBrightness(led);
        // In the stored group a key keeps its level, or gets full level 255 when that was 0, so a
        // newly painted key is not stored dark.
        led = colour ? light::PackLed(*colour, level != 0 ? level : 255) : light::PackLed({}, 0);
    }
    return StoreAndSendCustomGroup(group, stored);
}

std::vector<uint32_t> KestrelKeyboardDevice::CustomGroupColours(int group) {
    // Always returns LedCount() entries: a missing group gives zeros, a shorter one is padded with
    // zeros and a longer one is cut.
    std::vector<uint32_t> colours(static_cast<size_t>(LedCount()), 0);
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    const auto& groups = profile_.Held().Settings().customGroups;
    if (group < 0 || static_cast<size_t>(group) >= groups.size()) return colours;
    const std::vector<uint32_t>& stored = groups[static_cast<size_t>(group)];
    std::copy_n(stored.begin(), std::min(stored.size(), colours.size()), colours.begin());
    return colours;
}

light::AudioLightSettings KestrelKeyboardDevice::AudioLight() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return profile_.Held().Settings().audioLight;
}

bool KestrelKeyboardDevice::ChangeAudioLight(const light::AudioLightSettings& settings) {
    // The record reaches the profile and the engine before the save; the result is the save's.
    SetLightEffectColour(settings.ToRecord());
    SaveProfile();
    return LastSaveSucceeded();
}

void KestrelKeyboardDevice::SelectCustomGroup(int group) {
    // Out-of-range groups are ignored. The profile's index and the shown record change together,
    // with no save and nothing sent.
    if (group < 0 || group >= static_cast<int>(light::kMaxCustomGroups)) return;
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    profile_.Held().SetCustomGroupIndex(group);
    LightInfo record = Lights().Record();
    record[light::info::kCustomGroup] = static_cast<uint8_t>(group);
    Lights().SetRecord(record);
}

// Runs when the engine starts the custom effect. The selected group is read from the profile into
// the shown colours and uploaded. A failed read leaves both the colours and the keyboard
// untouched.
void KestrelKeyboardDevice::LoadCustomGroup() {
    std::vector<uint32_t> colours(static_cast<size_t>(LedCount()), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        if (!profile_.Held().ReadCustomGroup(Lights().Record()[light::info::kCustomGroup], colours.size(), colours))
            return;
    }
    Lights().WithColours([&colours](std::vector<uint32_t>& leds) {
        // A group whose size differs from the LED count is not shown, though CustomUpload below
        // still sends the current colours.
        if (colours.size() == leds.size()) leds = colours;
    });
    LedColoursChanged();
    CustomUpload();
}

void KestrelKeyboardDevice::SaveCustomGroup() {
    const std::vector<uint32_t> colours = Lights().Colours();
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    if (!profile_.Held().Loaded()) return;
    // The profile's selected group index, when set, wins over the record's field.
    const int group =
        profile_.Held().Settings().customGroupIndex.value_or(Lights().Record()[light::info::kCustomGroup]);
    if (group >= 0 && profile_.Held().SetCustomGroup(static_cast<size_t>(group), colours)) SaveProfile();
}

// ---- Settings --------------------------------------------------------------------

int KestrelKeyboardDevice::SettingsEffectCode(const LightInfo& light) const {
    // Turns the record's effect index into the effect code the keyboard uses, through the name
    // lists.
    return light::DeviceEffectCode(lightNames_, light[light::info::kSelectItem]);
}

// Builds the settings record from the profile's light and system settings and writes it in one
// session. Being away is reported as kAway, not as a failure.
PartResult KestrelKeyboardDevice::WriteSettingsRecord() {
    PartResult result(DevicePart::kSettings);
    // Nothing to write while the keyboard is away; that is not a failure.
    if (!CommandTransport().IsOpen()) {
        result.outcome = PartOutcome::kAway;
        return result;
    }
    LightInfo light{};
    KeyboardSystemStages stages;
    uint8_t code = 0;
    {
        // Profile values are copied under the lock; the USB work runs outside it.
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        const KeyboardSettings& settings = profile_.Held().Settings();
        light = settings.light.ToRecord();
        stages = settings.system;
        code = static_cast<uint8_t>(SettingsEffectCode(light));
    }
    const uint8_t effect = light[light::info::kSelectItem];
    // For effects other than music and screen, the lights are handed to the device before the
    // record is written.
    if (effect != light::kMusicEffect && effect != light::kScreenEffect) CommandTransport().HandLightsToDevice();
    const SettingsRecord record = BuildSettingsRecord(light, stages, code);
    CommandTransport().BeginSession();
    const int written = CommandTransport().WriteData(record.data(), record.size(), 0);
    CommandTransport().EndSession();
    if (written != result::kSuccess) {
        DebugLine(std::string("keyboard: the settings record was not written: ") + DescribeResult(written));
        result.outcome = PartOutcome::kFailed;
        result.reason = std::string("the settings record was not written: ") + DescribeResult(written);
    }
    return result;
}

bool KestrelKeyboardDevice::ChangeSetting(KeyboardSetting setting, uint16_t value) {
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Without a loaded profile nothing changes and false is returned.
        if (!profile_.Held().Loaded()) return false;
        KeyboardSystemStages stages = profile_.Held().Settings().system;
        ApplySetting(stages, setting, value);
        profile_.Held().SetSystem(stages);
        SaveProfile();
    }
    // Settings that stay in the profile succeed once the save has been attempted; its result is
    // not checked.
    if (!SettingWritesDevice(setting)) return true;
    return WriteSettingsRecord().Ok();
}

// ---- Keys and macros -------------------------------------------------------------

bool KestrelKeyboardDevice::UploadKeyList(int block, const std::vector<KeyRecord>& keyList) {
    // Works on a copy of the table read at connection. Each profile key's current assignment
    // overwrites the three bytes of its device key; every other entry keeps what the keyboard
    // reported.
    if (!CommandTransport().IsOpen()) return false;
    if (!keyTableValid_.load()) {
        DebugLine("keyboard: no key table was read from this keyboard since it connected; the key upload is refused");
        return false;
    }
    std::vector<uint8_t> table;
    KeyPositionMaps maps;
    {
        std::lock_guard<std::mutex> lock(mapsMutex_);
        table = deviceKeyTable_;
        maps = maps_;
    }
    std::array<uint8_t, kInfoBlockSize> info{};
    // The cached information block is refreshed on the way; a failed read keeps the old one.
    if (CommandTransport().ReadInfoBlock(info.data()) == result::kSuccess) infoBlock_ = info;
    // Only positions that both the key list and the map cover are written.
    const size_t positions = std::min(keyList.size(), maps.deviceKey.size());
    for (size_t p = 0; p < positions; ++p) {
        const size_t j = maps.deviceKey[p];
        // Example: position 10 mapped to device key 4 writes table bytes 12, 13 and 14. Unmapped
        // keys and indexes past the table are skipped.
        if (j == kNoDeviceKey || 3 * j + 2 >= table.size()) continue;
        const AssignmentSlot& current = keyList[p].current;
        table[3 * j] = current.type;
        table[3 * j + 1] = current.byte1;
        table[3 * j + 2] = current.byte2;
    }
    CommandTransport().SetKeyTableLength(static_cast<uint16_t>(table.size()));
    CommandTransport().BeginSession();
    const int written = CommandTransport().WriteKeyTable(table.data(), block);
    CommandTransport().EndSession();
    if (written != result::kSuccess) {
        DebugLine(std::string("keyboard: the key table was not written: ") + DescribeResult(written));
        return false;
    }
    return true;
}

PartResult KestrelKeyboardDevice::WriteKeyTable() {
    PartResult result(DevicePart::kKeys);
    if (!CommandTransport().IsOpen()) {
        result.outcome = PartOutcome::kAway;
        return result;
    }
    if (!keyTableValid_.load()) {
        result.outcome = PartOutcome::kRefused;
        result.reason = "no key table was read from this keyboard since it connected";
        DebugLine("keyboard: no key table was read from this keyboard since it connected; the key upload is refused");
        return result;
    }
    if (!UploadKeyList(0, KeyList())) {
        result.outcome = PartOutcome::kFailed;
        result.reason = "the key table was not written";
    }
    return result;
}

bool KestrelKeyboardDevice::SetKeyAssignment(int position, Assignment assignment) {
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Negative positions, and ones the profile refuses, change nothing.
        if (position < 0 || !profile_.Held().SetKeyAssignment(static_cast<size_t>(position), assignment)) return false;
        SaveProfile();
    }
    // The page labels are refreshed before the write, whatever its outcome.
    RemapKeys();
    return WriteKeyTable().outcome == PartOutcome::kWritten;
}

bool KestrelKeyboardDevice::RestoreKeyDefault(int position) {
    std::vector<KeyRecord> keys = KeyList();
    if (position < 0 || static_cast<size_t>(position) >= keys.size()) return false;
    // Restores a key by assigning its default bytes through the same path, which saves and writes.
    return SetKeyAssignment(position, keys[static_cast<size_t>(position)].defaults.Bytes());
}

// Reads every macro, checks the image against the keyboard's macro memory and writes it in one
// session. The checks run in a fixed order so each result names one cause: no folder or no macros
// is nothing to write; then an unreadable list fails, an unreadable information block fails, away,
// and finally overflow refuses.
PartResult KestrelKeyboardDevice::WriteMacroImage(std::chrono::milliseconds lockWait) {
    PartResult result(DevicePart::kMacros);
    const auto failed = [&result](PartOutcome outcome, std::string reason) {
        result.outcome = outcome;
        result.reason = std::move(reason);
        return result;
    };
    // Starts from the cached block; a successful read below replaces it.
    size_t units = infoBlock_[6];
    bool infoUnreadable = false;
    if (CommandTransport().IsOpen()) {
        std::array<uint8_t, kInfoBlockSize> info{};
        if (CommandTransport().ReadInfoBlock(info.data()) == result::kSuccess) {
            infoBlock_ = info;
            units = info[6];
        } else {
            infoUnreadable = true;
        }
    }
    const std::string folder = Binding().UserDataFolder();
    if (folder.empty()) return failed(PartOutcome::kNothingToWrite, {});
    MacroList list(folder);
    list.SetLockWait(lockWait);
    std::vector<std::vector<MacroEvent>> macros;
    // A list or macro file that cannot be read sends nothing rather than an
    // empty or partial image.
    if (const MacroListResult read = list.ReadAllEvents(macros); !read) {
        DebugLine("keyboard: the macros were not written: " + read.reason);
        return failed(PartOutcome::kFailed, read.reason);
    }
    if (macros.empty()) return failed(PartOutcome::kNothingToWrite, {});
    // Without the block the size of the macro memory is unknown: the macros
    // must not be measured against a stale or empty one.
    if (infoUnreadable) {
        DebugLine("keyboard: the information block could not be read; the macros were not sent");
        return failed(PartOutcome::kFailed, "the information block could not be read, so the size of the macro "
                                            "memory is unknown; the macros were not sent");
    }
    // Away (unplugged even while the block was read), the size of its macro
    // memory is unknown: measuring against a stale or empty block would
    // report events too many that are not.
    if (!CommandTransport().IsOpen()) return failed(PartOutcome::kAway, {});
    // Example: 40 units give 5120 bytes. A larger image yields a positive count of excess events,
    // and nothing is sent.
    const int overflow = MacroImageOverflow(MacroImageSize(macros), kMacroUnitBytes * units);
    if (overflow > 0) {
        result.excess = overflow;
        return failed(PartOutcome::kRefused,
                      std::to_string(overflow) + " macro events too many for the keyboard's memory");
    }
    const std::vector<uint8_t> image = BuildMacroImage(macros);
    CommandTransport().BeginSession();
    const int written = CommandTransport().WriteMacroImage(image.data(), image.size());
    CommandTransport().EndSession();
    if (written != result::kSuccess) {
        DebugLine(std::string("keyboard: the macro image was not written: ") + DescribeResult(written));
        return failed(PartOutcome::kFailed, std::string("the macro image was not written: ") + DescribeResult(written));
    }
    return result;
}

// Runs the request's steps in the given order; a failed step does not stop later ones. Write and
// profile steps each add a part result, while the names, keys and page steps add none.
ApplyResult KestrelKeyboardDevice::Apply(const ApplyRequest& request) {
    ApplyResult result;
    // The profile's own steps: done, or failed with what failed.
    const auto profileStep = [&result](bool done, const char* failure) {
        PartResult step(DevicePart::kProfile);
        if (!done) {
            step.outcome = PartOutcome::kFailed;
            step.reason = failure;
        }
        result.Add(step);
    };
    for (ApplyStep step : request.steps) {
        switch (step) {
            case ApplyStep::kLoadProfile: profileStep(LoadProfile(), "the profile could not be read"); break;
            case ApplyStep::kLoadDefaults:
                profileStep(LoadDefaultProfile(), "the default data could not be read");
                break;
            case ApplyStep::kReloadNames: ReloadKeysAndMacros(); break;
            case ApplyStep::kShowKeys: RemapKeys(); break;
            case ApplyStep::kShowPage: RefreshPage(); break;
            case ApplyStep::kWriteSettings: result.Add(WriteSettingsRecord()); break;
            case ApplyStep::kWriteMacros: result.Add(WriteMacroImage(request.lockWait)); break;
            case ApplyStep::kWriteKeys: result.Add(WriteKeyTable()); break;
            case ApplyStep::kSaveProfile:
                SaveProfile();
                profileStep(LastSaveSucceeded(), "the profile could not be saved");
                break;
        }
    }
    return result;
}

// ---- Page ------------------------------------------------------------------------

void KestrelKeyboardDevice::RemapKeys() {
    IDeviceView* page = View();
    if (page == nullptr) return;
    std::vector<KeyRecord> keys;
    std::vector<std::string> macros;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        keys = profile_.Held().Settings().keys;
        macros = macroNames_;
    }
    const std::vector<KeyLabel> labels =
        BuildKeyLabels(keys, macros, [page](std::string_view key) { return page->Translate(std::string(key)); });
    // The page's key positions are 0..keyCount-1.
    const size_t pageKeys = static_cast<size_t>(std::max(Description().pageKeyCount, 0));
    // Labels beyond the page's key count are dropped; a label that is not shown leaves its button
    // as it is.
    for (size_t p = 0; p < labels.size() && p < pageKeys; ++p) {
        if (!labels[p].shown) continue;
        page->ShowKeyInfo(p, labels[p].title, labels[p].text, labels[p].unchanged);
    }
}

void KestrelKeyboardDevice::OnFunctionShown(DeviceFunction function) {
    // The key lights show the effect on the lighting tab only: repaint them.
    NotifyLightFrame();
    IDeviceView* page = View();
    const bool lighting = function == DeviceFunction::kLighting;
    // Only the lighting and keys tabs touch the lighting-only buttons: enabled on lighting,
    // disabled on keys.
    if (page == nullptr || (!lighting && function != DeviceFunction::kKeys)) return;
    const size_t pageKeys = static_cast<size_t>(std::max(Description().pageKeyCount, 0));
    for (size_t position : kLightingOnlyKeys) {
        if (position < pageKeys) page->SetKeyEnabled(position, lighting);
    }
}

// ---- Listeners -------------------------------------------------------------------

void KestrelKeyboardDevice::OnKindEvent(uint16_t code, bool receiverChannel) {
    // Events from the receiver channel are ignored.
    if (receiverChannel) return;
    // Example: code 0x0523 is operation value 0x23 of type 1, and 0x0623 is the same value with
    // type 2.
    if (code >= 0x0500 && code <= 0x05FF) {
        OnKeyboardOperation(code - 0x0500, 1);
    } else if (code >= 0x0600 && code <= 0x06FF) {
        OnKeyboardOperation(code - 0x0600, 2);
    }
}

void KestrelKeyboardDevice::OnKeyboardOperation(int value, int type) {
    // The last operation is kept even when it maps to no key position.
    lastOperationValue = value;
    lastOperationType = type;
    // Turns the keyboard's key number into a page position; a negative result means the key is
    // unmapped.
    const int position = Maps().PositionOfDeviceKey(value);
    if (position < 0) return;
    // The reactive fade effect lights keys on presses only.
    if (type == light::kKeyReleased && effects_.EffectIndex() == 16) return;
    effects_.OnKeyEvent(position, type);
}

// ---- State -----------------------------------------------------------------------

KeyPositionMaps KestrelKeyboardDevice::Maps() const {
    // Each accessor returns a copy taken under mapsMutex_, so callers never hold the lock.
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return maps_;
}

int KestrelKeyboardDevice::KeyCount() const {
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return keyCount_;
}

std::vector<uint8_t> KestrelKeyboardDevice::DeviceKeyTable() const {
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return deviceKeyTable_;
}

std::vector<uint8_t> KestrelKeyboardDevice::LedMap() const {
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return ledMap_;
}

SettingsRecord KestrelKeyboardDevice::LastReadBackRecord() const {
    std::lock_guard<std::mutex> lock(mapsMutex_);
    return lastReadBack_;
}

std::vector<std::string> KestrelKeyboardDevice::MacroNames() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return macroNames_;
}

int KestrelKeyboardDevice::MacroMemoryBytes() const {
    // Uses the cached information block without reading it again, at 128 bytes per unit.
    return static_cast<int>(kMacroUnitBytes * infoBlock_[6]);
}

void KestrelKeyboardDevice::FeedAudioSpectrum(const light::AudioBandLevels& levels) {
    effects_.FeedAudioSpectrum(levels);
}

void KestrelKeyboardDevice::TryEffect(int effect) {
    LightInfo light = CurrentLight();
    light[light::info::kSelectItem] = static_cast<uint8_t>(effect);
    // Only the engine restarts; the profile and the light record stay unchanged.
    effects_.Restart(light, false);
    NoticeShownEffect();
}

std::vector<std::vector<uint32_t>> KestrelKeyboardDevice::PreviewFrames(std::optional<int> effect, size_t count) {
    if (effect) TryEffect(*effect);
    // The engine is stepped here instead of by the light thread, so each
    // frame is exactly one step.
    StopEffectThread();
    std::vector<uint32_t> colours = Lights().Colours();
    std::vector<std::vector<uint32_t>> frames;
    frames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each frame is a copy taken after one engine step, starting from the current colours.
        effects_.Step(colours);
        frames.push_back(colours);
    }
    return frames;
}

}  // namespace ivra
