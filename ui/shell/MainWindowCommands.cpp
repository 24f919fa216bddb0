/*
 * Forwards each D-Bus manager command to the main window. Light-control changes, the progress
 * display and the centred settings window go through SendMessage to the window's message handler;
 * the other commands call the window's methods directly.
 */
#include "shell/MainWindowCommands.h"

#include "base/DebugOutput.h"
#include "shell/MainWnd.h"
#include "shell/WindowMessages.h"

namespace ivra::shell {

void MainWindowCommands::SetLightControl(bool on) {
    // wParam 1 marks a light-control request, and lParam 0 or 1 is the new state.
    window_.SendMessage(message::kLightControlSet, 1, on ? 1 : 0);
}

void MainWindowCommands::ReapplyLightControl() {
    // lParam 2 keeps the current state and applies it to the devices again.
    window_.SendMessage(message::kLightControlSet, 1, 2);
}

bool MainWindowCommands::LightControl() const {
    return window_.LightControl();
}

bool MainWindowCommands::ProcessingEnabled() const {
    // This is a process-wide flag, not this window's; the kSuspend message clears it and kResume
    // sets it.
    return MainWnd::ProcessingEnabled();
}

void MainWindowCommands::GameLightEvent(int32_t action, int32_t effect) {
    DebugLine("game light event " + std::to_string(action) + " " + std::to_string(effect));
    window_.GameLightEvent(action, effect);
}

void MainWindowCommands::FeedSoundFrame(const light::SoundFrame& frame) {
    window_.FeedSoundFrame(frame);
}

void MainWindowCommands::FeedScreenColour(const light::ScreenColour& colour) {
    window_.FeedScreenColour(colour);
}

void MainWindowCommands::ShowProgress() {
    window_.SendMessage(message::kShowProgress, 0, 0);
}

void MainWindowCommands::OpenSettingsCentred() {
    window_.SendMessage(message::kOpenSettingsCentred, 0, 0);
}

void MainWindowCommands::RaiseWindow() {
    window_.RaiseWindow();
}

bool MainWindowCommands::ActivateProfile(const std::string& kindName, const std::string& name, std::string& error) {
    return window_.ActivateProfileByName(kindName, name, error);
}

}  // namespace ivra::shell
