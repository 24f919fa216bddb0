/*
 * Returns the version text the build defines; without it, compilation stops.
 */
#include "base/ProgramVersion.h"

#ifndef IVRA_PROGRAM_VERSION
#error "the build defines IVRA_PROGRAM_VERSION for this file"
#endif

namespace ivra {

const char* ProgramVersionText() {
    return IVRA_PROGRAM_VERSION;
}

}  // namespace ivra
