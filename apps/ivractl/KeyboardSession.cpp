/*
 * Finds one keyboard for a command and waits until it is ready to use. Connect first checks that
 * the requested kind is a keyboard kind and lists HID interfaces to learn which wanted keyboard
 * kinds are plugged in. It then builds a DeviceService, loads each present keyboard's current
 * profile, runs loop_ on its own thread and starts discovery. It waits on synced_ until
 * OnSynchronised records a keyboard, OnAccessDenied records a refusal, or the timeout passes.
 * keyboard_ and denied_ are written from the callbacks and read by Connect, always under mutex_.
 */
#include "KeyboardSession.h"

#include <chrono>

#include "OpenFailureText.h"
#include "services/SelectorEntry.h"
#include "models/profile/DataLocations.h"

namespace ivra::cli {

KeyboardSession::KeyboardSession(CommandContext& context) : context_(context) {}

// Discovery is stopped and the model's observer cleared before the loop thread is stopped and
// joined, and service_ is released last. This way no callback reaches a session that is half torn
// down.
KeyboardSession::~KeyboardSession() {
    if (service_) {
        service_->StopDiscovery();
        if (DeviceModel* model = service_->Devices()) model->SetObserver(nullptr);
    }
    if (loopThread_.joinable()) {
        loopThread_.request_stop();
        loopThread_.join();
    }
    service_.reset();
}

// An empty --kind accepts every kind; otherwise only an exact name match counts.
bool KeyboardSession::Wanted(const std::string& kindName) const {
    const std::string& kind = context_.Options().kind;
    return kind.empty() || kind == kindName;
}

// Returns false only when enumeration fails. A true result with an empty set means no wanted
// keyboard is plugged in. Names are added to `kinds` without clearing it first.
bool KeyboardSession::PresentKinds(IHidBackend& backend, std::set<std::string>& kinds, std::string& error) const {
    std::vector<HidInterfaceEntry> entries;
    if (!backend.Enumerate(entries)) {
        error = "the HID devices could not be listed";
        return false;
    }
    const DeviceCatalogue& catalogue = context_.Catalogue();
    for (const HidInterfaceEntry& entry : entries) {
        const int row =
            catalogue.FindSlotRowByUsage(entry.attributes.vendorId, entry.attributes.productId, entry.collectionNumber,
                                         entry.interfaceNumber, entry.usagePage, entry.usage);
        const int option = catalogue.OptionRowForSlot(row);
        // A negative option row means the interface serves no catalogued option, so it is skipped.
        if (option < 0) continue;
        const DeviceOptionRow& served = catalogue.Options()[static_cast<size_t>(option)];
        if (served.kind == kind::kKeyboard && Wanted(served.kindName)) kinds.insert(served.kindName);
    }
    return true;
}

bool KeyboardSession::Connect(std::string& error, uint32_t timeoutMs) {
    const std::string& wantedKind = context_.Options().kind;
    // A --kind that names no keyboard option is rejected before any hardware is touched.
    if (!wantedKind.empty()) {
        bool keyboard = false;
        for (const DeviceOptionRow& row : context_.Catalogue().Options()) {
            keyboard = keyboard || (row.kindName == wantedKind && row.kind == kind::kKeyboard);
        }
        if (!keyboard) {
            error = "--kind " + wantedKind + ": this command works on a keyboard (keyboard or keyboard_7210)";
            return false;
        }
    }
    IHidBackend* backend = context_.Backend();
    if (backend == nullptr) {
        error = "no device backend";
        return false;
    }
    // This name is used only in error messages, for example "no keyboard is present".
    const std::string keyboardName = wantedKind.empty() ? "keyboard" : wantedKind;
    std::set<std::string> present;
    if (!PresentKinds(*backend, present, error)) return false;
    if (present.empty()) {
        error = "no " + keyboardName + " is present";
        return false;
    }
    const std::filesystem::path dataRoot = UserDataRoot(context_.Options().dataDir);
    const std::filesystem::path programFolder = ProgramFolder();
    if (programFolder.empty()) {
        error = "the program folder with DefaultData was not found (set IVRA_HOME)";
        return false;
    }
    service_ = std::make_unique<DeviceService>(context_.Catalogue(), backend);
    service_->SetDataRoots(dataRoot, programFolder);
    DeviceModel& model = *service_->BuildDevices(loop_, loop_, this);
    // ivractl streams no frames unless a verb asks for it.
    service_->SetLightControlFlags(false);
    // Only keyboard pages whose kind was seen by PresentKinds load a profile. The first load that
    // is not ready ends Connect with its reason, after its notices are printed.
    for (const DeviceModel::Page& page : model.Pages()) {
        KestrelUSBDevice& device = *page.device;
        if (device.Kind() != kind::kKeyboard || present.count(device.Description().kindName) == 0) continue;
        std::vector<std::string> notices;
        const ProfileResult loaded = service_->LoadCurrentProfile(device, notices);
        for (const std::string& notice : notices) context_.Err() << "ivractl: " << notice << "\n";
        if (!loaded.Ready()) {
            error = loaded.reason;
            return false;
        }
        // Keeps the data folder of the first keyboard loaded.
        if (dataFolder_.empty()) dataFolder_ = loaded.setup.dataFolder;
    }
    // The loop starts before StartDiscovery, so work that discovery sends to loop_ is run.
    loopThread_ = std::jthread([this](std::stop_token stop) { loop_.Run(stop); });
    service_->StartDiscovery();

    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wakeups and accepts either outcome. If neither
    // arrives, the error reads e.g. "no keyboard was found and synchronised within 5000 ms".
    if (!synced_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return keyboard_ != nullptr || !denied_.empty(); })) {
        error = "no " + keyboardName + " was found and synchronised within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    // A refusal ends the wait only if no keyboard has synchronised; a synchronised keyboard always
    // wins.
    if (keyboard_ == nullptr) {
        error = denied_;
        return false;
    }
    return true;
}

// Only the first wanted keyboard is kept. Later ones leave keyboard_ unchanged but still wake the
// waiter.
void KeyboardSession::OnSynchronised(const SelectorEntry& entry) {
    auto* keyboard = dynamic_cast<KestrelKeyboardDevice*>(&entry.Device());
    if (keyboard == nullptr || !Wanted(keyboard->Description().kindName)) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keyboard_ == nullptr) keyboard_ = keyboard;
    }
    synced_.notify_all();
}

void KeyboardSession::OnAccessDenied(const DeviceSlot& candidate) {
    // The candidate is named by its path's markers; its rows in the slot
    // table say which kind it would serve.
    const DeviceCatalogue& catalogue = context_.Catalogue();
    bool wanted = false;
    // Slot rows are matched on vendor, product, interface and collection, but not usage. One row
    // that leads to a wanted keyboard option is enough.
    for (size_t row = 0; row < catalogue.Slots().size(); ++row) {
        const DeviceSlot& slot = catalogue.Slots()[row];
        if (slot.vendorId != candidate.vendorId || slot.productId != candidate.productId ||
            slot.interfaceNumber != candidate.interfaceNumber || slot.collectionNumber != candidate.collectionNumber) {
            continue;
        }
        const int option = catalogue.OptionRowForSlot(static_cast<int>(row));
        if (option < 0) continue;
        const DeviceOptionRow& served = catalogue.Options()[static_cast<size_t>(option)];
        wanted = wanted || (served.kind == kind::kKeyboard && Wanted(served.kindName));
    }
    if (!wanted) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first refusal's text is kept.
        if (denied_.empty()) denied_ = OpenFailureText(candidate.path, HidOpenError::kPermissionDenied);
    }
    synced_.notify_all();
}

void KeyboardSession::OnOwner(const std::function<void()>& task) {
    std::stop_source never;
    // The token comes from a stop_source that is never asked to stop, so the send is not cancelled
    // through it.
    loop_.Send(task, never.get_token());
}

}  // namespace ivra::cli
