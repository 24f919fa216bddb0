/*
 * Answers macro questions from the mouse: the folder is the binding's user data folder; names and
 * memory size come straight from the mouse.
 */
#include "drivers/mouse/MouseMacrosPart.h"

#include "drivers/mouse/KestrelMouseDevice.h"

namespace ivra {

std::string MouseMacrosPart::MacroFolder() const {
    return mouse_.Binding().UserDataFolder();
}

std::vector<std::string> MouseMacrosPart::MacroNames() {
    return mouse_.MacroNames();
}

int MouseMacrosPart::MemoryBytes() const {
    return mouse_.MacroMemoryBytes();
}

}  // namespace ivra
