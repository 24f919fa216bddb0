#include "shell/PanelForRoute.h"

#include "panels/keyset/KeySetPanel.h"
#include "panels/light/LightPanel.h"
#include "panels/macro/MacroPanel.h"
#include "panels/settings/KeyboardSettingsPanel.h"

namespace ivra::shell {

panels::PagePanel* PanelForRoute(const panels::PageContext& page, Route route) {
    switch (route) {
        case Route::kLightPanel:
        case Route::kAudioLightPanel:
        case Route::kLightColourOption:
        case Route::kAudioColourOption: return page.Light();
        case Route::kKeySetPanel: return page.KeySet();
        case Route::kMacroPanel: return page.Macros();
        case Route::kKeyboardSettings:
        case Route::kMouseSettings: return page.Settings();
        default: return nullptr;
    }
}

}  // namespace ivra::shell
