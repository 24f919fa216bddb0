// Which panel of a device page handles a route: the lighting panel the light
// and music-light routes, the key setting panel, the macro editor, the
// recoil editor, the keyboard's or the mouse's settings (also the
// report-rate options, which the routing tables file under the mouse
// settings, on a keyboard page) and the mouse's DPI stages.
#pragma once

#include "panels/PageContext.h"
#include "shell/NotificationRoutes.h"

namespace ivra::shell {

// Null when the route is not a panel's or the page has not built that panel.
// `name` is the control's: the mouse settings' route serves two panels.
panels::PagePanel* PanelForRoute(const panels::PageContext& page, Route route, const QString& name = QString());

}  // namespace ivra::shell
