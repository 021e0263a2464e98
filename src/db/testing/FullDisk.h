// A disk that fills up, for tests: while an instance lives, SQLite's default file system is one
// where the files whose names contain a given text may grow by a limited number of bytes in
// all; a write that would grow them further fails with SQLITE_FULL, as on a full disk, while
// writes within their present size and truncations still work. One instance at a time; the
// process's SQLite connections opened while it lives use it.
#pragma once

#include <cstdint>
#include <string>

namespace dtg::testing {

class FullDisk {
  public:
    FullDisk(std::string nameContains, int64_t roomInBytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Writes refused so far.
    int64_t refusedWrites() const;
};

}  // namespace dtg::testing
