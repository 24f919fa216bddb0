// The program's own version as the build states it ("1.0"). It is defined
// for this one file only, so a new version rebuilds one object.
#pragma once

namespace ivra {

const char* ProgramVersionText();

}  // namespace ivra
