// The steps of the backup that each platform takes its own way: making the copy durable, giving
// it its name without ever replacing a file, and the files of the database folder. Paths are
// UTF-8. A failure is answered as the system's error (errno, or GetLastError() on Windows; 0 for
// none); nothing throws but std::bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "shell/UniqueFile.h"

namespace dtg {

// True when something (a file, a folder, a dangling link) has the name `path`, and also when
// that cannot be told.
bool nameTaken(const std::string& path);

// Writes the copy through to the disk (fsync, FlushFileBuffers) and closes it; the system's
// error, or 0.
int flushAndClose(UniqueFile& copy);

enum class Naming { Named, Taken, Failed };
// Gives the closed file `from` the name `to`, unless something has that name (then Taken), and
// drops the name `from`: a link and an unlink, or on Windows a move that never replaces and is
// written through. Failed sets `error` to the system's error.
Naming nameWithoutReplacing(const std::string& from, const std::string& to, int& error);

// Makes the entries of `folder` durable (an fsync of the folder; on Windows the move was written
// through already); the system's error, or 0.
int flushFolder(const std::string& folder);

// Removes the file `path`; nothing more happens when it cannot be removed. Never throws.
void removeFile(const std::string& path) noexcept;

// The names of the entries of `folder`; none when it cannot be read.
std::vector<std::string> folderEntries(const std::string& folder);

}  // namespace dtg
