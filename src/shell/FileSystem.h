// File-system tests used by the run and the form, on the platform's own calls.
#pragma once

#include <string>

namespace dtg {

// True when `path` names a regular file (links followed); a directory is not a file.
bool fileExists(const std::u16string& path);
// True when `path` names a directory (links followed); false also when the test fails.
bool directoryExists(const std::u16string& path);

}  // namespace dtg
