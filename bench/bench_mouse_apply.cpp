// A full profile apply to the mouse (settings record, macro image, key
// table: what choosing a profile sends) against the simulated mouse, by
// cable and through its receiver, in frames: what the mouse object sends,
// against the least the protocol needs. The least is the payload frames at
// the path's chunk size, one session around each of the three writes and
// one information block read (the macro memory's size and the key count);
// through the receiver, one link query before each write. The measured
// figure adds the link query before every command and the information block
// read before the key upload as well.
#include <cstdio>
#include <memory>
#include <vector>

#include "base/KindCodes.h"
#include "drivers/mouse/KestrelMouseDevice.h"
#include "models/profile/DataLocations.h"
#include "models/profile/MacroList.h"
#include "models/profile/ProfileStore.h"
#include "services/KindRegistry.h"
#include "SimHidBackend.h"
#include "SimMouse.h"
#include "SimMouseLayout.h"
#include "SimReceiver.h"
#include "TemporaryFolder.h"

namespace {

using namespace ivra;

constexpr int kRounds = 5;
constexpr int kMacros = 5;
constexpr int kEventsPerMacro = 20;
constexpr size_t kSettingsRecordBytes = 66;

size_t Frames(size_t bytes, size_t chunk) {
    return (bytes + chunk - 1) / chunk;
}

struct Figures {
    double frames = 0;
    size_t least = 0;
    size_t payload = 0;  // the data frames alone
};

// Applies the profile kRounds times over the given path; false when an
// apply did not write every part.
bool Measure(bool throughReceiver, Figures& figures) {
    sim::SimHidBackend backend;
    backend.SetInstantTimeouts(true);
    auto mouse = std::make_shared<sim::SimMouse>();
    auto receiver = std::make_shared<sim::SimReceiver>(mouse, sim::kMouseReceiverProductId);
    if (throughReceiver) {
        backend.Plug(receiver);
    } else {
        backend.Plug(mouse);
    }
    const std::string commandPath = backend.CollectionPath(sim::kMouseCommandInterface, sim::kMouseCommandCollection);

    sim::TemporaryFolder root("ivra-bench");
    std::string error;
    const std::filesystem::path folder = EnsureKindDataFolder(root.Path(), "mouse", error);
    ProfileStore store({folder, DefaultDataFile(IVRA_SOURCE_DIR, "mouse"), 1});
    if (!store.LoadProfileList()) return false;
    MacroList macros(folder);
    macros.Load();
    MacroEvent event;
    event.type = 10;
    event.button = 4;
    event.action = kActionDown;
    event.delay = 30;
    for (int m = 0; m < kMacros; ++m) {
        macros.Add();
        macros.SaveEvents(static_cast<size_t>(m), std::vector<MacroEvent>(kEventsPerMacro, event));
    }

    KestrelMouseDevice device{DriverContext(backend)};
    DeviceDescription description;
    description.kindName = "mouse";
    device.SetDescription(description);
    device.SetLedCount(6);
    device.Binding().SetDataRoots(root.Path().string(), IVRA_SOURCE_DIR);
    device.Binding().SetCurrentProfileId(store.CurrentProfileId());
    const TransportParams params = TransportParamsForKind(throughReceiver ? kind::kMouseReceiver : kind::kMouse);
    if (!device.CommandTransport().Open(commandPath, params)) return false;
    device.SyncOnConnect();
    device.StopPreviewThread();

    const size_t chunk = params.chunkSize;
    const size_t imageBytes = 16 + 6 * kMacros + 4 * kMacros * kEventsPerMacro;
    const size_t keyTableBytes = 3 * static_cast<size_t>(sim::kSimMouseKeys);
    figures.payload = Frames(kSettingsRecordBytes, chunk) + Frames(imageBytes, chunk) + Frames(keyTableBytes, chunk);
    figures.least = figures.payload + 3 * 2 + 1 + (throughReceiver ? 3 : 0);

    uint64_t frames = 0;
    for (int round = 0; round < kRounds; ++round) {
        const uint64_t before = mouse->Firmware().Counters().framesReceived + receiver->LinkQueries();
        const ApplyResult applied =
            device.Apply({{ApplyStep::kWriteSettings, ApplyStep::kWriteMacros, ApplyStep::kWriteKeys}});
        frames += mouse->Firmware().Counters().framesReceived + receiver->LinkQueries() - before;
        if (!applied.AllWritten()) {
            std::fprintf(stderr, "apply failed: %s\n", applied.Describe().c_str());
            return false;
        }
    }
    figures.frames = static_cast<double>(frames) / kRounds;
    return true;
}

}  // namespace

int main() {
    std::printf("mouse profile apply (66-byte settings record, %d macros of %d events, 30-byte key table):\n", kMacros,
                kEventsPerMacro);
    for (const bool throughReceiver : {false, true}) {
        Figures figures;
        if (!Measure(throughReceiver, figures)) return 1;
        std::printf("  %-9s %3.0f frames sent, least the protocol needs %3zu: %.2fx (the data frames alone: %zu)\n",
                    throughReceiver ? "receiver:" : "cable:", figures.frames, figures.least,
                    figures.frames / static_cast<double>(figures.least), figures.payload);
    }
    return 0;
}
