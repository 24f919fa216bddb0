/*
 * Drives the mouse. On connection it reads the information block and the key table, which it keeps
 * under stateMutex_ for later key and macro uploads. It then loads the profile and starts a
 * preview thread that steps the light effect and publishes its colours to the page. Each change is
 * stored in the held profile under its recursive mutex and saved. It is then written to the mouse
 * through RunGroup, which wraps the write in a transport session with link checks. AfterChange
 * turns the save and write outcomes into a ChangeResult. Apply runs a requested list of steps in
 * order.
 */
#include "drivers/mouse/KestrelMouseDevice.h"

#include <algorithm>
#include <filesystem>

#include "base/DebugOutput.h"
#include "base/JsonHelpers.h"
#include "drivers/ActiveSlotRead.h"
#include "drivers/MacroImage.h"
#include "drivers/mouse/MouseCapabilities.h"
#include "drivers/mouse/MouseRecoilImage.h"
#include "drivers/mouse/MouseScreenSize.h"
#include "models/keys/AssignmentName.h"
#include "models/lighting/EffectTicks.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/RecordedEffects.h"
#include "models/profile/MacroList.h"

namespace ivra {

namespace {
// Enough to tell that a still effect painted everything; keeps the count small.
constexpr uint64_t kMaxCountedStillPasses = 1000;
}  // namespace

namespace {

// The first argument the preview thread is constructed with.
constexpr const char* kPreviewThreadExit = "MS灯光线程设定退出";
// The macro memory is counted in units of this size, taken from info byte 6: 64 units give 8192
// bytes.
constexpr uint32_t kMacroUnitBytes = 128;
// Event 0x11xx: the slot (low nibble) and the DPI stage (next nibble).
constexpr uint16_t kDpiStageEvent = 0x11;
// While synchronised lighting paints the mouse, how often the preview
// looks whether it has ended.
// The effects whose colours stand still once painted.
constexpr uint8_t kSteadyEffect = 3;
// With kSteadyEffect, these are the effect indexes that PreviewPass lets rest once their colours
// stop changing.
constexpr uint8_t kOffEffect = 8;

// kNotLinked is reported when the link is missing before a transfer starts, kLinkLost when it
// drops after the session began.
constexpr const char* kNotLinked = "the mouse is not linked to its receiver";
constexpr const char* kLinkLost = "the link to the mouse was lost during the transfer";

// Returns a copy of the result with the outcome and reason set; its part and any other fields are
// kept.
PartResult Outcome(PartResult result, PartOutcome outcome, std::string reason) {
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

// Used by AfterChange to set ChangeResult::written; any outcome other than these three counts as
// not reaching the device.
bool ReachedDevice(const PartResult& result) {
    // A change made while the mouse is away reaches it at the next connection.
    return result.outcome == PartOutcome::kWritten || result.outcome == PartOutcome::kNothingToWrite ||
           result.outcome == PartOutcome::kAway;
}

// The range sits in the block's bytes 11 to 15, with the two 16-bit values low byte first. With
// bytes 12 and 13 at 0x20 and 0x03, maxLevel is 0x0320, which is 800.
DpiRange RangeOf(const std::array<uint8_t, kInfoBlockSize>& info) {
    DpiRange range;
    range.step = info[11];
    range.maxLevel = info[12] | (info[13] << 8);
    range.minDpi = info[14] | (info[15] << 8);
    return range;
}

}  // namespace

KestrelMouseDevice::KestrelMouseDevice(const DriverContext& context)
    : KestrelUSBDevice(context), effects_(context.clock),
      previewThread_(kPreviewThreadExit, kMainThreadStopBoundMs, 0) {
    SetClassName("KestrelMouseDevice");
    // The capabilities published here carry no range from the mouse; SyncOnConnect publishes them
    // again once the information block gives one.
    PublishCapabilities(MouseCapabilities());
    SetParts({.lighting = &lightingPart_,
              .keys = &keysPart_,
              .macros = &macrosPart_,
              .settings = &settingsPart_,
              .power = &SharedPower(),
              .dpi = &dpiPart_,
              .recoil = &recoilPart_});
    // Every button starts as not found until a key table read at connection builds the map.
    buttonMap_.fill(kButtonNotFound);
}

KestrelMouseDevice::~KestrelMouseDevice() {
    // Runs in the destructor body, so it happens before any member is destroyed.
    Shutdown();
}

void KestrelMouseDevice::OnLightStreamingChanged() {
    // The light thread rests while synchronised lighting paints; it looks again.
    previewThread_.Wake();
}

void KestrelMouseDevice::StopOwnThreads() {
    StopPreviewThread();
}

// ---- Command groups ---------------------------------------------------------------

template <typename Command>
PartResult KestrelMouseDevice::RunGroup(PartResult result, const char* what, Command command) {
    // The link is checked three times: before the session, after BeginSession and after the
    // command. A link that is missing at the start reports kAway, while one lost once the session
    // has begun reports kFailed.
    DeviceTransport& transport = CommandTransport();
    // A closed transport is kAway with no reason; ReachedDevice counts that as reaching the mouse
    // later.
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    if (!QueryLink()) return Outcome(result, PartOutcome::kAway, kNotLinked);
    transport.BeginSession();
    if (!QueryLink()) return Outcome(result, PartOutcome::kFailed, kLinkLost);
    const int written = command(transport);
    if (!QueryLink()) return Outcome(result, PartOutcome::kFailed, kLinkLost);
    transport.EndSession();
    // A non-success code becomes kFailed with the reason "<what> was not written: <description>",
    // which is also logged.
    if (written != result::kSuccess) {
        const std::string reason = std::string(what) + " was not written: " + DescribeResult(written);
        DebugLine("mouse: " + reason);
        return Outcome(result, PartOutcome::kFailed, reason);
    }
    // On success the result is returned as the caller built it.
    return result;
}

// ---- Connection sync and read-back ------------------------------------------------

void KestrelMouseDevice::SyncOnConnect() {
    // The connection sequence: read the information block and key table when the mouse is
    // reachable, then load the profile, refresh the page and restart the preview thread. The
    // profile steps run even when the mouse cannot be read.
    DeviceTransport& transport = CommandTransport();
    // Key uploads start from a table read at this connection only.
    keyTableValid_ = false;
    // A closed transport or missing link skips all reads; the button map and key table keep their
    // previous values, but keyTableValid_ is already false, so key uploads wait.
    if (transport.IsOpen() && QueryLink()) {
        transport.BeginSession();
        std::array<uint8_t, kInfoBlockSize> info{};
        if (transport.ReadInfoBlock(info.data()) != result::kSuccess) {
            DebugLine("mouse sync: the information block could not be read; the button map stays as it was");
        } else {
            {
                std::lock_guard<std::mutex> lock(stateMutex_);
                infoBlock_ = info;
            }
            // The DPI controls take their range from the block.
            PublishCapabilities(MouseCapabilities(RangeOf(info)));
            // Byte 5 is the key count, at 3 bytes per key: 8 keys need a 24-byte read. Any count
            // above kMouseKeyTableBytes / 3 keeps the previous map.
            const size_t count = info[5];
            if (3 * count > kMouseKeyTableBytes) {
                DebugLine("mouse sync: the mouse reports " + std::to_string(count) +
                          " keys, more than its key table can hold; the button map stays as it was");
            } else {
                // The buffer has the full table size for the read and is cut to 3 * count
                // afterwards. WriteKeyTable relies on that length to compare against the count
                // reported later.
                std::vector<uint8_t> table(kMouseKeyTableBytes, 0);
                transport.SetKeyTableLength(static_cast<uint16_t>(3 * count));
                const int read = transport.ReadKeyTable(table.data());
                if (read == result::kSuccess) {
                    table.resize(3 * count);
                    transport.EndSession();
                    // The map is built outside the lock; the table, map and valid flag are then
                    // set together under it.
                    const MouseButtonMap map = BuildMouseButtonMap(table, count);
                    std::lock_guard<std::mutex> lock(stateMutex_);
                    deviceKeyTable_ = std::move(table);
                    buttonMap_ = map;
                    keyTableValid_ = true;
                } else {
                    DebugLine(std::string("mouse sync: the key table could not be read (") + DescribeResult(read) +
                              "); key uploads wait for the next connection");
                }
            }
        }
    }
    LoadProfile();
    RefreshPage();
    // Stopping first makes the thread restart against the newly loaded profile. Without light
    // control, previewWanted_ lets SetLightControl(true) start it later.
    previewThread_.Stop();
    if (LightControlEnabled()) {
        StartPreviewThread();
    } else {
        previewWanted_ = true;
    }
}

// Takes the active slot's record from the mouse into the light state and, when a profile is
// loaded, into the profile, which is then saved. The raw record is returned with the result.
ReadBackResult KestrelMouseDevice::ReadBackSettings() {
    // Reading the device back gives it its own lights again.
    SetLightStreaming(false);
    using ReadOutcome = ReadBackResult::Outcome;
    ReadBackResult result;
    DeviceTransport& transport = CommandTransport();
    // A closed transport leaves detail empty; an open one without a link gives kNotLinked. The
    // outcome stays as the result was built.
    if (!transport.IsOpen() || !QueryLink()) {
        if (transport.IsOpen()) result.detail = kNotLinked;
        RefreshPage();
        return result;
    }
    MouseReadBackRecord record{};
    // ReadActiveSlotRecord fills the result's failure details itself; only the page is refreshed
    // here.
    if (!ReadActiveSlotRecord(transport, record, kMouseSlotStride, "mouse", result)) {
        RefreshPage();
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        lastRecord_ = record;
    }
    bool saved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Parsing starts from the current light record and the effect names, under the profile
        // lock so that both come from the same moment.
        const MouseReadBack back = ParseMouseRecord(record, Lights().Record(), lightNames_);
        Lights().SetRecord(back.light);
        if (profile_.Held().Loaded()) {
            profile_.Held().SetLight(back.light);
            // A stage the mouse does not have is not taken.
            if (back.currentStage < kShownDpiStages) profile_.Held().SetCurrentStage(back.currentStage);
            SaveProfile();
            saved = profile_.LastSaveSucceeded();
        }
    }
    ReloadLightState();
    RefreshPage();
    // kNotSaved is also the outcome when no profile is loaded, since then nothing was saved.
    result.outcome = saved ? ReadOutcome::kStored : ReadOutcome::kNotSaved;
    result.record.assign(record.begin(), record.end());
    return result;
}

// ---- Profile -----------------------------------------------------------------------

void KestrelMouseDevice::EnsureProfileFiles() {
    profile_.EnsureFiles();
}

std::string KestrelMouseDevice::GetProfilePath() {
    return profile_.Path();
}

// The names and light state are reloaded even when the load fails, so the page follows whatever
// the profile now holds.
bool KestrelMouseDevice::LoadProfile() {
    const bool loaded = profile_.Load();
    ReloadKeysAndMacros();
    ReloadLightState();
    return loaded;
}

bool KestrelMouseDevice::LoadDefaultProfile() {
    // Unlike LoadProfile, this keeps the macro and light names as they were.
    if (!profile_.LoadDefaults()) return false;
    ReloadLightState();
    return true;
}

void KestrelMouseDevice::SaveProfile() {
    profile_.Save();
}

void KestrelMouseDevice::ReloadKeysAndMacros() {
    // The names are loaded before taking the profile lock and swapped in under it.
    ProfileBinding::Names names = Binding().LoadNames(Description().modelIndex);
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    macroNames_ = std::move(names.macros);
    lightNames_ = std::move(names.lights);
}

// ---- Lights --------------------------------------------------------------------------

void KestrelMouseDevice::ReloadLightState() {
    LightInfo record{};
    std::vector<light::RecordedStep> steps;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Without a profile the light state stays what the mouse said.
        record = profile_.Held().Loaded() ? profile_.Held().Settings().light.ToRecord() : Lights().Record();
        // An effect index at or above the number of built-in names refers to a recorded effect.
        // With 10 built-in names, index 12 loads recorded effect 2 from the user data folder.
        const size_t builtIn = lightNames_.names.size();
        const unsigned effect = record[light::info::kSelectItem];
        if (effect >= builtIn && profile_.Held().Loaded()) {
            steps = light::LoadRecordedSteps(std::filesystem::path(Binding().UserDataFolder()),
                                             profile_.Held().LightConfig(), static_cast<unsigned>(effect - builtIn));
        }
        Lights().SetRecord(record);
    }
    // The effect engine is updated outside the profile lock from the copies taken under it.
    effects_.SetRecordedSteps(std::move(steps));
    effects_.ApplyRecord(record);
    LightChanged();
}

void KestrelMouseDevice::LightChanged() {
    // republish_ makes the next preview pass publish its frame even when the colours match the
    // last published ones.
    republish_ = true;
    previewThread_.Wake();
}

LightInfo KestrelMouseDevice::CurrentLight() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return Lights().Record();
}

void KestrelMouseDevice::AttachPage() {
    KestrelUSBDevice::AttachPage();
    // painted_ is reset for the newly attached page.
    painted_.Forget();
}

void KestrelMouseDevice::PushLightFrame() {
    PaintLightFrame();
}

void KestrelMouseDevice::PaintLightFrame() {
    // Nothing is painted without light control or without a page.
    if (!LightControlEnabled()) return;
    IDeviceView* page = View();
    if (page == nullptr) return;
    painted_.Paint(*page, Lights().Colours());
}

void KestrelMouseDevice::OnPageShown() {
    LightChanged();
}

void KestrelMouseDevice::SetLightControl(bool on) {
    SetLightControlFlag(on);
    if (on) {
        republish_ = true;
        // The thread starts here only if a connection wanted it, the transport is open and it is
        // not already running.
        if (previewWanted_.load() && CommandTransport().IsOpen() && !previewThread_.Running()) {
            previewThread_.Start([this] { return PreviewPass(); });
        }
    }
    previewThread_.Wake();
}

void KestrelMouseDevice::StartPreviewThread() {
    previewWanted_ = true;
    previewThread_.Start([this] { return PreviewPass(); });
}

void KestrelMouseDevice::StopPreviewThread() {
    previewWanted_ = false;
    previewThread_.Stop();
}

KestrelMouseDevice::PreviewStatus KestrelMouseDevice::PreviewThreadStatus() const {
    // The three values are read separately, so they are not one consistent snapshot.
    return {previewPasses_.load(), previewFrames_.load(), previewThread_.CurrentWait()};
}

// One step of the preview thread; every path returns true. It waits with no deadline when nothing
// can change, and otherwise until the effect's next change.
bool KestrelMouseDevice::PreviewPass() {
    DeviceTransport& transport = CommandTransport();
    IClock& clock = transport.clock();
    // Away, or the lights are not the program's: nothing to paint until a
    // connection or light control wakes the thread.
    if (!transport.IsOpen() || !LightControlEnabled()) {
        previewThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // While synchronised lighting drives the mouse, the preview rests; OnLightStreamingChanged
    // wakes it.
    if (transport.LightStreaming()) {
        previewThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // A page that exists but is hidden stops the preview; with no page at all it keeps running.
    if (View() != nullptr && !View()->IsPageShowing()) {
        previewThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // The passes the thread slept through could not change the colours
    // (it sleeps only until the next one that can); they count all the same.
    const uint64_t tick = light::EffectTickAt(clock.NowMs());
    // With lastPassTick_ at 100 and tick at 104, elapsed is 4: three passes are skipped and one is
    // run. The first pass, or a tick that did not advance, counts as 1.
    const uint64_t elapsed = lastPassTick_ != 0 && tick > lastPassTick_ ? tick - lastPassTick_ : 1;
    if (elapsed > 1) effects_.SkipPasses(elapsed - 1);
    lastPassTick_ = tick;
    // The flag is cleared as it is read, so each forced republish happens once.
    const bool again = republish_.exchange(false);
    if (again) stillPasses_ = 0;
    // The colours are stepped in place under the light state's own access; the lambda returns
    // whether they differ from the last published frame.
    const bool changed = Lights().WithColours([this, again](std::vector<uint32_t>& colours) {
        effects_.Pass(colours);
        const bool differs = again || colours != publishedColours_;
        if (differs) publishedColours_.assign(colours.begin(), colours.end());
        return differs;
    });
    ++previewPasses_;
    if (changed) {
        ++previewFrames_;
        stillPasses_ = 0;
        NotifyLightFrame();
    } else {
        // The still count is capped per pass, so a long sleep adds at most 1000.
        stillPasses_ += static_cast<unsigned>(std::min<uint64_t>(elapsed, kMaxCountedStillPasses));
    }
    // A still effect has painted everything once a whole step went by
    // without a change: the thread rests until something changes.
    const uint8_t effect = effects_.EffectIndex();
    // With 10 passes per step, the thread rests once stillPasses_ reaches 12. Any change or
    // republish resets the count.
    const bool still = (effect == kSteadyEffect || effect == kOffEffect) && stillPasses_ > effects_.PassesPerStep() + 1;
    if (still) {
        previewThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // Sleeps until the start of the tick at which the effect can next change colours.
    previewThread_.WaitUntil(clock,
                             light::TickStartMs(light::EffectTickAt(clock.NowMs()) + effects_.PassesUntilChange()));
    return true;
}

void KestrelMouseDevice::TryEffect(int effect) {
    // Only the effect engine restarts with the chosen effect; the profile and the light record
    // keep the old one. The index is narrowed to a byte.
    LightInfo light = CurrentLight();
    light[light::info::kSelectItem] = static_cast<uint8_t>(effect);
    effects_.Restart(light);
    LightChanged();
}

std::vector<std::vector<uint32_t>> KestrelMouseDevice::PreviewFrames(std::optional<int> effect, size_t count) {
    if (effect) TryEffect(*effect);
    // Stepped here instead of by the preview thread, so each frame is one step.
    StopPreviewThread();
    // The frames step a copy; the shared colours and the published frame are left unchanged.
    std::vector<uint32_t> colours = Lights().Colours();
    std::vector<std::vector<uint32_t>> frames;
    frames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        effects_.Step(colours);
        frames.push_back(colours);
    }
    return frames;
}

// ---- Settings record ------------------------------------------------------------------

ScreenSize KestrelMouseDevice::ScreenFor(ScreenSize given, std::chrono::milliseconds lockWait) {
    // A known size is remembered in the user data folder and used as given. Otherwise the stored
    // size is used, and failing that the size in the last record read from the mouse.
    const std::string folder = Binding().UserDataFolder();
    if (given.Known()) {
        if (!folder.empty() && !StoreScreenSize(folder, given, lockWait)) {
            DebugLine("mouse: the screen size could not be remembered in " + folder);
        }
        return given;
    }
    if (!folder.empty()) {
        const ScreenSize stored = ReadStoredScreenSize(folder);
        if (stored.Known()) return stored;
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    return RecordScreenSize(lastRecord_);
}

PartResult KestrelMouseDevice::WriteSettingsRecord(ScreenSize screen, std::chrono::milliseconds lockWait) {
    PartResult result(DevicePart::kSettings);
    if (!CommandTransport().IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    MouseSettings settings;
    uint8_t code = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // The settings and the effect code are copied under the profile lock; the record is built
        // and written outside it.
        settings = profile_.Held().Settings();
        code = MouseEffectCode(lightNames_, settings.light.effect);
    }
    const MouseRecord record = BuildMouseRecord(settings, code, ScreenFor(screen, lockWait));
    return RunGroup(result, "the settings record", [&record](DeviceTransport& transport) {
        return transport.WriteData(record.data(), record.size(), 0);
    });
}

// ---- Keys, macros and recoil -----------------------------------------------------------

PartResult KestrelMouseDevice::WriteKeyTable() {
    PartResult result(DevicePart::kKeys);
    DeviceTransport& transport = CommandTransport();
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    // Only a table read at this connection is used as the base, since the upload rewrites that
    // table.
    if (!keyTableValid_.load()) {
        DebugLine("mouse: no key table was read from this mouse since it connected; the key upload is refused");
        return Outcome(result, PartOutcome::kRefused, "no key table was read from this mouse since it connected");
    }
    if (!QueryLink()) return Outcome(result, PartOutcome::kAway, kNotLinked);
    // The block is read again so that a different mouse on the same transport is caught by the key
    // count check below.
    std::array<uint8_t, kInfoBlockSize> info{};
    const int infoRead = transport.ReadInfoBlock(info.data());
    if (infoRead != result::kSuccess) {
        return Outcome(result, PartOutcome::kFailed,
                       std::string("the information block could not be read: ") + DescribeResult(infoRead));
    }
    std::vector<uint8_t> table;
    MouseButtonMap map{};
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        infoBlock_ = info;
        table = deviceKeyTable_;
        map = buttonMap_;
    }
    // A mouse that now reports another key count is not the one whose table
    // was read: writing that table would scramble its keys.
    if (3 * static_cast<size_t>(info[5]) != table.size()) {
        return Outcome(result, PartOutcome::kRefused,
                       "the mouse reports another number of keys than at its connection; connect it again");
    }
    // The upload starts from the mouse's own table and fills in the profile's keys through the
    // button map.
    const std::vector<uint8_t> upload = MouseKeyTableFor(std::move(table), map, KeyList());
    // The length is set before the group runs, outside the session that RunGroup opens.
    transport.SetKeyTableLength(static_cast<uint16_t>(upload.size()));
    return RunGroup(result, "the key table",
                    [&upload](DeviceTransport& t) { return t.WriteKeyTable(upload.data(), 0); });
}

PartResult KestrelMouseDevice::WriteMacroImage(std::chrono::milliseconds lockWait) {
    PartResult result(DevicePart::kMacros);
    DeviceTransport& transport = CommandTransport();
    // The cached unit count is the fallback when the transport is closed.
    size_t units = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        units = infoBlock_[6];
    }
    bool infoUnreadable = false;
    // A block that cannot be read does not stop the macro list from being read. An empty list is
    // still reported as kNothingToWrite, and only an actual send is refused.
    if (transport.IsOpen()) {
        if (!QueryLink()) return Outcome(result, PartOutcome::kAway, kNotLinked);
        std::array<uint8_t, kInfoBlockSize> info{};
        if (transport.ReadInfoBlock(info.data()) == result::kSuccess) {
            std::lock_guard<std::mutex> lock(stateMutex_);
            infoBlock_ = info;
            units = info[6];
        } else {
            infoUnreadable = true;
        }
    }
    const std::string folder = Binding().UserDataFolder();
    if (folder.empty()) return Outcome(result, PartOutcome::kNothingToWrite, {});
    MacroList list(folder);
    list.SetLockWait(lockWait);
    std::vector<std::vector<MacroEvent>> macros;
    // A list or macro file that cannot be read sends nothing rather than an
    // empty or partial image.
    if (const MacroListResult read = list.ReadAllEvents(macros); !read) {
        DebugLine("mouse: the macros were not written: " + read.reason);
        return Outcome(result, PartOutcome::kFailed, read.reason);
    }
    // No macros: the mouse keeps the ones it has.
    if (macros.empty()) return Outcome(result, PartOutcome::kNothingToWrite, {});
    if (infoUnreadable) {
        return Outcome(result, PartOutcome::kFailed,
                       "the information block could not be read, so the size of the macro memory is unknown; "
                       "the macros were not sent");
    }
    // The transport is checked again here, after the files were read.
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    const size_t size = MacroImageSize(macros);
    // The image size is checked against the memory, 128 bytes per unit; the overflow is reported
    // as a count in result.excess.
    const int overflow = MacroImageOverflow(size, kMacroUnitBytes * units);
    if (overflow > 0) {
        result.excess = overflow;
        return Outcome(result, PartOutcome::kRefused,
                       std::to_string(overflow) + " macro events too many for the mouse's memory");
    }
    // This second limit holds even when the mouse reports enough memory.
    if (size > kMaxMacroImageBytes) {
        return Outcome(result, PartOutcome::kRefused, "the macro image is larger than 65535 bytes");
    }
    const std::vector<uint8_t> image = BuildMacroImage(macros);
    return RunGroup(result, "the macro image",
                    [&image](DeviceTransport& t) { return t.WriteMacroImage(image.data(), image.size()); });
}

// The recoil files are created on first use for the current user data folder and rebuilt when the
// folder changes, repairing missing files each time. The device keeps ownership of what the
// returned pointer points to.
RecoilFiles* KestrelMouseDevice::RecoilData() {
    const std::string folder = Binding().UserDataFolder();
    std::lock_guard<std::mutex> lock(recoilMutex_);
    if (folder.empty()) return nullptr;
    if (!recoilFiles_ || recoilFolder_ != folder) {
        const std::string defaults = Binding().DefaultDataFolderFile("");
        recoilFiles_ = std::make_unique<RecoilFiles>(folder, defaults);
        recoilFolder_ = folder;
        recoilFiles_->RepairMissing();
    }
    return recoilFiles_.get();
}

PartResult KestrelMouseDevice::WriteRecoilData() {
    PartResult result(DevicePart::kRecoil);
    DeviceTransport& transport = CommandTransport();
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    if (!QueryLink()) return Outcome(result, PartOutcome::kAway, kNotLinked);
    std::array<uint8_t, kInfoBlockSize> info{};
    // A failed block read is ignored here; the recoil image does not depend on it.
    if (transport.ReadInfoBlock(info.data()) == result::kSuccess) {
        std::lock_guard<std::mutex> lock(stateMutex_);
        infoBlock_ = info;
    }
    RecoilFiles* files = RecoilData();
    if (files == nullptr) return Outcome(result, PartOutcome::kFailed, "the mouse has no data folder");
    RecoilEventArrays guns;
    // Each gun's events come from its own file, and the blocks are built from all kRecoilGuns of
    // them.
    for (int g = 0; g < kRecoilGuns; ++g) guns[static_cast<size_t>(g)] = files->Events(g);
    const std::vector<std::vector<MacroEvent>> blocks = RecoilImageEvents(guns);
    if (MacroImageSize(blocks) > kMaxMacroImageBytes) {
        return Outcome(result, PartOutcome::kRefused, "the recoil image is larger than 65535 bytes");
    }
    const std::vector<uint8_t> image = BuildMacroImage(blocks);
    // The image goes in 56-byte chunks on either path, beside other traffic.
    return RunGroup(result, "the recoil image",
                    [&image](DeviceTransport& t) { return t.WriteBuffer(image.data(), image.size()); });
}

// ---- Changes --------------------------------------------------------------------------

ChangeResult KestrelMouseDevice::AfterChange(bool stored, const PartResult& written) {
    ChangeResult result;
    // saved needs both a stored change and a successful last save.
    result.saved = stored && LastSaveSucceeded();
    result.written = ReachedDevice(written);
    return result;
}

ChangeResult KestrelMouseDevice::ChangeLight(const LightInfo& record) {
    // A light change of its own takes the device out of synchronised lighting.
    SetLightStreaming(false);
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetLight(record);
        if (stored) SaveProfile();
    }
    // The light state is reloaded either way, so a refused change leaves the preview showing the
    // profile's light.
    ReloadLightState();
    if (!stored) return AfterChange(false, PartResult(DevicePart::kSettings));
    return AfterChange(true, WriteSettingsRecord());
}

ChangeResult KestrelMouseDevice::ChangePointer(const MousePointerSettings& pointer, bool writesDevice) {
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetPointer(pointer);
        if (stored) SaveProfile();
    }
    // A pointer change that does not write the device, or was not stored, is kept in the profile
    // only.
    if (!stored || !writesDevice) return AfterChange(stored, PartResult(DevicePart::kSettings));
    return AfterChange(true, WriteSettingsRecord());
}

ChangeResult KestrelMouseDevice::ChangeStages(const std::vector<DpiStage>& stages) {
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetStages(stages);
        if (stored) SaveProfile();
    }
    if (!stored) return AfterChange(false, PartResult(DevicePart::kSettings));
    return AfterChange(true, WriteSettingsRecord());
}

ChangeResult KestrelMouseDevice::ChangeCurrentStage(int stage) {
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetCurrentStage(stage);
        if (stored) SaveProfile();
    }
    if (!stored) return AfterChange(false, PartResult(DevicePart::kSettings));
    return AfterChange(true, WriteSettingsRecord());
}

ChangeResult KestrelMouseDevice::SetKeyAssignment(int button, Assignment assignment) {
    ChangeResult refused;
    refused.accepted = false;
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        const std::vector<KeyRecord>& keys = profile_.Held().Settings().keys;
        // A button outside the key list is refused before any change is made.
        if (button < 0 || static_cast<size_t>(button) >= keys.size()) return refused;
        // The mouse must keep a left click: the only button that has it may
        // not lose it.
        const bool losesLeftClick =
            keys[static_cast<size_t>(button)].current.Bytes() == kLeftClick && !(assignment == kLeftClick);
        if (losesLeftClick) {
            const auto holders = std::count_if(keys.begin(), keys.end(),
                                               [](const KeyRecord& key) { return key.current.Bytes() == kLeftClick; });
            if (holders <= 1) return refused;
        }
        stored = profile_.Held().SetKeyAssignment(static_cast<size_t>(button), assignment);
        if (stored) SaveProfile();
    }
    // Labels are refreshed whether or not the change was stored.
    ShowButtonLabels();
    if (!stored) return AfterChange(false, PartResult(DevicePart::kKeys));
    return AfterChange(true, WriteKeyTable());
}

ChangeResult KestrelMouseDevice::RestoreKeyDefault(int button) {
    // Goes through SetKeyAssignment, so the left-click rule also applies to restoring a default.
    const std::vector<KeyRecord> keys = KeyList();
    if (button < 0 || static_cast<size_t>(button) >= keys.size()) {
        ChangeResult refused;
        refused.accepted = false;
        return refused;
    }
    return SetKeyAssignment(button, keys[static_cast<size_t>(button)].defaults.Bytes());
}

ApplyResult KestrelMouseDevice::Apply(const ApplyRequest& request) {
    ApplyResult result;
    // Each profile step adds a kProfile result, failed with the given reason when the step did not
    // succeed.
    const auto profileStep = [&result](bool done, const char* failure) {
        PartResult step(DevicePart::kProfile);
        if (!done) {
            step.outcome = PartOutcome::kFailed;
            step.reason = failure;
        }
        result.Add(step);
    };
    const ScreenSize screen = request.screen;
    // The steps run in request order and each write adds its own part result. A failed step does
    // not stop the ones after it.
    for (ApplyStep step : request.steps) {
        switch (step) {
            case ApplyStep::kLoadProfile: profileStep(LoadProfile(), "the profile could not be read"); break;
            case ApplyStep::kLoadDefaults:
                profileStep(LoadDefaultProfile(), "the default data could not be read");
                break;
            case ApplyStep::kReloadNames: ReloadKeysAndMacros(); break;
            case ApplyStep::kShowKeys: RemapKeys(); break;
            case ApplyStep::kShowPage: RefreshPage(); break;
            case ApplyStep::kWriteSettings: result.Add(WriteSettingsRecord(screen, request.lockWait)); break;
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

// ---- Page -----------------------------------------------------------------------------

void KestrelMouseDevice::RemapKeys() {
    // The names are reloaded first so the macro count below is current.
    ReloadKeysAndMacros();
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        std::vector<KeyRecord> keys = profile_.Held().Settings().keys;
        const size_t macros = macroNames_.size();
        bool changed = false;
        for (KeyRecord& key : keys) {
            // Keys of these two types carry a macro index in byte1. An index at or past the macro
            // count, such as 5 with 5 macros, falls back to the key's default.
            const bool macroType = key.current.type == 0x70 || key.current.type == 0x71;
            if (macroType && key.current.byte1 >= macros) {
                key.RestoreDefault();
                changed = true;
            }
        }
        // The profile is changed only when some key was reset, and it is not saved here.
        if (changed) profile_.Held().SetKeyList(keys);
    }
    ShowButtonLabels();
}

void KestrelMouseDevice::ShowButtonLabels() {
    IDeviceView* page = View();
    if (page == nullptr) return;
    std::vector<KeyRecord> keys;
    std::vector<std::string> macros;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        keys = profile_.Held().Settings().keys;
        macros = macroNames_;
    }
    const auto translate = [page](std::string_view key) { return page->Translate(std::string(key)); };
    // Only the first kMouseButtons keys have a label row, however long the key list is.
    for (size_t b = 0; b < keys.size() && b < kMouseButtons; ++b) {
        const Assignment current = keys[b].current.Bytes();
        const std::string text = AssignmentName(current, macros, KeyDeviceFamily::kMouse).Resolve(translate);
        // A nameless assignment leaves the button's texts as they are.
        if (text.empty()) continue;
        // The last argument tells the page whether the button still has its factory assignment.
        page->ShowKeyInfo(b, translate(kMouseButtonTable[b].languageKey), text,
                          current == kMouseButtonTable[b].factory);
    }
}

// ---- Listeners ------------------------------------------------------------------------

void KestrelMouseDevice::OnActiveProfileEvent(uint16_t code) {
    // For code 0x1123, the slot is 3 and, since the high byte is 0x11, the DPI stage is 2. Other
    // events change only the slot.
    SetActiveProfileIndex(code & 0x0F);
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        lastRecord_[mouse_record::kSlot] = static_cast<uint8_t>(code & 0x0F);
        if ((code >> 8) == kDpiStageEvent) lastRecord_[mouse_record::kCurrentStage] = (code >> 4) & 0x0F;
    }
    if ((code >> 8) == kDpiStageEvent) activeDpiStage_ = (code >> 4) & 0x0F;
    RefreshPage();
}

// ---- State ----------------------------------------------------------------------------

MouseSettings KestrelMouseDevice::ProfileSettings() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return profile_.Held().Settings();
}

std::vector<KeyRecord> KestrelMouseDevice::KeyList() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return profile_.Held().Settings().keys;
}

light::LightNameLists KestrelMouseDevice::LightNames() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return lightNames_;
}

std::vector<std::string> KestrelMouseDevice::MacroNames() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return macroNames_;
}

int KestrelMouseDevice::MacroMemoryBytes() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // The memory size is in bytes from the cached block, 0 until a block has been read.
    return static_cast<int>(kMacroUnitBytes * infoBlock_[6]);
}

DpiRange KestrelMouseDevice::Range() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Taken from the cached block, so it is the range from the last successful read.
    return RangeOf(infoBlock_);
}

std::vector<uint8_t> KestrelMouseDevice::DeviceKeyTable() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return deviceKeyTable_;
}

MouseButtonMap KestrelMouseDevice::ButtonMap() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return buttonMap_;
}

std::array<uint8_t, kInfoBlockSize> KestrelMouseDevice::InfoBlock() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return infoBlock_;
}

MouseReadBackRecord KestrelMouseDevice::LastRecord() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return lastRecord_;
}

}  // namespace ivra
