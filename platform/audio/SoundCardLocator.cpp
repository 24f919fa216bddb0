#include "SoundCardLocator.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace ivra {

namespace {

// The files read here are a few bytes; a cap keeps a hostile or broken tree
// from making us read without end.
constexpr std::streamsize kMaxFileBytes = 64 * 1024;

bool ReadText(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    text.assign(static_cast<size_t>(kMaxFileBytes), '\0');
    in.read(text.data(), kMaxFileBytes);
    text.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

std::string Trimmed(std::string text) {
    const auto notSpace = [](unsigned char c) { return std::isspace(c) == 0; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "card12" -> 12; -1 for anything else.
int CardNumber(const std::string& folderName) {
    constexpr std::string_view kPrefix = "card";
    if (folderName.size() <= kPrefix.size() || folderName.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
    int number = 0;
    for (size_t i = kPrefix.size(); i < folderName.size(); ++i) {
        const char c = folderName[i];
        if (c < '0' || c > '9' || number > 100000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The device's "vvvv:pppp" from its idVendor and idProduct, or empty.
std::string UsbIdOf(const fs::path& usbDevice) {
    std::string vendor;
    std::string product;
    if (!ReadText(usbDevice / "idVendor", vendor) || !ReadText(usbDevice / "idProduct", product)) return {};
    vendor = Lowered(Trimmed(vendor));
    product = Lowered(Trimmed(product));
    if (vendor.empty() || product.empty()) return {};
    return vendor + ":" + product;
}

// The card numbers under the device's interfaces: <device>/<interface>/sound/cardN.
std::vector<int> CardsUnder(const fs::path& usbDevice) {
    std::vector<int> cards;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(usbDevice, ec)) {
        // Interfaces are named "<device>:<configuration>.<interface>".
        if (entry.path().filename().string().find(':') == std::string::npos) continue;
        std::error_code inner;
        for (const fs::directory_entry& sound : fs::directory_iterator(entry.path() / "sound", inner)) {
            const int number = CardNumber(sound.path().filename().string());
            if (number >= 0) cards.push_back(number);
        }
    }
    std::sort(cards.begin(), cards.end());
    cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
    return cards;
}

// The card's short name from /proc/asound/cards, whose first line for a
// card reads " 2 [Headset        ]: USB-Audio - USB Headset"; the line
// after it is the long name, which repeats the USB path and speed and is
// too long for messages.
std::string ShortNameOf(const fs::path& cardsFile, int index) {
    std::string text;
    if (!ReadText(cardsFile, text)) return {};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int number = -1;
        if (!(fields >> number) || number != index) continue;
        const size_t bracket = line.find("]:");
        if (bracket == std::string::npos) continue;
        const size_t dash = line.find(" - ", bracket);
        if (dash == std::string::npos) continue;
        return Trimmed(line.substr(dash + 3));
    }
    return {};
}

}  // namespace

SoundCardLocator::SoundCardLocator(fs::path sysRoot, fs::path procRoot)
    : sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot)) {}

std::optional<SoundCard> SoundCardLocator::Find(const std::string& physicalDevice, std::string& why) const {
    if (physicalDevice.empty()) {
        why = "the headset has no USB device to look for a sound card under";
        return std::nullopt;
    }
    fs::path device(physicalDevice);
    if (device.is_relative()) device = sysRoot_ / device;
    std::error_code deviceError;
    std::error_code rootError;
    const fs::path canonicalDevice = fs::canonical(device, deviceError);
    const fs::path canonicalRoot = fs::canonical(sysRoot_, rootError);
    if (deviceError || rootError) {
        why = "the headset's USB device " + physicalDevice + " is gone";
        return std::nullopt;
    }
    // Only a device under the sys root: the path comes from another
    // component, and files elsewhere are not a device's.
    const auto rootEnd =
        std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), canonicalDevice.begin(), canonicalDevice.end()).first;
    if (rootEnd != canonicalRoot.end()) {
        why = "the headset's USB device " + physicalDevice + " is not under " + sysRoot_.string();
        return std::nullopt;
    }

    const std::string usbId = UsbIdOf(canonicalDevice);
    if (usbId.empty()) {
        why = "the headset's device " + physicalDevice + " has no USB vendor and product id";
        return std::nullopt;
    }
    const std::vector<int> cards = CardsUnder(canonicalDevice);
    if (cards.empty()) {
        why = "the headset's USB device has no sound card";
        return std::nullopt;
    }

    std::string mismatches;
    for (const int index : cards) {
        const fs::path cardFolder = procRoot_ / "asound" / ("card" + std::to_string(index));
        std::string cardUsbId;
        if (!ReadText(cardFolder / "usbid", cardUsbId)) {
            mismatches += (mismatches.empty() ? "" : "; ") + std::string("card ") + std::to_string(index) +
                          " is not listed in " + (procRoot_ / "asound").string();
            continue;
        }
        cardUsbId = Lowered(Trimmed(cardUsbId));
        if (cardUsbId != usbId) {
            mismatches += (mismatches.empty() ? "" : "; ") + std::string("card ") + std::to_string(index) +
                          "'s USB id " + cardUsbId + " is not the headset's " + usbId;
            continue;
        }
        SoundCard card;
        card.index = index;
        card.usbId = usbId;
        std::string id;
        if (ReadText(cardFolder / "id", id)) card.id = Trimmed(id);
        card.name = ShortNameOf(procRoot_ / "asound" / "cards", index);
        if (card.name.empty()) card.name = card.id.empty() ? "card " + std::to_string(index) : card.id;
        why.clear();
        return card;
    }
    why = mismatches;
    return std::nullopt;
}

}  // namespace ivra
