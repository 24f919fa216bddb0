/*
 * Builds the two kinds of headset matcher: one ties a node to the ALSA card that the locator finds
 * for the device, the other compares the node's name with a fixed sink or source name.
 */
#include "SoundServerNode.h"

#include "SoundCardLocator.h"

namespace ivra {

HeadsetNodeMatcher MatchByAlsaCard(const SoundCardLocator& locator) {
    // The locator is captured by reference and asked again at every match, so a card it cannot
    // find makes the node not match.
    return [&locator](const std::string& physicalDevice, const SoundServerNode& node) {
        std::string why;
        const std::optional<SoundCard> card = locator.Find(physicalDevice, why);
        if (!card) return false;
        // The card index is compared as decimal text with either property, so card 2 matches a
        // node whose property is "2".
        const std::string index = std::to_string(card->index);
        for (const char* key : {"api.alsa.card", "alsa.card"}) {
            const auto found = node.properties.find(key);
            if (found != node.properties.end() && found->second == index) return true;
        }
        return false;
    };
}

HeadsetNodeMatcher MatchByName(std::string sinkName, std::string sourceName) {
    return
        [sink = std::move(sinkName), source = std::move(sourceName)](const std::string&, const SoundServerNode& node) {
            // A sink is compared with the sink name and a source with the source name; the
            // physical device is ignored.
            return node.name == (node.endpoint == AudioEndpoint::kPlayback ? sink : source);
        };
}

}  // namespace ivra
