// An owned file of the system: a POSIX file descriptor, or on Windows a kernel HANDLE (a file, a
// file mapping, a process snapshot: anything that CloseHandle releases). Exactly one UniqueFile
// closes it; the destructor closes it and ignores the result, so it never throws. Move-only.
#pragma once

namespace dtg {

#ifdef _WIN32
using NativeFile = void*;  // HANDLE
#else
using NativeFile = int;
#endif

class UniqueFile {
  public:
    // The value that holds nothing: -1, or INVALID_HANDLE_VALUE on Windows.
    static NativeFile none();

    UniqueFile() = default;
    // Takes ownership of `file`; none() (and a null HANDLE on Windows) means nothing is held.
    explicit UniqueFile(NativeFile file);
    UniqueFile(UniqueFile&& other) noexcept;
    UniqueFile& operator=(UniqueFile&& other) noexcept;
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    ~UniqueFile();

    NativeFile get() const { return file; }
    bool valid() const { return file != none(); }
    // Closes it now; answers 0, or the system's error of the close (errno, or GetLastError()).
    int close();

  private:
    NativeFile file = none();
};

}  // namespace dtg
