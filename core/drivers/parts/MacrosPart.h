// A device that keeps macros: where their files are, and the names its key
// labels use (read again when the macro list changed). The macros are
// written to the device by applying the profile's macro part.
#pragma once

#include <string>
#include <vector>

namespace ivra {

class IMacrosPart {
public:
    virtual ~IMacrosPart() = default;
    // The folder of the kind's macro list.
    virtual std::string MacroFolder() const = 0;
    virtual std::vector<std::string> MacroNames() = 0;
    // The bytes of macro memory the device reported at connection.
    virtual int MemoryBytes() const = 0;
};

}  // namespace ivra
