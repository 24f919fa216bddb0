// ivractl device watch: runs discovery as the program does (scan thread,
// owner loop, selector entry timers) and prints arrivals, removals, link
// changes, switches and device events as they happen, until SIGINT or
// SIGTERM (or --for-ms). Simulated devices play their device file's script.
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CommandContext.h"
#include "StopSignals.h"
#include "services/DeviceService.h"
#include "base/UiLoop.h"
#include "SimDevice.h"
#include "SimHidBackend.h"
#include "SimScriptRunner.h"
#include "SimulateOption.h"

namespace ivra::cli {
namespace {

// Printed for --help and passed to every usage error of this command.
constexpr const char* kWatchHelp = "Usage: ivractl device watch [--lights] [--for-ms N]\n"
                                   "\n"
                                   "Watches for supported devices arriving and leaving (one scan every 100 ms) and\n"
                                   "prints what happens: slots bound and released, entries shown and hidden,\n"
                                   "cable/receiver switches, receiver link changes, synchronisation and device\n"
                                   "events; with --simulate, each step of the devices' scripts as it is played.\n"
                                   "Runs until Ctrl+C (SIGINT) or SIGTERM.\n"
                                   "\n"
                                   "  --lights     let the program drive the lights (off by default, so watching\n"
                                   "               runs no light thread and streams no light frames)\n"
                                   "  --for-ms N   stop by itself after N milliseconds\n";

// Keeps the low 16 bits as four upper-case hex digits: 0x46D gives "046D" and 0x12345 gives
// "2345". The 8-byte buffer holds the four digits and the terminator.
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// Turns each discovery callback into one time-stamped line. The script runner's step observer also
// calls Line, so writes to out_ are serialised by mutex_.
class WatchPrinter final : public IDeviceDiscoveryObserver {
public:
    WatchPrinter(std::ostream& out, const DeviceCatalogue& catalogue)
        : out_(out), catalogue_(catalogue), start_(std::chrono::steady_clock::now()) {}

    // The stamp is milliseconds since construction, right-aligned in seven columns: 1234 ms prints
    // as "[   1234 ms] ".
    void Line(const std::string& text) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
        char stamp[24];
        std::snprintf(stamp, sizeof stamp, "[%7lld ms] ", static_cast<long long>(ms));
        std::lock_guard<std::mutex> lock(mutex_);
        // std::endl flushes each line, so the output appears as events happen even when piped.
        out_ << stamp << text << std::endl;
    }

    void OnSlotBound(int index, const DeviceSlot& slot) override {
        // Arrivals print the HID path; removals print only the slot.
        Line("arrived  " + SlotText(index, slot) + " " + slot.path);
    }
    void OnSlotReleased(int index, const DeviceSlot& slot) override { Line("removed  " + SlotText(index, slot)); }
    void OnEntryChanged(const DeviceScheduler& entry, bool shown, bool selected) override {
        // "(selected)" is added only to an entry that is shown.
        Line(std::string(shown ? "shown    " : "hidden   ") + entry.Device().Description().kindName +
             (shown && selected ? " (selected)" : ""));
    }
    void OnNoDeviceNotice(bool shown) override {
        // Only the notice appearing is printed; its hiding produces no line.
        if (shown) Line("no supported device present");
    }
    void OnLinkState(const DeviceScheduler& entry, bool linked) override {
        Line("link     " + entry.Device().Description().kindName + (linked ? " linked" : " lost"));
    }
    void OnSynchronised(const DeviceScheduler& entry) override {
        Line("synced   " + entry.Device().Description().kindName);
    }
    void OnCableSwitch(const KestrelUSBDevice& device, bool toCable, bool ok) override {
        // A failed switch is marked FAILED at the end of the same line.
        Line("switch   " + device.Description().kindName + (toCable ? " to cable" : " to receiver") +
             (ok ? "" : " FAILED (the device stays closed)"));
    }
    void OnAccessDenied(const DeviceSlot& candidate) override {
        // Names the interface as vendor:product in hex, with its interface and collection numbers,
        // so the rule can be matched to it.
        Line("denied   " + Hex4(candidate.vendorId) + ":" + Hex4(candidate.productId) + " interface " +
             std::to_string(candidate.interfaceNumber) + " collection " + std::to_string(candidate.collectionNumber) +
             " (" + candidate.path +
             "): permission denied. The device is not shown until you may open it: "
             "install udev/70-ivra-wireless-manager.rules as README.md describes, then "
             "unplug and plug the device in again.");
    }
    void OnDeviceEvent(const KestrelUSBDevice& device, uint16_t code, bool receiver) override {
        // The code is printed as four hex digits, with the side (receiver or cable) it came from.
        Line("event    " + device.Description().kindName + " 0x" + Hex4(code) +
             (receiver ? " (receiver)" : " (cable)"));
    }

private:
    // Produces e.g. "slot 2 A receiver events"; "?" stands for a slot the catalogue maps to no
    // option row.
    std::string SlotText(int index, const DeviceSlot& slot) const {
        const int option = catalogue_.OptionRowForSlot(index);
        const std::string name = option >= 0 ? catalogue_.Options()[static_cast<size_t>(option)].kindName : "?";
        return "slot " + std::to_string(index) + " " + name + " " +
               (IsReceiverKind(slot.kind) ? "receiver " : "cable ") + (slot.role == kRoleEvent ? "events" : "commands");
    }

    std::mutex mutex_;
    std::ostream& out_;
    const DeviceCatalogue& catalogue_;
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace

int RunDeviceWatch(CommandContext& context, const std::vector<std::string>& args) {
    bool lights = false;
    // A value of -1 means no limit, and it is passed as such to StopSignals::Wait.
    long long forMs = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") {
            context.Out() << kWatchHelp;
            return kExitDone;
        }
        if (args[i] == "--lights") {
            lights = true;
        } else if (args[i] == "--for-ms" && i + 1 < args.size()) {
            try {
                forMs = std::stoll(args[++i]);
            } catch (const std::exception&) {
                // A non-number becomes -2, so one negative check rejects both "--for-ms abc" and
                // "--for-ms -5".
                forMs = -2;
            }
            if (forMs < 0) return UsageError(context, "device watch: --for-ms takes a number", kWatchHelp);
        } else {
            return UsageError(context, "device watch: unexpected argument \"" + args[i] + "\"", kWatchHelp);
        }
    }

    // Simulated devices are built here rather than taken from the context,
    // so that their scripts can be played.
    std::vector<std::shared_ptr<sim::SimDevice>> simDevices;
    // Owned here and outlives the service below, which holds a pointer to it.
    std::unique_ptr<sim::SimHidBackend> simBackend;
    IHidBackend* backend = nullptr;
    if (context.Simulated()) {
        std::string error;
        if (!sim::BuildSimulatedDevices(context.Options().simulate, simDevices, error)) {
            context.Err() << "ivractl: " << error << "\n";
            return kExitUsage;
        }
        simBackend = std::make_unique<sim::SimHidBackend>();
        for (const auto& device : simDevices) simBackend->Plug(device);
        backend = simBackend.get();
    } else {
        backend = context.Backend();
        // No backend ends the command with the failure exit code and no message.
        if (backend == nullptr) return kExitFailed;
    }

    // A simulated receiver's own slot rows are in the context's catalogue.
    const DeviceCatalogue& catalogue = context.Catalogue();

    // Blocked before any thread starts, so every thread inherits the mask.
    StopSignals stopSignals;

    // Declared outside the block so it outlives the service, loop and runner, and can print
    // "stopped" after they are gone.
    WatchPrinter printer(context.Out(), catalogue);
    {
        UiLoop loop;
        DeviceService service(catalogue, backend);
        // Its result is not checked; the page count printed next shows what was built.
        service.BuildDevices(loop, loop, &printer);
        service.SetLightControlFlags(lights);
        printer.Line("watching " + std::to_string(service.Pages().size()) + " device page(s); Ctrl+C to stop");

        // Started before the runner and discovery so the callbacks they cause, once posted to the
        // loop, are run.
        std::jthread loopThread([&loop](std::stop_token stop) { loop.Run(stop); });
        std::unique_ptr<sim::SimScriptRunner> runner;
        if (simBackend) {
            runner = std::make_unique<sim::SimScriptRunner>(*simBackend);
            runner->SetStepObserver([&printer](const sim::SimDevice& device, const sim::SimScriptStep& step) {
                printer.Line(std::string("script   ") + device.Kind() + " " + sim::SimScriptActionName(step.action));
            });
            // Each simulated device plays the script from its own device file.
            for (const auto& device : simDevices) runner->Add(device, device->Script());
            runner->Start();
        }
        service.StartDiscovery();

        // Blocks until SIGINT, SIGTERM or, when forMs is non-negative, the time limit.
        stopSignals.Wait(forMs);

        // Shutdown order: the scripts stop first, then discovery, then the loop thread is joined.
        // The observer is detached only after the join.
        if (runner) runner->Stop();
        service.StopDiscovery();
        loopThread.request_stop();
        loopThread.join();
        service.SetObserver(nullptr);
    }
    printer.Line("stopped");
    return kExitDone;
}

}  // namespace ivra::cli
