/*
 * Answers audio property calls for simulated devices. On every call it looks up the card behind a
 * physical device path and forwards the call to that card. A missing device or card gives a failed
 * answer with kNoCardReason, or nullopt for Features. The SimHidBackend constructor builds that
 * lookup from the HID backend, which it holds by reference, so the HID backend must outlive this
 * one.
 */
#include "SimAudioBackend.h"

#include "SimAudioCard.h"
#include "SimDevice.h"
#include "SimHidBackend.h"

namespace ivra::sim {

SimAudioBackend::SimAudioBackend(CardLookup lookup) : lookup_(std::move(lookup)) {}

SimAudioBackend::SimAudioBackend(const SimHidBackend& hid)
    : lookup_([&hid](const std::string& physicalDevice) -> std::shared_ptr<SimAudioCard> {
          std::shared_ptr<SimDevice> device = hid.DeviceAt(physicalDevice);
          if (!device) return nullptr;
          SimAudioCard* card = device->AudioCard();
          // The card lives as long as its device.
          return card != nullptr ? std::shared_ptr<SimAudioCard>(device, card) : nullptr;
      }) {}

AudioAvailability SimAudioBackend::Serves(const std::string& physicalDevice, const AudioPropertyKey& key) {
    // The lookup runs on each call, so an unplug or re-plug between calls is seen at once.
    const std::shared_ptr<SimAudioCard> card = lookup_(physicalDevice);
    if (!card) return {false, kNoCardReason};
    return card->Serves(key);
}

AudioRead SimAudioBackend::Get(const std::string& physicalDevice, const AudioPropertyKey& key) {
    const std::shared_ptr<SimAudioCard> card = lookup_(physicalDevice);
    if (!card) return {false, 0.0, kNoCardReason};
    return card->Get(key);
}

AudioWrite SimAudioBackend::Set(const std::string& physicalDevice, const AudioPropertyKey& key, AudioNumber value) {
    const std::shared_ptr<SimAudioCard> card = lookup_(physicalDevice);
    if (!card) return {false, kNoCardReason};
    return card->Set(key, value);
}

std::optional<AudioFeatures> SimAudioBackend::Features(const std::string& physicalDevice, AudioEndpoint endpoint) {
    const std::shared_ptr<SimAudioCard> card = lookup_(physicalDevice);
    if (!card) return std::nullopt;
    return card->Features(endpoint);
}

}  // namespace ivra::sim
