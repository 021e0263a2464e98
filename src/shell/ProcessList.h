// The running-program test of the guard, on the system's process list: /proc, or on Windows a
// Toolhelp32 snapshot.
#pragma once

#include <string_view>

namespace dtg {

// True when some running process has the executable file name `name` (UTF-8), compared without
// regard to letter case: of ASCII letters under /proc, as Windows compares file names on Windows.
// Under /proc a process counts with three names: the file name of its executable (the target of
// its exe link), the file name of its first command-line argument (after the last '/' or '\', so
// that a Windows program started as "C:\Program Files\X\VORANDE.EXE" counts as "VORANDE.EXE"),
// and its short name. On Windows a process counts with the file name of its executable. A
// process that cannot be read, or is gone meanwhile, is passed over; an empty name, or one that
// holds a folder, never matches; a process list that cannot be read answers false. The list is a
// snapshot: a process started during the walk may be missed. Throws std::bad_alloc only.
bool isProcessRunning(std::string_view name);

}  // namespace dtg
