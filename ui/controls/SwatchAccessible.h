// What assistive tools may do with a colour swatch (a checkable button of
// role "swatch"): press it or toggle it, and either chooses its colour as a
// click does. (Qt's own button would only flip the checked state on
// "Toggle", which chooses nothing.)
#pragma once

namespace ivra::controls {

// Makes Qt's accessibility answer for the swatches this way.
void InstallSwatchAccessibility();

}  // namespace ivra::controls
