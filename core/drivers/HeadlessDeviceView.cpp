/*
 * Records what a device shows on a headless page, under one mutex. Only calls for the key and
 * light positions the page was built with are kept.
 */
#include "drivers/HeadlessDeviceView.h"

namespace ivra {

HeadlessDeviceView::HeadlessDeviceView(std::set<size_t> keyPositions, std::set<size_t> lightPositions,
                                       bool hasFunctionAreas)
    : keyPositions_(std::move(keyPositions)), lightPositions_(std::move(lightPositions)),
      hasFunctionAreas_(hasFunctionAreas) {}

// A count of zero or less gives an empty set; the function areas are always on here.
std::unique_ptr<HeadlessDeviceView> HeadlessDeviceView::WithPositions(int keys, int lights) {
    std::set<size_t> keyPositions;
    std::set<size_t> lightPositions;
    for (int i = 0; i < keys; ++i) keyPositions.insert(static_cast<size_t>(i));
    for (int i = 0; i < lights; ++i) lightPositions.insert(static_cast<size_t>(i));
    return std::make_unique<HeadlessDeviceView>(std::move(keyPositions), std::move(lightPositions), true);
}

bool HeadlessDeviceView::IsLightPositionShown(size_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A light counts as shown only when the page has it and SetLightVisible has not hidden it.
    return lightPositions_.count(position) != 0 && hiddenLights_.count(position) == 0;
}

void HeadlessDeviceView::ShowLight(size_t position, bool on, light::Rgb colour, uint8_t level) {
    // The colour is packed before the lock is taken: {0x12, 0x34, 0x56} becomes 0x123456.
    const uint32_t rgb =
        static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Hidden positions are still recorded; only positions outside the page are dropped.
    if (lightPositions_.count(position) == 0) return;
    lights_[position] = LightState{on, rgb, level};
}

void HeadlessDeviceView::ShowFunction(DeviceFunction function, bool systemOwnPage) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without function areas the call is dropped, and Function() stays nullopt.
    if (hasFunctionAreas_) function_ = ShownFunction{function, systemOwnPage};
}

void HeadlessDeviceView::ShowKeyInfo(size_t position, const std::string& title, const std::string& text,
                                     bool unchanged) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown position leaves no entry, so KeyInfoAt answers nullopt for it.
    if (keyPositions_.count(position) != 0) keyInfo_[position] = KeyInfo{title, text, unchanged};
}

void HeadlessDeviceView::SetKeyEnabled(size_t position, bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (keyPositions_.count(position) != 0) keyEnabled_[position] = enabled;
}

void HeadlessDeviceView::ShowPowerStatus(const PowerStatus& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    powerStatus_ = status;
}

void HeadlessDeviceView::SetLightVisible(size_t position, bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hidden positions form a set: hiding twice is undone by one show, and any position may be
    // hidden, whether the page has it or not.
    if (visible) {
        hiddenLights_.erase(position);
    } else {
        hiddenLights_.insert(position);
    }
}

// Returns a copy of the last recorded state, taken under the lock so that a concurrent ShowLight
// cannot tear it.
std::optional<HeadlessDeviceView::LightState> HeadlessDeviceView::Light(size_t position) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = lights_.find(position);
    if (found == lights_.end()) return std::nullopt;
    return found->second;
}

std::optional<HeadlessDeviceView::KeyInfo> HeadlessDeviceView::KeyInfoAt(size_t position) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = keyInfo_.find(position);
    if (found == keyInfo_.end()) return std::nullopt;
    return found->second;
}

// nullopt tells a key never set apart from one that was disabled.
std::optional<bool> HeadlessDeviceView::KeyEnabled(size_t position) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = keyEnabled_.find(position);
    if (found == keyEnabled_.end()) return std::nullopt;
    return found->second;
}

std::optional<HeadlessDeviceView::ShownFunction> HeadlessDeviceView::Function() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return function_;
}

// Stays nullopt until the first ShowPowerStatus.
std::optional<PowerStatus> HeadlessDeviceView::LastPowerStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return powerStatus_;
}

}  // namespace ivra
