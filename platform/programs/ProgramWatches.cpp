/*
 * Picks the single program watch a session gets, tried in this order. The X11 focus watch is used
 * when DISPLAY is set, WAYLAND_DISPLAY is not, and an X server answers. If procRoot is not a
 * directory, a NoProgramWatch whose description gives the reason is returned instead. Otherwise
 * the process connector is used if it is allowed and opens, and the timed /proc scan is used when
 * it is not.
 */
#include "programs/ProgramWatches.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "programs/ProcConnectorWatch.h"
#include "programs/ProcScanWatch.h"
#include "programs/X11ActiveWindowWatch.h"

namespace ivra {
namespace {

// Where not even /proc can be read: nothing follows the program in use.
class NoProgramWatch final : public IProgramWatch {
public:
    explicit NoProgramWatch(std::string reason) : reason_(std::move(reason)) {}
    ProgramWatchMode Mode() const override { return ProgramWatchMode::kNone; }
    std::string Description() const override { return reason_; }
    // Returning false tells the caller that nothing is being followed.
    bool Start(IProgramWatchSink&) override { return false; }
    void Stop() override {}
    void SetLinkedNames(std::vector<std::string>) override {}

private:
    std::string reason_;
};

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come back as "", so the factory treats them alike.
    return value != nullptr ? value : "";
}

}  // namespace

ProgramWatchEnvironment ProgramWatchEnvironmentFromProcess() {
    ProgramWatchEnvironment environment;
    environment.display = Variable("DISPLAY");
    environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
    return environment;
}

std::unique_ptr<IProgramWatch> MakeProgramWatch(const ProgramWatchEnvironment& environment) {
    // Under Wayland DISPLAY names XWayland, which sees only its own windows'
    // focus: the process watches see every program.
    if (!environment.display.empty() && environment.waylandDisplay.empty() &&
        X11ActiveWindowWatch::Reachable(environment.display)) {
        // The connection Reachable made was only a probe; the watch opens its own connection in
        // Start.
        return std::make_unique<X11ActiveWindowWatch>(environment.display, environment.procRoot);
    }
    std::error_code error;
    // The error_code overload makes a missing or unreadable root give false instead of throwing.
    if (!std::filesystem::is_directory(environment.procRoot, error)) {
        return std::make_unique<NoProgramWatch>("the running programs cannot be seen (" + environment.procRoot +
                                                " cannot be read): no profile follows the program in use");
    }
    if (!environment.forbidProcessEvents) {
        auto connector = std::make_unique<ProcConnectorWatch>(environment.procRoot);
        std::string refused;
        // When the connector is refused, its reason is dropped, the connector is destroyed, and
        // the scan below takes over.
        if (connector->Open(refused)) return connector;
    }
    return std::make_unique<ProcScanWatch>(environment.procRoot);
}

}  // namespace ivra
