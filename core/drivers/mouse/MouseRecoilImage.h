// The mouse's recoil image: the macro image's layout with exactly four
// blocks, one per gun in gun order, each holding the events of that gun's
// pattern file (a missing file, or one without an "Events" array, gives an
// empty block; a null element travels as four zero bytes). Four complete
// patterns (180 events each) make 40 + 4 x 4 x 180 = 2920 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <json/value.h>

#include "models/keys/MacroEvent.h"
#include "models/profile/RecoilFiles.h"

namespace ivra {

using RecoilEventArrays = std::array<Json::Value, kRecoilGuns>;

// The four guns' events as the image carries them.
std::vector<std::vector<MacroEvent>> RecoilImageEvents(const RecoilEventArrays& guns);

}  // namespace ivra
