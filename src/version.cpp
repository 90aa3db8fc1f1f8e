/*
 * Defines the program name and version text declared in version.h.
 */
#include "version.h"

namespace corvane {

const char* const kProgramName = "corvane-verifier";
const char* const kProgramVersion = "0.4.1";

}  // namespace corvane
