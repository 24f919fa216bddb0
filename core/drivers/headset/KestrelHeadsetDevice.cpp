/*
 * Drives the Kestrel USB headset. On connection it reads the active slot's light record back,
 * loads the profile, starts the sound part and starts the effect thread; light changes go to the
 * profile file and, as a settings record, into slot 0. The effect thread steps the current effect
 * or forwards synchronised frames, hands the colours to a HeadsetLedReporter that sends them as
 * LED output reports, then sleeps until the next tick that can change a colour, a keep-alive or a
 * retry. The recursive profile lock guards the profile and light names, stateMutex_ guards the
 * slot record and reporterMutex_ guards the reporter. Where the profile lock and stateMutex_ are
 * both held, the profile lock is taken first.
 */
#include "drivers/headset/KestrelHeadsetDevice.h"

#include <algorithm>
#include <filesystem>

#include "audio/AudioPropertyNames.h"
#include "base/DebugOutput.h"
#include "drivers/ActiveSlotRead.h"
#include "drivers/EffectRows.h"
#include "models/lighting/EffectTicks.h"
#include "models/lighting/LightRecordLayout.h"
#include "models/lighting/RecordedEffects.h"

namespace ivra {

namespace {
// Enough to tell that a still effect painted everything; keeps the count small.
constexpr uint64_t kMaxCountedStillPasses = 1000;
}  // namespace

namespace {

constexpr const char* kEffectThreadExit = "MS灯光线程设定退出";
// The effects whose colours stand still once painted.
constexpr uint8_t kSteadyEffect = 3;
constexpr uint8_t kOffEffect = 8;
// After a refused LED report, how long the thread waits before it tries
// the frame again.
constexpr uint64_t kReportRetryMs = 200;
// The slot every write goes to.
constexpr uint8_t kWrittenSlot = 0;

// Copies the part result with its outcome and reason replaced.
PartResult Outcome(PartResult result, PartOutcome outcome, std::string reason) {
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

DeviceCapabilities HeadsetCapabilities() {
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kLinear;
    // Thirteen, matching the number of LEDs the LED reports carry.
    capabilities.lights.ledCount = static_cast<int>(kHeadsetLeds);
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    capabilities.lights.effects = SharedNineEffects();
    capabilities.power.battery = true;
    capabilities.power.charger = true;
    return capabilities;
}

// The range a property's value takes, as the panels and the command line
// show it: levels 0..100, band levels, the voice selection, switches 0/1.
AudioPropertyCapability AudioCapabilityOf(const AudioPropertyReading& reading) {
    AudioPropertyCapability capability;
    // Named endpoint/property, so a property name is paired with the endpoint it was read from.
    capability.name = reading.endpoint + "/" + reading.name;
    capability.available = reading.available;
    const std::string& name = reading.name;
    // Example: a name containing ScalarControl gets a maximum of 100, and one starting with
    // EQ_Slider gets the band-level range. The voice selection gets kVoiceChoices - 1, and any
    // other property gets the 0/1 switch maximum of 1.
    if (name.find("ScalarControl") != std::string::npos) {
        capability.max = 100;
    } else if (name.rfind("EQ_Slider", 0) == 0) {
        capability.min = kMinBandLevel;
        capability.max = kMaxBandLevel;
    } else if (name == audio_property::kVoiceChangerSelection) {
        capability.max = kVoiceChoices - 1;
    } else {
        capability.max = 1;
    }
    return capability;
}

}  // namespace

// The reporter's send callback routes each report to SendLedReport. Capabilities are published
// here without audio; PublishAudioCapabilities adds it once the sound part has its properties.
KestrelHeadsetDevice::KestrelHeadsetDevice(const DriverContext& context)
    : KestrelUSBDevice(context), effects_(context.clock), effectThread_(kEffectThreadExit, kMainThreadStopBoundMs, 0),
      reporter_([this](const uint8_t* report, size_t length) { return SendLedReport(report, length); }),
      audio_(context.audio, *this) {
    SetClassName("KestrelDE6533Device");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    PublishCapabilities(HeadsetCapabilities());
    SetParts({.lighting = &lightingPart_, .power = &SharedPower(), .audio = &audio_});
}

KestrelHeadsetDevice::~KestrelHeadsetDevice() {
    // Called from this class's destructor, so virtual calls that Shutdown makes still reach this
    // class's overrides while its members exist.
    Shutdown();
}

void KestrelHeadsetDevice::OnLightStreamingChanged() {
    // The light thread runs the effect or sends synchronised frames; it looks again.
    effectThread_.Wake();
}

void KestrelHeadsetDevice::OnSynchronisedFrame() {
    effectThread_.Wake();
}

void KestrelHeadsetDevice::StopOwnThreads() {
    StopEffectThread();
}

void KestrelHeadsetDevice::PublishAudioCapabilities() {
    DeviceCapabilities capabilities = HeadsetCapabilities();
    for (const AudioPropertyReading& reading : audio_.Properties()) {
        capabilities.audio.push_back(AudioCapabilityOf(reading));
    }
    PublishCapabilities(std::move(capabilities));
}

// ---- Connection, page and read-back ---------------------------------------------

void KestrelHeadsetDevice::AttachPage() {
    KestrelUSBDevice::AttachPage();
    // Forgetting what the previous page showed makes the next PaintLightFrame repaint every shown
    // position.
    painted_.clear();
    audio_.SetPhysicalDevice(Identity().physicalDevice);
    audio_.StartUp();
    PublishAudioCapabilities();
}

bool KestrelHeadsetDevice::ReadRecord(ReadBackResult& result) {
    DeviceTransport& transport = CommandTransport();
    if (!transport.IsOpen()) return false;
    std::array<uint8_t, kSlotLightReadBackSize> reply{};
    // Fails when the active slot could not be read, and the kept record is then left untouched.
    if (!ReadActiveSlotRecord(transport, reply, kSlotLightReadStride, "headset", result)) return false;
    // The names are fetched before stateMutex_ is taken, because LightNames locks the profile
    // mutex and this file never takes the profile lock inside stateMutex_.
    light::LightNameLists names = LightNames();
    std::lock_guard<std::mutex> lock(stateMutex_);
    record_.TakeReadBack(static_cast<uint8_t>(result.slot), reply.data(), reply.size(), names);
    result.record.assign(reply.begin(), reply.end());
    return true;
}

void KestrelHeadsetDevice::SyncOnConnect() {
    // Names come first because ReadRecord passes them to the record it reads.
    ReloadNames();
    ReadBackResult ignored;
    // A closed transport is not reported here; only a read that failed on an open one is.
    if (!ReadRecord(ignored) && CommandTransport().IsOpen()) {
        DebugLine("headset sync: the settings record could not be read; its kept bytes stay as they were");
    }
    RefreshPowerStatus();
    // Loading the profile reloads the light state, so a loaded profile's light record replaces
    // what was just read from the headset.
    LoadProfile();
    audio_.SetPhysicalDevice(Identity().physicalDevice);
    audio_.ReadCurrentValues();
    PublishAudioCapabilities();
    RefreshPage();
    // The thread is stopped and the reporter forgotten, so the first frame after the connection is
    // sent in full whatever was sent before.
    effectThread_.Stop();
    {
        std::lock_guard<std::mutex> lock(reporterMutex_);
        reporter_.Forget();
    }
    if (LightControlEnabled()) {
        StartEffectThread();
    } else {
        // Remembered so that SetLightControl(true) can start the thread later.
        effectWanted_ = true;
    }
}

ReadBackResult KestrelHeadsetDevice::ReadBackSettings() {
    // Reading the device back gives it its own lights again.
    SetLightStreaming(false);
    using ReadOutcome = ReadBackResult::Outcome;
    // Early returns leave the outcome as ReadBackResult constructs it; only a completed read
    // reaches kStored or kNotSaved.
    ReadBackResult result;
    if (!CommandTransport().IsOpen()) {
        RefreshPage();
        return result;
    }
    if (!ReadRecord(result)) {
        RefreshPage();
        return result;
    }
    bool saved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        LightInfo light{};
        {
            std::lock_guard<std::mutex> state(stateMutex_);
            // AsLight gets the profile's light as its base when a profile is loaded, otherwise the
            // current light record.
            light = record_.AsLight(profile_.Held().Loaded() ? profile_.Held().Light() : Lights().Record());
        }
        Lights().SetRecord(light);
        if (profile_.Held().Loaded()) {
            profile_.Held().SetLight(light);
            SaveProfile();
            saved = profile_.LastSaveSucceeded();
        }
    }
    ReloadLightState();
    RefreshPowerStatus();
    RefreshPage();
    // kStored is set only when a profile is loaded and its save succeeded. A read with no profile
    // loaded ends as kNotSaved.
    result.outcome = saved ? ReadOutcome::kStored : ReadOutcome::kNotSaved;
    return result;
}

// ---- Profile ------------------------------------------------------------------------

void KestrelHeadsetDevice::EnsureProfileFiles() {
    profile_.EnsureFiles();
}

std::string KestrelHeadsetDevice::GetProfilePath() {
    return profile_.Path();
}

bool KestrelHeadsetDevice::LoadProfile() {
    // The names and light state are reloaded even when the load fails, so the lights then fall
    // back to the current record.
    const bool loaded = profile_.Load();
    ReloadNames();
    ReloadLightState();
    return loaded;
}

bool KestrelHeadsetDevice::LoadDefaultProfile() {
    // Only the light state follows the defaults; the names are left as they were.
    if (!profile_.LoadDefaults()) return false;
    ReloadLightState();
    return true;
}

void KestrelHeadsetDevice::SaveProfile() {
    profile_.Save();
}

void KestrelHeadsetDevice::ReloadNames() {
    ProfileBinding::Names names = Binding().LoadNames(Description().modelIndex);
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    lightNames_ = std::move(names.lights);
}

Json::Value KestrelHeadsetDevice::DeviceSection() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    // Loads lazily. LoadProfile reaches ReloadLightState, which locks this recursive mutex again
    // on the same thread.
    if (!profile_.Held().Loaded()) LoadProfile();
    const Json::Value& section = profile_.Held().Section();
    // A copy is returned, or an empty object when the section is not one.
    return section.isObject() ? section : Json::Value(Json::objectValue);
}

bool KestrelHeadsetDevice::ModifyDeviceSection(const std::function<void(Json::Value&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    if (!profile_.Held().Loaded() && !LoadProfile()) return false;
    // Copied before the change so a failed save can put the section back.
    const Json::Value before = profile_.Held().Section();
    if (!profile_.Held().ChangeSection(change)) return false;
    SaveProfile();
    if (profile_.LastSaveSucceeded()) return true;
    // Not written: the change is not kept either.
    profile_.Held().RestoreSection(before);
    return false;
}

// ---- Lights ---------------------------------------------------------------------------

void KestrelHeadsetDevice::ReloadLightState() {
    LightInfo record{};
    std::vector<LightInfo> perLed;
    std::vector<light::RecordedStep> steps;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Without a profile the light state stays what the headset said.
        record = profile_.Held().Loaded() ? profile_.Held().Light() : Lights().Record();
        if (profile_.Held().Loaded())
            perLed = profile_.Held().PerLedLights(static_cast<size_t>(std::max(LedCount(), 0)));
        const size_t builtIn = lightNames_.names.size();
        const unsigned effect = record[light::info::kSelectItem];
        // Effect indexes past the built-in names select a recorded effect. With 9 built-in names,
        // index 11 loads recorded effect 2 from the light config.
        if (effect >= builtIn && profile_.Held().Loaded()) {
            steps = light::LoadRecordedSteps(std::filesystem::path(Binding().UserDataFolder()),
                                             profile_.Held().LightConfig(), static_cast<unsigned>(effect - builtIn));
        }
        Lights().SetRecord(record);
        std::lock_guard<std::mutex> state(stateMutex_);
        record_.TakeLight(record);
    }
    // Sized to the LED count whether the profile gave fewer entries, more or none; missing
    // positions get value-initialised records.
    perLed.resize(static_cast<size_t>(std::max(LedCount(), 0)));
    Lights().SetPerLedRecords(perLed);
    effects_.SetPerKeyList(std::move(perLed));
    effects_.SetRecordedSteps(std::move(steps));
    // The effects get the per-LED list, steps and record only after the profile lock is released.
    effects_.ApplyRecord(record);
    LightChanged();
}

void KestrelHeadsetDevice::LightChanged() {
    // Makes the next effect pass treat its colours as changed, so they are sent and the still
    // count starts again.
    republish_ = true;
    effectThread_.Wake();
}

LightInfo KestrelHeadsetDevice::CurrentLight() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return Lights().Record();
}

light::LightNameLists KestrelHeadsetDevice::LightNames() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return lightNames_;
}

SlotLightBytes KestrelHeadsetDevice::StoredRecord() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return record_.Stored();
}

PartResult KestrelHeadsetDevice::WriteSettingsRecord() {
    PartResult result(DevicePart::kSettings);
    DeviceTransport& transport = CommandTransport();
    // An away headset gives kAway with no reason rather than a failure.
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    LightInfo light{};
    light::LightNameLists names;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        light = profile_.Held().Loaded() ? profile_.Held().Light() : Lights().Record();
        names = lightNames_;
    }
    SlotLightBytes bytes{};
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // The slot record takes the light first, so the bytes written are built from the record
        // being applied.
        record_.TakeLight(light);
        bytes = record_.ForDevice(names);
    }
    transport.BeginSession();
    // Always written at slot 0's offset, whichever slot the read-back found active.
    const int written = transport.WriteData(bytes.data(), bytes.size(), SlotLightRecord::WriteOffset(kWrittenSlot));
    transport.EndSession();
    if (written != result::kSuccess) {
        const std::string reason = std::string("the settings record was not written: ") + DescribeResult(written);
        DebugLine("headset: " + reason);
        return Outcome(result, PartOutcome::kFailed, reason);
    }
    return result;
}

ChangeResult KestrelHeadsetDevice::ChangeLight(const LightInfo& record) {
    // A light change of its own takes the device out of synchronised lighting.
    SetLightStreaming(false);
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetLight(record);
        // Without a loaded profile SetLight refuses, so nothing is saved or written and the reload
        // below leaves the light as it was.
        if (stored) SaveProfile();
    }
    ReloadLightState();
    ChangeResult result;
    result.saved = stored && LastSaveSucceeded();
    if (!stored) return result;
    const PartResult written = WriteSettingsRecord();
    // A change made while the headset is away reaches it at the next connection.
    result.written = written.outcome == PartOutcome::kWritten || written.outcome == PartOutcome::kAway;
    return result;
}

ApplyResult KestrelHeadsetDevice::Apply(const ApplyRequest& request) {
    ApplyResult result;
    // Adds one profile part result per profile step, marked failed with the given reason when the
    // step did not succeed.
    const auto profileStep = [&result](bool done, const char* failure) {
        PartResult step(DevicePart::kProfile);
        if (!done) {
            step.outcome = PartOutcome::kFailed;
            step.reason = failure;
        }
        result.Add(step);
    };
    // Steps run in the order the request lists them.
    for (ApplyStep step : request.steps) {
        switch (step) {
            case ApplyStep::kLoadProfile:
                // ApplyHeldValues below runs even when this load fails.
                profileStep(LoadProfile(), "the profile could not be read");
                // The sound filters follow the profile now loaded.
                audio_.ApplyHeldValues();
                break;
            case ApplyStep::kLoadDefaults:
                profileStep(LoadDefaultProfile(), "the default data could not be read");
                break;
            case ApplyStep::kReloadNames: ReloadNames(); break;
            case ApplyStep::kShowPage: RefreshPage(); break;
            case ApplyStep::kWriteSettings: result.Add(WriteSettingsRecord()); break;
            case ApplyStep::kSaveProfile:
                SaveProfile();
                profileStep(LastSaveSucceeded(), "the profile could not be saved");
                break;
            // The headset has no keys and no macros.
            case ApplyStep::kShowKeys:
            case ApplyStep::kWriteMacros:
            case ApplyStep::kWriteKeys: break;
        }
    }
    return result;
}

// ---- Page painting ------------------------------------------------------------------

void KestrelHeadsetDevice::PushLightFrame() {
    PaintLightFrame();
}

void KestrelHeadsetDevice::PaintLightFrame() {
    // Nothing is painted while the lights are not under the program's control or no page is
    // attached.
    if (!LightControlEnabled()) return;
    IDeviceView* page = View();
    if (page == nullptr) return;
    const std::vector<uint32_t> colours = Lights().Colours();
    // A change in the number of colours resets every cached position, so all of them are painted
    // again.
    if (painted_.size() != colours.size()) painted_.assign(colours.size(), PaintedLight{});
    for (size_t p = 0; p < colours.size(); ++p) {
        if (!page->IsLightPositionShown(p)) continue;
        const light::Rgb colour = light::LedColour(colours[p]);
        const uint8_t level = light::LedBrightness(colours[p]);
        PaintedLight& shown = painted_[p];
        // Example: a position still showing the same colour at the same level since the last paint
        // makes no ShowLight call.
        if (shown.known && shown.colour == colour && shown.level == level) continue;
        shown = {true, colour, level};
        page->ShowLight(p, true, colour, level);
    }
}

void KestrelHeadsetDevice::OnPageShown() {
    // A newly shown page gets the colours republished on the next effect pass.
    LightChanged();
}

// ---- Effect thread ------------------------------------------------------------------

void KestrelHeadsetDevice::SetLightControl(bool on) {
    SetLightControlFlag(on);
    if (on) {
        republish_ = true;
        // The thread starts only if it was wanted, the headset is connected and the thread is not
        // already running.
        if (effectWanted_.load() && CommandTransport().IsOpen() && !effectThread_.Running()) {
            effectThread_.Start([this] { return EffectPass(); });
        }
    }
    // Always woken, so a waiting pass sees the new light control state.
    effectThread_.Wake();
}

void KestrelHeadsetDevice::StartEffectThread() {
    // effectWanted_ records the wish so that SetLightControl can restart the thread after light
    // control comes back.
    effectWanted_ = true;
    effectThread_.Start([this] { return EffectPass(); });
}

void KestrelHeadsetDevice::StopEffectThread() {
    effectWanted_ = false;
    effectThread_.Stop();
}

KestrelHeadsetDevice::EffectStatus KestrelHeadsetDevice::EffectThreadStatus() const {
    // Taken under reporterMutex_ because the effect thread offers frames to the reporter at the
    // same time.
    std::lock_guard<std::mutex> lock(reporterMutex_);
    return {effectPasses_.load(), reporter_.Stats(), effectThread_.CurrentWait()};
}

bool KestrelHeadsetDevice::SendLedReport(const uint8_t* report, size_t length) {
    // A false return makes the reporter count the frame as failed and drop it from its memory.
    return CommandTransport().channelA.SendOutputReport(report, length);
}

bool KestrelHeadsetDevice::EffectPass() {
    DeviceTransport& transport = CommandTransport();
    IClock& clock = transport.clock();
    // Away, or the lights are not the program's: nothing to send until a
    // connection or light control wakes the thread.
    if (!transport.IsOpen() || !LightControlEnabled()) {
        effectThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // While synchronised lighting paints the headset, its frames are sent
    // from here as they come (each paint wakes the thread); the effect rests.
    if (transport.LightStreaming()) {
        std::optional<uint64_t> keepAlive;
        {
            std::lock_guard<std::mutex> lock(reporterMutex_);
            // The streamed colours go through the same reporter, so repeats are not sent and a
            // keep-alive still goes out.
            reporter_.Offer(Lights().Colours(), clock.NowMs());
            keepAlive = reporter_.KeepAliveDueMs();
        }
        // With no keep-alive due (nothing sent since the start, a Forget or a refusal), the thread
        // looks again after 200 ms.
        effectThread_.WaitUntil(clock, keepAlive ? *keepAlive : clock.NowMs() + kReportRetryMs);
        return true;
    }
    // The passes the thread slept through could not change the colours
    // (it sleeps only until the next one that can); they count all the same.
    const uint64_t tick = light::EffectTickAt(clock.NowMs());
    // Example: with the last tick at 100 and now at 104, elapsed is 4, so three passes are skipped
    // and one is run. The first pass, or a wake within the same tick, counts as one.
    const uint64_t elapsed = lastPassTick_ != 0 && tick > lastPassTick_ ? tick - lastPassTick_ : 1;
    if (elapsed > 1) effects_.SkipPasses(elapsed - 1);
    lastPassTick_ = tick;
    // Taking the flag resets it, and it forces this pass's frame to count as changed.
    const bool again = republish_.exchange(false);
    if (again) stillPasses_ = 0;
    std::vector<uint32_t> colours;
    // The pass runs on the shared colour buffer. differs is true when republishing or when the
    // buffer no longer matches the last published colours, and colours keeps a copy for the
    // reporter.
    const bool changed = Lights().WithColours([this, again, &colours](std::vector<uint32_t>& buffer) {
        effects_.Pass(buffer);
        const bool differs = again || buffer != publishedColours_;
        if (differs) publishedColours_.assign(buffer.begin(), buffer.end());
        colours = buffer;
        return differs;
    });
    ++effectPasses_;
    std::optional<uint64_t> keepAlive;
    {
        std::lock_guard<std::mutex> lock(reporterMutex_);
        // The reporter is offered every pass; it sends only changes and keep-alives.
        reporter_.Offer(colours, clock.NowMs());
        keepAlive = reporter_.KeepAliveDueMs();
    }
    if (changed) {
        stillPasses_ = 0;
        NotifyLightFrame();
    } else {
        // Unchanged passes accumulate, with each pass adding at most 1000 however long the thread
        // slept.
        stillPasses_ += static_cast<unsigned>(std::min<uint64_t>(elapsed, kMaxCountedStillPasses));
    }
    // A refused report is tried again a little later.
    const uint64_t retryAt = keepAlive ? *keepAlive : clock.NowMs() + kReportRetryMs;
    // A still effect has painted everything once a whole step went by
    // without a change: the thread rests until the keep-alive or a change.
    const uint8_t effect = effects_.EffectIndex();
    // Example: with 10 passes per step, a steady or off effect rests once 12 unchanged passes are
    // counted.
    const bool still = (effect == kSteadyEffect || effect == kOffEffect) && stillPasses_ > effects_.PassesPerStep() + 1;
    if (still) {
        effectThread_.WaitUntil(clock, retryAt);
        return true;
    }
    // Sleeps until the start of the tick at which the effect can next change, but no later than
    // the keep-alive or retry time.
    const uint64_t nextTick = light::TickStartMs(light::EffectTickAt(clock.NowMs()) + effects_.PassesUntilChange());
    effectThread_.WaitUntil(clock, std::min(nextTick, retryAt));
    return true;
}

void KestrelHeadsetDevice::TryEffect(int effect) {
    LightInfo light = CurrentLight();
    // Only this copy of the record gets the new effect; the profile and the stored slot record are
    // untouched.
    light[light::info::kSelectItem] = static_cast<uint8_t>(effect);
    effects_.Restart(light);
    LightChanged();
}

std::vector<std::vector<uint32_t>> KestrelHeadsetDevice::PreviewFrames(std::optional<int> effect, size_t count) {
    if (effect) TryEffect(*effect);
    // Stepped here instead of by the effect thread, so each frame is one step.
    StopEffectThread();
    std::vector<uint32_t> colours = Lights().Colours();
    std::vector<std::vector<uint32_t>> frames;
    frames.reserve(count);
    // Each frame is a copy of the buffer after one more step. A count of 0 gives no frames but
    // still leaves the thread stopped.
    for (size_t i = 0; i < count; ++i) {
        effects_.Step(colours);
        frames.push_back(colours);
    }
    return frames;
}

}  // namespace ivra
