/*
 * Builds a simulated HID backend and plugs into it the devices the --simulate option names, giving
 * null and the reason in `error` when that fails.
 */
#include "CommandContext.h"
#include "SimHidBackend.h"
#include "SimulateOption.h"

namespace ivra::cli {

std::shared_ptr<sim::SimHidBackend> MakeSimulatedBackend(const std::string& option, std::string& error) {
    auto backend = std::make_shared<sim::SimHidBackend>();
    if (!sim::PlugSimulatedDevices(option, *backend, error)) return nullptr;
    return backend;
}

}  // namespace ivra::cli
