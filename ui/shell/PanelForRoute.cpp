/*
 * Maps a notification route to the device page panel that handles it, taking the panel from the
 * page context. Two routes are split further by the prefix of the control's name, and any route
 * not listed here gives null.
 */
#include "shell/PanelForRoute.h"

#include "panels/audio/EqualiserPanel.h"
#include "panels/audio/VoicePanel.h"
#include "panels/dpi/DpiPanel.h"
#include "panels/keyset/KeySetPanel.h"
#include "panels/light/LightPanel.h"
#include "panels/macro/MacroPanel.h"
#include "panels/recoil/RecoilPanel.h"

namespace ivra::shell {

// The prefix tests ignore case, so "DPI_1" goes to the DPI panel just as "dpi_1" does; an empty
// name, the default, always falls to the settings or equaliser panel.
panels::PagePanel* PanelForRoute(const panels::PageContext& page, Route route, const QString& name) {
    switch (route) {
        // Plain light, music light and the colour options of both share the page's one lighting
        // panel.
        case Route::kLightPanel:
        case Route::kAudioLightPanel:
        case Route::kLightColourOption:
        case Route::kAudioColourOption: return page.Light();
        case Route::kKeySetPanel: return page.KeySet();
        case Route::kMacroPanel: return page.Macros();
        case Route::kKeyboardSettings: return page.Settings();
        case Route::kMouseSettings:
            // The DPI stages' controls are the DPI panel's.
            if (name.startsWith(QLatin1String("dpi_"), Qt::CaseInsensitive)) return page.Dpi();
            return page.Settings();
        case Route::kRecoilPanel: return page.Recoil();
        case Route::kHeadsetPanel:
            // The voice changer's controls are the voice panel's.
            if (name.startsWith(QLatin1String("magic_"), Qt::CaseInsensitive)) return page.Voice();
            return page.Equaliser();
        default: return nullptr;
    }
}

}  // namespace ivra::shell
