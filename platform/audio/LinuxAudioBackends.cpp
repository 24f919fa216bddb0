#include "LinuxAudioBackends.h"

#include <cstdlib>
#include <memory>

#include "SoundCardLocator.h"
#include "SoundFilterBackend.h"
#include "SoundServerOptions.h"
#include "alsa/AlsaMixerBackend.h"
#include "pipewire/PipeWireFilterHost.h"
#include "pulse/PulseFilterHost.h"

namespace ivra {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

LinuxAudioSetup LinuxAudioSetupFromEnvironment(const std::filesystem::path& dataRoot, bool hostFilters) {
    LinuxAudioSetup setup;
    setup.hostFilters = hostFilters;
    setup.defaultsFile = dataRoot / "sound-defaults.json";
    setup.sinkName = Environment("IVRA_AUDIO_SINK");
    setup.sourceName = Environment("IVRA_AUDIO_SOURCE");
    return setup;
}

void AddLinuxAudioBackends(AudioBackendRouter& router, const LinuxAudioSetup& setup, std::vector<std::string>& notes) {
    auto locator = std::make_shared<SoundCardLocator>(setup.sysRoot, setup.procRoot);
    router.Add(std::make_unique<AlsaMixerBackend>(*locator));

    // The headset's sink and source: named by the user, or those of its card.
    HeadsetNodeMatcher byCard = MatchByAlsaCard(*locator);
    HeadsetNodeMatcher matcher = [locator, byCard, sink = setup.sinkName, source = setup.sourceName](
                                     const std::string& physicalDevice, const SoundServerNode& node) {
        const std::string& named = node.endpoint == AudioEndpoint::kPlayback ? sink : source;
        return named.empty() ? byCard(physicalDevice, node) : node.name == named;
    };

    SoundServerOptions options;
    options.ladspaFolders = DefaultLadspaFolders();
    std::string pipewireWhy;
    std::unique_ptr<ISoundFilterHost> host = ConnectPipeWire(options, pipewireWhy);
    if (!host) {
        std::string pulseWhy;
        host = ConnectPulseAudio(options, pulseWhy);
        if (!host) {
            notes.push_back("no sound server: " + pipewireWhy + "; " + pulseWhy);
            return;
        }
    }
    notes.push_back(host->ServerName() + ": the equaliser and the voice changer are filters there");
    router.Add(std::make_unique<SoundFilterBackend>(std::move(host), std::move(matcher), setup.defaultsFile,
                                                    setup.hostFilters));
}

}  // namespace ivra
