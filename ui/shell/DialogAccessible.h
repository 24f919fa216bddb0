// What assistive tools hear of the program's own top-level windows: a
// message box is an alert, the about window and the background picker are
// dialogs (a plain widget window would be announced as a bare client area).
#pragma once

namespace ivra::shell {

// Installs the roles once per process; safe to call again.
void InstallDialogAccessibility();

}  // namespace ivra::shell
