// The backup's copy of a database that SQLite holds locked, on Windows. SQLite locks bytes at
// 1 GiB (its pending, reserved and shared bytes) with LockFileEx, and Windows may refuse a read
// of bytes that another handle has locked. Those bytes lie in SQLite's lock-byte page, which holds
// no data: the copy reads them on their own and writes zeros where the read is refused. Every
// other byte must arrive as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "shell/FileCopy.h"
#include "shell/UniqueFile.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

constexpr int64_t kLockedFirst = int64_t{1} << 30;

struct NoProgress : CopyProgress {
    void started(int64_t) override {}
    void copied(int64_t) override {}
};

struct LockCase {
    std::string name;
    int64_t offset;  // of the locked bytes
    int64_t length;
    bool exclusive;
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class LockBytePageCopyTest : public ::testing::TestWithParam<LockCase> {};

// Bytes that tell their offset, around 1 GiB.
std::string patterned(int64_t from, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        const auto at = static_cast<uint64_t>(from) + i;
        bytes[i] = static_cast<char>(((at * 7) ^ (at >> 9)) | 1);
    }
    return bytes;
}

TEST_P(LockBytePageCopyTest, CopiesEveryOtherByteWhileAnotherHandleHoldsItsLock) {
    const LockCase& c = GetParam();
    TempDir dir;
    // The copy writes 1 GiB.
    if (fs::space(dir.path()).available < (std::uintmax_t{3} << 30)) {
        GTEST_SKIP() << "less than 3 GiB free for a copy of over 1 GiB";
    }
    const fs::path source = dir.path() / "KSV_DTG.DB";
    // A file of 1 GiB and 3 MiB whose bytes around 1 GiB are known; the rest is a hole.
    const int64_t around = kLockedFirst - (int64_t{1} << 20);
    const std::string known = patterned(around, 3 << 20);
    const int64_t size = around + static_cast<int64_t>(known.size()) + (1 << 20);
    {
        const UniqueFile file(::CreateFileW(source.wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.valid());
        LARGE_INTEGER position{};
        position.QuadPart = size;
        ASSERT_NE(::SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN), 0);
        ASSERT_NE(::SetEndOfFile(file.get()), 0);
        position.QuadPart = around;
        ASSERT_NE(::SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN), 0);
        DWORD wrote = 0;
        ASSERT_NE(::WriteFile(file.get(), known.data(), static_cast<DWORD>(known.size()), &wrote,
                              nullptr),
                  0);
    }

    // The lock of another connection, through a handle of its own.
    const UniqueFile other(::CreateFileW(source.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other.valid());
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(c.offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(c.offset >> 32);
    ASSERT_NE(::LockFileEx(other.get(),
                           (c.exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY,
                           0, static_cast<DWORD>(c.length), 0, &at),
              0);

    NoProgress progress;
    const fs::path destination = dir.path() / "copy.DB";
    ASSERT_EQ(copyWholeFile(progress, source.string(), destination.string(), true, false).result,
              kCopyDone);
    ::UnlockFileEx(other.get(), 0, static_cast<DWORD>(c.length), 0, &at);

    ASSERT_EQ(static_cast<int64_t>(fs::file_size(destination)), size);
    std::string copied(known.size(), '\0');
    std::ifstream in(destination, std::ios::binary);
    in.seekg(around);
    in.read(copied.data(), static_cast<std::streamsize>(copied.size()));
    ASSERT_TRUE(in.good());
    const std::size_t lockedAt = static_cast<std::size_t>(kLockedFirst - around);
    for (std::size_t i = 0; i < known.size(); ++i) {
        const bool locked = i >= lockedAt && i < lockedAt + 512;
        if (copied[i] != known[i] && !(locked && copied[i] == '\0')) {
            FAIL() << "byte " << (around + static_cast<int64_t>(i)) << " differs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, LockBytePageCopyTest,
                         ::testing::Values(
                             // A writer's pending and reserved bytes, held exclusively.
                             LockCase{"PendingAndReservedBytes", kLockedFirst, 2, true},
                             // A reader's shared range: 510 bytes.
                             LockCase{"SharedRange", kLockedFirst + 2, 510, false},
                             // All of them at once, as a writer about to commit holds them.
                             LockCase{"AllLockBytesExclusive", kLockedFirst, 512, true}),
                         test::CaseName());

}  // namespace
}  // namespace dtg
