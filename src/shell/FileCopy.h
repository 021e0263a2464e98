// The file copy of the backup: one file into another at the speed of the system's own copy, in
// steps of kCopyStep bytes, telling the progress after each step. Linux copies inside the kernel
// (copy_file_range), with plain reads and writes where the file system refuses that; Windows
// reads and writes in large blocks. No file is mapped into memory. The result is a code, never an
// exception, and the copy shows no message of its own.
#pragma once

#include <cstdint>
#include <string>

#include "shell/UniqueFile.h"

namespace dtg {

// The bytes copied between two progress reports (and two chances to stop): a few milliseconds'
// work at disk speed.
inline constexpr int64_t kCopyStep = int64_t{8} << 20;

// Told how far a copy has come: its size before the first step, then after each step the bytes
// copied so far. May throw (a stop asked for): the copy then ends after that step, its files as
// they were then.
class CopyProgress {
  public:
    virtual ~CopyProgress() = default;
    virtual void started(int64_t bytes) = 0;
    virtual void copied(int64_t bytes) = 0;
};

// Results of copyWholeFile.
inline constexpr int32_t kCopyDone = 0;
inline constexpr int32_t kCopySourceNotOpened = -1;
inline constexpr int32_t kCopyDestinationExists = -2;  // and overwriting was not allowed
inline constexpr int32_t kCopyDestinationNotCreated = -3;
inline constexpr int32_t kCopySizeNotRead = -4;
inline constexpr int32_t kCopyLengthNotSet = -5;
inline constexpr int32_t kCopyReadFailed = -6;
inline constexpr int32_t kCopyWriteFailed = -7;

// What a copy did. The files are filled only when the caller asked to keep them.
struct FileCopy {
    int32_t result = kCopyDone;
    int systemError = 0;     // errno (GetLastError() on Windows) of the step that failed; 0: none
    UniqueFile source;       // the source, open for reading
    UniqueFile destination;  // the destination, open for reading and writing
};

// Copies the file `source` into `destination` (UTF-8 paths). An existing destination is
// replaced only when `overwrite` is true; otherwise the result is kCopyDestinationExists and it
// is left unchanged. A destination opened or created before a failure stays with the length and
// content it had reached. `progress` is told the size once both files are open, and the bytes
// copied after each `step` bytes (the last step may be shorter).
//
// With keepOpen false every file is closed before the call returns. With keepOpen true the files
// that were opened are handed back in the result and the caller owns them: a caller that holds
// a POSIX advisory lock on the source through another descriptor must not lose it by a close
// here, and may flush the destination before closing it. The source is opened so that others may
// go on reading and writing it (on Windows: shared for reading, writing and deleting).
//
// On Windows, the 512 bytes that SQLite locks at 1 GiB (in the lock-byte page, which never holds
// data) are written as zeros where another handle's lock refuses their read.
//
// Throws nothing but std::bad_alloc.
FileCopy copyWholeFile(CopyProgress& progress, const std::string& source,
                       const std::string& destination, bool overwrite, bool keepOpen,
                       int64_t step = kCopyStep);

// The platform's part of copyWholeFile: opens both files into `copy` and copies; the result
// code, with the system's error in `copy` where a step failed. Leaves the files open and the
// progress position where the copy stopped.
int32_t copyOpenFiles(CopyProgress& progress, const std::string& source,
                      const std::string& destination, bool overwrite, int64_t step, FileCopy& copy);

}  // namespace dtg
