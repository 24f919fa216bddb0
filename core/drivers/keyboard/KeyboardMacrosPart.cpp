/*
 * Answers the macros part by forwarding to the keyboard: the folder is the binding's user data
 * folder, and the names and memory size come from the keyboard.
 */
#include "drivers/keyboard/KeyboardMacrosPart.h"

#include "drivers/keyboard/KestrelKeyboardDevice.h"

namespace ivra {

std::string KeyboardMacrosPart::MacroFolder() const {
    return keyboard_.Binding().UserDataFolder();
}

std::vector<std::string> KeyboardMacrosPart::MacroNames() {
    return keyboard_.MacroNames();
}

int KeyboardMacrosPart::MemoryBytes() const {
    return keyboard_.MacroMemoryBytes();
}

}  // namespace ivra
