/*
 * Paints a colour buffer onto the page, keeping what each position shows so unchanged positions
 * are not repainted.
 */
#include "drivers/PaintedLights.h"

namespace ivra {

void PaintedLights::Paint(IDeviceView& page, const std::vector<uint32_t>& colours) {
    // A buffer of another length resets every position to unknown, so all shown positions repaint.
    if (painted_.size() != colours.size()) painted_.assign(colours.size(), Shown{});
    for (size_t p = 0; p < colours.size(); ++p) {
        // Positions the page does not show keep their cached entry untouched.
        if (!page.IsLightPositionShown(p)) continue;
        const light::Rgb colour = light::LedColour(colours[p]);
        const uint8_t level = light::LedBrightness(colours[p]);
        Shown& shown = painted_[p];
        if (shown.known && shown.colour == colour && shown.level == level) continue;
        shown = {true, colour, level};
        page.ShowLight(p, true, colour, level);
    }
}

}  // namespace ivra
