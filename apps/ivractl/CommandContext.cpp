/*
 * Holds the shared state that every ivractl command runs against. The device catalogue is loaded
 * once when the context is built. The HID backend and the audio router are created on their first
 * request and cached after that. Backend chooses between the hidraw backend and a simulated one
 * according to --simulate. AudioBackend calls Backend first when it needs the simulated object.
 * KindName and KindDataFolder turn --kind into a folder under the user data root. Free helpers
 * format usage errors and single-line JSON.
 */
#include "CommandContext.h"

#include <cstdlib>
#include <ostream>

#include <json/writer.h>

#include "LinuxHidBackend.h"
#include "audio/LinuxAudioBackends.h"
#include "base/DebugOutput.h"
#include "SimAudioBackend.h"
#include "SimHidBackend.h"
#include "SimulateOption.h"
#include "models/profile/DataLocations.h"
#include "services/KindRegistry.h"

namespace ivra::cli {

// The catalogue is loaded in the initialiser list. Its load errors are only printed, and
// construction still goes on.
CommandContext::CommandContext(GlobalOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err),
      catalogue_(LoadDeviceCatalogue(ProgramFolder(), UserConfigFolder())) {
    for (const std::string& error : catalogue_.errors) err_ << "ivractl: catalogue: " << error << "\n";
    // A simulated receiver brings its own slot rows, added in memory only
    // (never to the user's file). A faulty --simulate is reported when the
    // backend is built.
    if (!options_.simulate.empty()) {
        // The merge runs on a copy, which replaces the loaded catalogue only when
        // CatalogueForSimulatedDevices returns true. On failure catalogue_ stays as loaded and the
        // local error text is dropped.
        DeviceCatalogue withSimulated = catalogue_.catalogue;
        std::string error;
        if (sim::CatalogueForSimulatedDevices(options_.simulate, catalogue_.catalogue, withSimulated, error)) {
            catalogue_.catalogue = std::move(withSimulated);
        }
    }
}

CommandContext::~CommandContext() = default;

int SlotRowOf(const DeviceCatalogue& catalogue, const HidInterfaceEntry& entry) {
    // The match uses six values together: vendor id, product id, collection, interface, usage page
    // and usage.
    return catalogue.FindSlotRowByUsage(entry.attributes.vendorId, entry.attributes.productId, entry.collectionNumber,
                                        entry.interfaceNumber, entry.usagePage, entry.usage);
}

bool CommandContext::ListHidEntries(std::vector<HidInterfaceEntry>& entries) {
    IHidBackend* backend = Backend();
    // A null backend has already been reported on err by Backend, so no second message is printed
    // here.
    if (backend == nullptr) return false;
    if (!backend->Enumerate(entries)) {
        err_ << "ivractl: the HID devices could not be listed\n";
        return false;
    }
    return true;
}

IHidBackend* CommandContext::Backend() {
    // Only a non-null backend is cached. A failed simulated build leaves backend_ null, so a later
    // call tries again and reports again.
    if (backend_) return backend_.get();
    if (options_.simulate.empty()) {
        // The roots can be moved for tests and for running inside a container.
        const char* sysRoot = std::getenv("IVRA_SYSFS_ROOT");
        const char* devRoot = std::getenv("IVRA_DEV_ROOT");
        // When the environment variables are unset, the real roots "/sys" and "/dev" are used.
        backend_ = std::make_shared<LinuxHidBackend>(sysRoot ? sysRoot : "/sys", devRoot ? devRoot : "/dev");
        return backend_.get();
    }
    std::string error;
    // The concrete simulated object is kept in simBackend_ alongside backend_, because
    // AudioBackend needs it to build SimAudioBackend.
    simBackend_ = MakeSimulatedBackend(options_.simulate, error);
    backend_ = simBackend_;
    if (!backend_) err_ << "ivractl: --simulate: " << error << "\n";
    return backend_.get();
}

IAudioPropertyBackend* CommandContext::AudioBackend() {
    if (audio_) return audio_.get();
    audio_ = std::make_unique<AudioBackendRouter>();
    // "real" always selects real sound. An empty value selects real sound only without --simulate.
    // Any other value selects the simulated path, so --simulate with no --audio gives simulated
    // sound.
    const bool real = options_.audio == "real" || (options_.audio.empty() && !Simulated());
    if (!real) {
        // Calling Backend() first makes sure simBackend_ exists before it is dereferenced. If the
        // simulation cannot be built, the router stays empty.
        if (Simulated() && Backend() != nullptr) audio_->Add(std::make_unique<sim::SimAudioBackend>(*simBackend_));
        return audio_.get();
    }
    std::vector<std::string> notes;
    AddLinuxAudioBackends(*audio_,
                          LinuxAudioSetupFromEnvironment(UserDataRoot(options_.dataDir), /*hostFilters=*/false), notes);
    // The setup notes go only to the debug output, not to err.
    for (const std::string& note : notes) DebugLine("sound: " + note);
    return audio_.get();
}

std::string CommandContext::KindName() const {
    // Without --kind the kind is keyboard. A registered name or alias gives the trait's own name,
    // and any other text is returned unchanged so KindDataFolder can reject it.
    if (options_.kind.empty()) return "keyboard";
    const KindTraits* traits = FindKindByName(options_.kind);
    return traits ? std::string(traits->name) : options_.kind;
}

std::filesystem::path CommandContext::KindDataFolder(bool create, bool& exists, std::string& error) const {
    const std::filesystem::path root = UserDataRoot(options_.dataDir);
    const std::string kindName = KindName();
    if (create) {
        std::filesystem::path folder = EnsureKindDataFolder(root, kindName, error);
        // EnsureKindDataFolder reports failure with an empty path, so exists follows directly from
        // the path it returns.
        exists = !folder.empty();
        return folder;
    }
    if (!IsKnownKindName(kindName)) {
        error = "\"" + kindName + "\" is not a device kind";
        return {};
    }
    const std::filesystem::path folder = root / kindName;
    std::error_code ec;
    // The error_code overload turns a missing or unreadable folder into false instead of throwing.
    exists = std::filesystem::is_directory(folder, ec);
    return folder;
}

int UsageError(CommandContext& context, const std::string& message, const char* help) {
    // The output is the message, a blank line, then the help text. The function returns kExitUsage
    // (2).
    context.Err() << "ivractl: " << message << "\n\n" << help;
    return kExitUsage;
}

void WriteJsonLine(std::ostream& out, const Json::Value& root) {
    Json::StreamWriterBuilder builder;
    // Empty indentation gives compact output, and the trailing newline keeps one JSON document per
    // line.
    builder["indentation"] = "";
    out << Json::writeString(builder, root) << "\n";
}

}  // namespace ivra::cli
