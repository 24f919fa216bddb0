/*
 * Turns each gun's JSON event array into a block of macro events. A non-array gives an empty
 * block, so block g still belongs to gun g.
 */
#include "drivers/mouse/MouseRecoilImage.h"

namespace ivra {

std::vector<std::vector<MacroEvent>> RecoilImageEvents(const RecoilEventArrays& guns) {
    std::vector<std::vector<MacroEvent>> blocks(guns.size());
    for (size_t g = 0; g < guns.size(); ++g) {
        const Json::Value& events = guns[g];
        if (!events.isArray()) continue;
        blocks[g].reserve(events.size());
        for (const Json::Value& element : events) blocks[g].push_back(MacroEventFromJson(element));
    }
    return blocks;
}

}  // namespace ivra
