// Several sound systems seen as one: a property goes to the first backend
// that serves it, and one none serves says every backend's reason.
#include <gtest/gtest.h>

#include <memory>

#include "SimAudioBackend.h"
#include "SimAudioCard.h"
#include "audio/AudioBackendRouter.h"
#include "audio/AudioPropertyNames.h"

namespace ivra {
namespace {

namespace prop = audio_property;
// Every call passes this port, but both simulated backends' factory lambdas ignore it and return
// their own card, so the port only has to be the same string on each call.
constexpr const char kPort[] = "/sys/devices/sim/usb1/1-2";

TEST(AudioBackendRouter, EachPropertyGoesToTheFirstBackendServingIt) {
    // A mixer that has the microphone, a server that has the equaliser.
    auto mixer = std::make_shared<sim::SimAudioCard>();
    auto server = std::make_shared<sim::SimAudioCard>();
    const AudioPropertyKey mute{AudioEndpoint::kCapture, prop::kMute, std::nullopt};
    const AudioPropertyKey band{AudioEndpoint::kPlayback, prop::EqualiserBand(0), std::nullopt};
    const AudioPropertyKey room{AudioEndpoint::kPlayback, prop::kRoomSize, std::nullopt};
    // Each card refuses what it lacks: the mixer refuses the band and the room, and the server
    // refuses mute and the room. So mute can only go to the mixer, the band only to the server,
    // and the room to neither.
    mixer->SetUnavailable(band.endpoint, band.name, "not a mixer control");
    mixer->SetUnavailable(room.endpoint, room.name, "not a mixer control");
    server->SetUnavailable(mute.endpoint, mute.name, "not a filter");
    server->SetUnavailable(room.endpoint, room.name, "no room filter");

    AudioBackendRouter router;
    // With no backend added yet, any property is unserved and reports the router's fixed
    // no-backend reason.
    EXPECT_EQ(router.Serves(kPort, mute).reason, AudioBackendRouter::kNoBackendReason);
    // Add order is the order the router asks backends in, so the mixer is asked before the server.
    router.Add(std::make_unique<sim::SimAudioBackend>([&](const std::string&) { return mixer; }));
    router.Add(std::make_unique<sim::SimAudioBackend>([&](const std::string&) { return server; }));

    ASSERT_TRUE(router.Set(kPort, mute, AudioNumber::Int(1)).ok);
    ASSERT_TRUE(router.Set(kPort, band, AudioNumber::Int(-6)).ok);
    // One write per card shows each Set reached only the backend that serves its property: mute
    // went to the mixer and the band to the server.
    EXPECT_EQ(mixer->Writes().size(), 1U);
    EXPECT_EQ(server->Writes().size(), 1U);
    // Get goes to the same serving backend that took the write, so the -6 stored on the server
    // card comes back.
    EXPECT_EQ(router.Get(kPort, band).value, -6.0);
    EXPECT_EQ(server->Value(band.endpoint, band.name), -6.0);

    const AudioAvailability none = router.Serves(kPort, room);
    EXPECT_FALSE(none.available);
    // No backend serves the room, so the reason joins each backend's own reason in Add order. Each
    // reason carries the backend's "simulated" prefix, and the two are joined by "; ".
    EXPECT_EQ(none.reason, "simulated: not a mixer control; simulated: no room filter");
    EXPECT_FALSE(router.Set(kPort, room, AudioNumber::Int(0)).ok);
    EXPECT_EQ(router.Features(kPort, AudioEndpoint::kCapture), (AudioFeatures{kVoiceChangerFeature, 0, 0}));
}

}  // namespace
}  // namespace ivra
