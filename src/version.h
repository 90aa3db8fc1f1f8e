#pragma once

namespace corvane {

/// The program's name, as its commands and version output show it.
extern const char* const kProgramName;
/// The program's version text.
extern const char* const kProgramVersion;

}  // namespace corvane
