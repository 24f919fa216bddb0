#include "drivers/pad/KestrelMousePadDevice.h"

#include <algorithm>
#include <filesystem>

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

constexpr const char* kLightThreadExit = "MS灯光线程设定退出";
// While synchronised lighting paints the pad, how often the thread looks
// whether it has ended.
// The effects whose colours stand still once painted.
constexpr uint8_t kSteadyEffect = 3;
constexpr uint8_t kOffEffect = 8;
// The effect that plays the first recorded effect, besides the indices
// after the built-in ones.
constexpr uint8_t kRecordedEffect = 5;
// Every caller uses settings slot 0.
constexpr uint8_t kPadSlot = 0;

PartResult Outcome(PartResult result, PartOutcome outcome, std::string reason) {
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

KestrelMousePadDevice::KestrelMousePadDevice(const DriverContext& context)
    : KestrelUSBDevice(context), effects_(context.clock), stream_(CommandTransport()),
      lightThread_(kLightThreadExit, kMainThreadStopBoundMs, 0) {
    SetClassName("KestrelMousePadDevice");
    SetListenerExitLine(debug::kPadOrHeadsetListenerExit);
    DeviceCapabilities capabilities;
    capabilities.profiles = true;
    capabilities.lights.shape = LightZoneShape::kLinear;
    capabilities.lights.ledCount = kPadLeds;
    // Breathing, steady, blink, colour cycle and off of synchronised lighting.
    capabilities.lights.commonEffects = {2, 3, 4, 1, 8};
    capabilities.power.charger = true;
    capabilities.power.phoneType = true;
    // The lighting panel's rows for the pad: the ripples (6, 7) and the
    // recorded list (5) show no parameters; they draw with the values the
    // record holds.
    capabilities.lights.effects = SharedNineEffects();
    PublishCapabilities(capabilities);
    SetParts({.lighting = &lightingPart_, .power = &SharedPower()});
    SetLedCount(static_cast<int>(kPadLeds));
}

KestrelMousePadDevice::~KestrelMousePadDevice() {
    Shutdown();
}

void KestrelMousePadDevice::OnLightStreamingChanged() {
    // The light thread rests while synchronised lighting paints; it looks again.
    lightThread_.Wake();
}

void KestrelMousePadDevice::StopOwnThreads() {
    StopLightThread();
    stream_.Stop();
}

// ---- Connection sync and read-back ------------------------------------------------

void KestrelMousePadDevice::SyncOnConnect() {
    DeviceTransport& transport = CommandTransport();
    if (transport.IsOpen()) {
        // The pad uses no field of the information block; the exchange only
        // opens the conversation, so its results are not checked.
        transport.BeginSession();
        std::array<uint8_t, kInfoBlockSize> info{};
        transport.ReadInfoBlock(info.data());
        transport.EndSession();
    }
    LoadProfile();
    RefreshPage();
    RefreshPowerStatus();
    lightThread_.Stop();
    if (LightControlEnabled()) {
        StartLightThread();
    } else {
        lightWanted_ = true;
    }
}

ReadBackResult KestrelMousePadDevice::ReadBackSettings() {
    // Reading the device back gives it its own lights again.
    SetLightStreaming(false);
    using ReadOutcome = ReadBackResult::Outcome;
    ReadBackResult result;
    DeviceTransport& transport = CommandTransport();
    if (!transport.IsOpen()) return result;
    std::array<uint8_t, kSlotLightReadBackSize> reply{};
    if (!ReadActiveSlotRecord(transport, reply, kSlotLightReadStride, "mouse pad", result)) return result;
    const light::LightNameLists names = LightNames();
    LightInfo shown{};
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        record_.TakeReadBack(static_cast<uint8_t>(result.slot), reply.data(), reply.size(), names);
        shown = record_.AsLight(Lights().Record());
    }
    Lights().SetRecord(shown);
    effects_.ApplyRecord(shown);
    LightChanged();
    RefreshPowerStatus();
    // The pad's own change lives in the stored record only: the profile keeps
    // its light record, as the next connection's load shows.
    result.outcome = ReadOutcome::kTaken;
    result.record.assign(reply.begin(), reply.end());
    return result;
}

// ---- Profile -----------------------------------------------------------------------

void KestrelMousePadDevice::EnsureProfileFiles() {
    profile_.EnsureFiles();
}

std::string KestrelMousePadDevice::GetProfilePath() {
    return profile_.Path();
}

bool KestrelMousePadDevice::LoadProfile() {
    const bool loaded = profile_.Load();
    ReloadNames();
    ReloadLightState();
    return loaded;
}

bool KestrelMousePadDevice::LoadDefaultProfile() {
    if (!profile_.LoadDefaults()) return false;
    ReloadLightState();
    return true;
}

void KestrelMousePadDevice::SaveProfile() {
    profile_.Save();
}

void KestrelMousePadDevice::ReloadNames() {
    ProfileBinding::Names names = Binding().LoadNames(Description().modelIndex);
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    lightNames_ = std::move(names.lights);
}

light::LightNameLists KestrelMousePadDevice::LightNames() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return lightNames_;
}

// ---- Lights --------------------------------------------------------------------------

void KestrelMousePadDevice::ReloadLightState() {
    LightInfo record{};
    std::vector<LightInfo> perLed;
    std::vector<light::RecordedStep> steps;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        // Without a profile the light state stays what the pad said.
        record = profile_.Held().Loaded() ? profile_.Held().Light() : Lights().Record();
        if (profile_.Held().Loaded()) perLed = profile_.Held().LightList(kPadLeds);
        const size_t builtIn = lightNames_.names.size();
        const unsigned effect = record[light::info::kSelectItem];
        // Effect 5 plays the first recorded effect; the indices after the
        // built-in ones play theirs.
        std::optional<unsigned> recorded;
        if (effect == kRecordedEffect) recorded = 0;
        if (effect >= builtIn && builtIn > 0) recorded = effect - static_cast<unsigned>(builtIn);
        if (recorded && profile_.Held().Loaded()) {
            steps = light::LoadRecordedSteps(std::filesystem::path(Binding().UserDataFolder()),
                                             profile_.Held().LightConfig(), *recorded);
        }
        Lights().SetRecord(record);
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        record_.TakeLight(record);
    }
    effects_.SetPerKeyList(std::move(perLed));
    effects_.SetRecordedSteps(std::move(steps));
    effects_.ApplyRecord(record);
    LightChanged();
}

void KestrelMousePadDevice::LightChanged() {
    republish_ = true;
    lightThread_.Wake();
}

LightInfo KestrelMousePadDevice::CurrentLight() {
    std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
    return Lights().Record();
}

SlotLightBytes KestrelMousePadDevice::StoredRecord() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return record_.Stored();
}

std::vector<uint8_t> KestrelMousePadDevice::LastFrame() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return lastFrame_;
}

ChangeResult KestrelMousePadDevice::ChangeLight(const LightInfo& record) {
    // A light change of its own takes the device out of synchronised lighting.
    SetLightStreaming(false);
    ChangeResult result;
    bool stored = false;
    {
        std::lock_guard<std::recursive_mutex> lock(profile_.Mutex());
        stored = profile_.Held().SetLight(record);
        if (stored) SaveProfile();
    }
    ReloadLightState();
    result.saved = stored && LastSaveSucceeded();
    if (!stored) {
        result.written = false;
        return result;
    }
    const PartResult written = WriteSettings();
    // A change made while the pad is away reaches it at the next connection.
    result.written = written.Ok() || written.outcome == PartOutcome::kAway;
    return result;
}

PartResult KestrelMousePadDevice::WriteSettings() {
    PartResult result(DevicePart::kLight);
    DeviceTransport& transport = CommandTransport();
    if (!transport.IsOpen()) return Outcome(result, PartOutcome::kAway, {});
    const light::LightNameLists names = LightNames();
    SlotLightBytes bytes{};
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        bytes = record_.ForDevice(names);
    }
    transport.BeginSession();
    const int written = transport.WriteData(bytes.data(), bytes.size(), SlotLightRecord::WriteOffset(kPadSlot));
    transport.EndSession();
    if (written != result::kSuccess) {
        const std::string reason = std::string("the light settings were not written: ") + DescribeResult(written);
        DebugLine("mouse pad: " + reason);
        return Outcome(result, PartOutcome::kFailed, reason);
    }
    return result;
}

ApplyResult KestrelMousePadDevice::Apply(const ApplyRequest& request) {
    ApplyResult result;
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
            case ApplyStep::kReloadNames: ReloadNames(); break;
            case ApplyStep::kShowPage: RefreshPage(); break;
            case ApplyStep::kWriteSettings: result.Add(WriteSettings()); break;
            case ApplyStep::kSaveProfile:
                SaveProfile();
                profileStep(LastSaveSucceeded(), "the profile could not be saved");
                break;
            // The pad has no keys and no macros.
            case ApplyStep::kShowKeys:
            case ApplyStep::kWriteMacros:
            case ApplyStep::kWriteKeys: break;
        }
    }
    return result;
}

// ---- The page -----------------------------------------------------------------------

void KestrelMousePadDevice::AttachPage() {
    KestrelUSBDevice::AttachPage();
    painted_.Forget();
}

void KestrelMousePadDevice::PushLightFrame() {
    PaintLightFrame();
}

void KestrelMousePadDevice::PaintLightFrame() {
    if (!LightControlEnabled()) return;
    IDeviceView* page = View();
    if (page == nullptr) return;
    painted_.Paint(*page, Lights().Colours());
}

void KestrelMousePadDevice::OnPageShown() {
    LightChanged();
}

void KestrelMousePadDevice::SetLightControl(bool on) {
    SetLightControlFlag(on);
    if (on) {
        republish_ = true;
        if (lightWanted_.load() && CommandTransport().IsOpen() && !lightThread_.Running()) {
            lightThread_.Start([this] { return LightPass(); });
        }
    } else {
        stream_.Rest();
    }
    lightThread_.Wake();
}

// ---- The light thread -------------------------------------------------------------------

void KestrelMousePadDevice::StartLightThread() {
    lightWanted_ = true;
    lightThread_.Start([this] { return LightPass(); });
}

void KestrelMousePadDevice::StopLightThread() {
    lightWanted_ = false;
    lightThread_.Stop();
}

void KestrelMousePadDevice::SubmitFrame(const std::vector<uint32_t>& colours) {
    // Three bytes per LED, each colour scaled by the LED's brightness.
    std::vector<uint8_t> frame(3 * kPadLeds, 0);
    for (size_t i = 0; i < colours.size() && i < kPadLeds; ++i) {
        const light::Rgb colour = light::LedColour(colours[i]);
        const uint8_t level = light::LedBrightness(colours[i]);
        frame[3 * i] = light::Scale(colour.red, level);
        frame[3 * i + 1] = light::Scale(colour.green, level);
        frame[3 * i + 2] = light::Scale(colour.blue, level);
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        lastFrame_ = frame;
    }
    // Through a receiver no frames are streamed.
    if (CommandTransport().ReceiverMode()) {
        stream_.Rest();
        return;
    }
    stream_.Submit(frame);
}

bool KestrelMousePadDevice::LightPass() {
    DeviceTransport& transport = CommandTransport();
    IClock& clock = transport.clock();
    // Away, or the lights are not the program's: nothing to do until a
    // connection or light control wakes the thread.
    if (!transport.IsOpen() || !LightControlEnabled()) {
        lightThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    if (transport.LightStreaming()) {
        lightThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    // The passes the thread slept through could not change the colours
    // (it sleeps only until the next one that can); they count all the same.
    const uint64_t tick = light::EffectTickAt(clock.NowMs());
    const uint64_t elapsed = lastPassTick_ != 0 && tick > lastPassTick_ ? tick - lastPassTick_ : 1;
    if (elapsed > 1) effects_.SkipPasses(elapsed - 1);
    lastPassTick_ = tick;
    const bool again = republish_.exchange(false);
    if (again) stillPasses_ = 0;
    std::vector<uint32_t> frame;
    const bool changed = Lights().WithColours([this, again, &frame](std::vector<uint32_t>& colours) {
        effects_.Pass(colours);
        const bool differs = again || colours != publishedColours_;
        if (differs) {
            publishedColours_.assign(colours.begin(), colours.end());
            frame = publishedColours_;
        }
        return differs;
    });
    if (changed) {
        stillPasses_ = 0;
        SubmitFrame(frame);
        NotifyLightFrame();
    } else {
        stillPasses_ += static_cast<unsigned>(std::min<uint64_t>(elapsed, kMaxCountedStillPasses));
    }
    // A still effect has painted everything once a whole step went by
    // without a change: the thread rests until something changes (the
    // stream sender keeps the pad's frame alive).
    const uint8_t effect = effects_.EffectIndex();
    const bool still = (effect == kSteadyEffect || effect == kOffEffect) && stillPasses_ > effects_.PassesPerStep() + 1;
    if (still) {
        lightThread_.WaitUntil(clock, std::nullopt);
        return true;
    }
    lightThread_.WaitUntil(clock,
                           light::TickStartMs(light::EffectTickAt(clock.NowMs()) + effects_.PassesUntilChange()));
    return true;
}

void KestrelMousePadDevice::TryEffect(int effect) {
    LightInfo light = CurrentLight();
    light[light::info::kSelectItem] = static_cast<uint8_t>(effect);
    effects_.Restart(light);
    LightChanged();
}

std::vector<std::vector<uint32_t>> KestrelMousePadDevice::PreviewFrames(std::optional<int> effect, size_t count) {
    if (effect) TryEffect(*effect);
    // Stepped here instead of by the light thread, so each frame is one step.
    StopLightThread();
    std::vector<uint32_t> colours = Lights().Colours();
    std::vector<std::vector<uint32_t>> frames;
    frames.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        effects_.Step(colours);
        frames.push_back(colours);
    }
    return frames;
}

}  // namespace ivra
