// The running-program guard: while the analysis program named by the settings file runs, Start
// is refused.
#pragma once

#include <string>

namespace dtg {

// True when no process runs under the executable name EXENAME of section VORANDE in the settings
// file `settingsPath`. When the guard cannot tell, the run must not start: any failure answers
// false. Never throws.
bool isAnalysisProgramStopped(const std::string& settingsPath) noexcept;

}  // namespace dtg
