/*
 * Gives front ends one object that owns device discovery and answers their questions about
 * devices, transports and profiles. The data roots and the audio backend are stored first and
 * handed to the DeviceDiscovery that BuildDevices creates, so they must be set before it. Calls
 * that depend on discovery return nothing, empty or false until that object exists. Reading an
 * information block opens a short-lived transport of its own. Per-device queries go through each
 * device's command transport, and profile calls build a kind's folder and store setup from the
 * data roots and the kind registry.
 */
#include "services/DeviceService.h"

#include "models/profile/DataLocations.h"
#include "services/DeviceScheduler.h"
#include "services/KindRegistry.h"
#include "transport/DeviceTransport.h"

namespace ivra {

DeviceService::DeviceService(const DeviceCatalogue& catalogue, IHidBackend* backend)
    : catalogue_(catalogue), backend_(backend) {}

// Runs the same teardown as CloseDevices, so the scan is stopped before the discovery object and
// its devices are released.
DeviceService::~DeviceService() {
    CloseDevices();
}

void DeviceService::SetDataRoots(std::filesystem::path userDataRoot, std::filesystem::path programFolder) {
    userDataRoot_ = std::move(userDataRoot);
    programFolder_ = std::move(programFolder);
}

bool DeviceService::BuildDevices(IOwnerThread& owner, ITimerService& timers, IDeviceDiscoveryObserver* observer,
                                 DeviceDiscovery::ViewFactory viewFactory, IClock& clock) {
    // Without a HID backend nothing is built and discovery_ stays as it was.
    if (backend_ == nullptr) return false;
    // A second call replaces any earlier discovery object, and with it every page and device it
    // built.
    discovery_ = std::make_unique<DeviceDiscovery>(*backend_, catalogue_, owner, timers, clock,
                                                   DeviceDiscovery::DeviceFactory{}, std::move(viewFactory));
    discovery_->SetObserver(observer);
    // The roots are copied as strings at this point, so a later SetDataRoots does not reach the
    // discovery already built.
    discovery_->SetDataRoots(userDataRoot_.string(), programFolder_.string());
    discovery_->SetAudioBackend(audio_);
    // Pages are built only after the observer, roots and audio backend are in place, so they are
    // built with them.
    discovery_->BuildPages();
    return true;
}

bool DeviceService::StartDiscovery() {
    // False both before BuildDevices has created discovery and when the scan does not start.
    return discovery_ && discovery_->StartScan();
}

void DeviceService::StopDiscovery() {
    if (discovery_) discovery_->StopScan();
}

ScanPassResult DeviceService::ScanOnce() {
    // kStopped also stands for there being no discovery object at all.
    if (!discovery_) return ScanPassResult::kStopped;
    return discovery_->Scanner().RunPass();
}

void DeviceService::CloseDevices() {
    StopDiscovery();
    // The scan is stopped first so the discovery object is not destroyed with its scan still
    // started.
    discovery_.reset();
}

InfoBlockReading DeviceService::ReadInformationBlock(const std::string& path, uint16_t slotKind) {
    // A default reading has status kNoBackend, which is what the early return below reports.
    InfoBlockReading reading;
    if (backend_ == nullptr) return reading;
    // This transport lives only for this call and is separate from every device's command
    // transport.
    DeviceTransport transport(*backend_);
    const KindTransportParams params = TransportParamsFor(slotKind);
    if (!transport.Open(path, params)) {
        reading.status = InfoBlockStatus::kOpenFailed;
        reading.openError = transport.LastOpenError();
        return reading;
    }
    int code = transport.BeginSession();
    // readCode keeps BeginSession's code when the session never started, so that failure is the
    // one reported.
    int readCode = code;
    if (code == result::kSuccess) {
        readCode = transport.ReadInfoBlock(reading.block.data());
        // The session is ended even when the read failed.
        code = transport.EndSession();
    }
    if (readCode != result::kSuccess || code != result::kSuccess) {
        reading.status = InfoBlockStatus::kCommandFailed;
        // The read's failure takes precedence over EndSession's: if both fail, resultCode is the
        // read's code.
        reading.resultCode = readCode != result::kSuccess ? readCode : code;
        reading.detail = DescribeResult(reading.resultCode);
        return reading;
    }
    // Receiver-mode transports carry commands on channelB and cable ones on channelA; the version
    // number is taken from that channel.
    const HidChannel& channel = params.receiverMode ? transport.channelB : transport.channelA;
    reading.status = InfoBlockStatus::kRead;
    reading.versionNumber = channel.Attributes().versionNumber;
    return reading;
}

const DeviceTransport& DeviceService::CommandTransportOf(const KestrelUSBDevice& device) {
    return device.CommandTransport();
}

CommandPath DeviceService::CommandPathOf(const KestrelUSBDevice& device) {
    const DeviceTransport& transport = CommandTransportOf(device);
    // A closed transport reports kClosed before its mode is looked at. ThroughReceiver, by
    // contrast, reads the mode whether or not the transport is open.
    if (!transport.IsOpen()) return CommandPath::kClosed;
    return transport.ReceiverMode() ? CommandPath::kReceiver : CommandPath::kCable;
}

bool DeviceService::ThroughReceiver(const KestrelUSBDevice& device) {
    return CommandTransportOf(device).ReceiverMode();
}

uint64_t DeviceService::DroppedLightChunksOf(const KestrelUSBDevice& device) {
    return CommandTransportOf(device).DroppedLightChunks();
}

uint16_t DeviceService::CommandVersionNumberOf(const KestrelUSBDevice& device) {
    const DeviceTransport& transport = CommandTransportOf(device);
    // A closed channel gives 0 rather than a stale version number.
    if (!transport.IsOpen()) return 0;
    const HidChannel& channel = transport.ReceiverMode() ? transport.channelB : transport.channelA;
    return channel.Attributes().versionNumber;
}

std::vector<UpdateItemRow> DeviceService::UpdateItems(uint32_t installedVersion) {
    // The program's row is known by its model code, whatever its position.
    static constexpr std::string_view kProgramModelCode = "ALL";
    // Each call starts from a fresh copy, so the catalogue's own rows are not changed.
    std::vector<UpdateItemRow> rows = catalogue_.UpdateItems();
    for (size_t n = 0; n < rows.size(); ++n) {
        UpdateItemRow& row = rows[n];
        // Every row starts at 0, and only the matches below overwrite it.
        row.currentVersion = 0;
        // The program's row is matched by model code, so it gets installedVersion at any position,
        // including the first four.
        if (row.modelCode == kProgramModelCode) {
            row.currentVersion = static_cast<int32_t>(installedVersion);
        } else if (n < kDeviceUpdateRows && discovery_ && n < discovery_->Strip().Size()) {
            row.currentVersion = CommandVersionNumberOf(discovery_->Strip().At(n).Device());
        }
    }
    return rows;
}

const std::vector<DeviceDiscovery::Page>& DeviceService::Pages() const {
    // A function-local static empty vector keeps the returned reference valid when there is no
    // discovery object.
    static const std::vector<DeviceDiscovery::Page> kNone;
    return discovery_ ? discovery_->Pages() : kNone;
}

ILightingPart* DeviceService::CompanionLights() const {
    for (const DeviceDiscovery::Page& page : Pages()) {
        // Pages whose option row lies outside the catalogue's options are skipped.
        if (page.optionRow < 0 || page.optionRow >= static_cast<int>(catalogue_.Options().size())) continue;
        const KindTraits* traits =
            FindKindByCode(static_cast<uint16_t>(catalogue_.Options()[static_cast<size_t>(page.optionRow)].kind));
        // The first page whose kind takes companion data decides the result.
        if (traits == nullptr || !traits->takesCompanionData) continue;
        // A keyboard that is away drops the data.
        if (!page.device || CommandPathOf(*page.device) == CommandPath::kClosed) return nullptr;
        return page.device->Lighting();
    }
    return nullptr;
}

void DeviceService::SetObserver(IDeviceDiscoveryObserver* observer) {
    if (discovery_) discovery_->SetObserver(observer);
}

// Steps are returned in the order they are to run. kSelect and kReset share one list, and
// kDefaults writes keys before settings.
ApplyRequest DeviceService::StepsOf(ProfileApply what, ScreenSize screen) {
    using Step = ApplyStep;
    ApplyRequest request;
    request.screen = screen;
    switch (what) {
        case ProfileApply::kSelect:
        case ProfileApply::kReset:
            request.steps = {Step::kLoadProfile,   Step::kShowKeys,    Step::kShowPage,
                             Step::kWriteSettings, Step::kWriteMacros, Step::kWriteKeys};
            break;
        case ProfileApply::kDefaults:
            request.steps = {Step::kLoadDefaults, Step::kWriteKeys, Step::kWriteSettings};
            break;
        case ProfileApply::kSaveToDevice:
            request.steps = {Step::kWriteMacros, Step::kWriteKeys, Step::kSaveProfile};
            break;
        case ProfileApply::kMacros: request.steps = {Step::kWriteMacros}; break;
        case ProfileApply::kReload: request.steps = {Step::kLoadProfile, Step::kShowKeys, Step::kShowPage}; break;
        case ProfileApply::kMacroNames: request.steps = {Step::kReloadNames, Step::kShowKeys}; break;
    }
    return request;
}

ApplyResult DeviceService::ApplyProfile(KestrelUSBDevice& device, ProfileApply what, ScreenSize screen,
                                        std::chrono::milliseconds lockWait) {
    ApplyRequest request = StepsOf(what, screen);
    // StepsOf leaves lockWait at its default, so the caller's wait is set here.
    request.lockWait = lockWait;
    return device.Apply(request);
}

ProfileStoreSetup DeviceService::ProfileStoreSetupIn(const std::filesystem::path& dataFolder,
                                                     std::string_view kindName) const {
    ProfileStoreSetup setup;
    setup.dataFolder = dataFolder;
    // The default data file is always taken from the program folder, whatever dataFolder is.
    setup.defaultDataFile = DefaultDataFile(programFolder_, kindName);
    const KindTraits* traits = FindKindByName(kindName);
    // An unknown kind name gives false.
    setup.keepEqualiserPresets = traits != nullptr && traits->keepsEqualiserPresets;
    return setup;
}

ProfileResult DeviceService::PrepareProfiles(std::string_view kindName) const {
    ProfileResult prepared;
    // EnsureKindDataFolder reports failure with an empty path and writes its reason straight into
    // prepared.reason.
    const std::filesystem::path folder = EnsureKindDataFolder(userDataRoot_, kindName, prepared.reason);
    if (folder.empty()) {
        prepared.status = ProfileStatus::kFolderFailed;
        return prepared;
    }
    prepared.setup = ProfileStoreSetupIn(folder, kindName);
    return prepared;
}

ProfileResult DeviceService::LoadCurrentProfile(KestrelUSBDevice& device, std::vector<std::string>& notices) const {
    ProfileResult loaded = PrepareProfiles(device.Description().kindName);
    // A folder failure is returned unchanged, with its reason.
    if (!loaded.Ready()) return loaded;
    ProfileStore store(loaded.setup);
    const ProfileStoreResult list = store.LoadProfileList();
    // Notices are moved out before the list result is checked, so they reach the caller even when
    // the list is refused.
    for (std::string& notice : store.TakeNotices()) notices.push_back(std::move(notice));
    if (!list) {
        loaded.status = ProfileStatus::kListRefused;
        loaded.reason = list.reason;
        return loaded;
    }
    // The device's current profile is changed only when the list loaded.
    device.Binding().SetCurrentProfileId(store.CurrentProfileId());
    return loaded;
}

void DeviceService::ApplyLightControl(bool on) {
    if (discovery_) discovery_->ApplyLightControl(on);
}

void DeviceService::SetLightControlFlags(bool on) {
    if (!discovery_) return;
    // Goes to each page's device directly rather than through discovery's ApplyLightControl.
    for (const DeviceDiscovery::Page& page : discovery_->Pages()) page.device->SetLightControlFlag(on);
}

}  // namespace ivra
