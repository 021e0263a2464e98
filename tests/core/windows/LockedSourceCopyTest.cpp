// The backup's copy of a database that SQLite holds locked. SQLite on Windows locks bytes at
// 1 GiB (its pending, reserved and shared bytes) with LockFileEx, and Windows refuses ReadFile on
// bytes that another handle has locked; a database larger than 1 GiB has such bytes inside the
// copied range. The copy reads through mapped views instead: here the locked bytes lie in a
// small file, inside and across the views, and the copy must still be whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "shell/MappedCopy.h"
#include "shell/UniqueFile.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

constexpr int64_t kChunk = kCopyChunkSize;

// The size a copy announced and the bytes it reported after each view.
struct RecordedCopy : CopyProgress {
    void started(int64_t bytes) override { sizes.push_back(bytes); }
    void copied(int64_t bytes) override { progress.push_back(bytes); }
    std::vector<int64_t> sizes;
    std::vector<int64_t> progress;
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

class LockedSourceCopyTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockedSourceCopyTest, CopiesEveryByteWhileAnotherHandleHoldsItsLock) {
    const LockCase& c = GetParam();
    TempDir dir;
    const fs::path source = dir.path() / "KSV_DTG.DB";
    std::string bytes(3 * kChunk + 100, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    }
    test::writeFile(source, bytes);

    // The lock of another connection, through a handle of its own.
    const UniqueFile other(::CreateFileW(source.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other.valid());
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(c.offset);
    ASSERT_NE(::LockFileEx(other.get(),
                           (c.exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY,
                           0, static_cast<DWORD>(c.length), 0, &at),
              0);

    RecordedCopy copy;
    const fs::path destination = dir.path() / "copy.DB";
    EXPECT_EQ(copyFileMapped(copy, source.string(), destination.string(), true, false).result,
              kCopyDone);
    EXPECT_TRUE(test::fileBytes(destination) == bytes) << "not an exact copy";
    const auto size = static_cast<int64_t>(bytes.size());
    EXPECT_EQ(copy.sizes, std::vector<int64_t>{size});
    EXPECT_EQ(copy.progress, (std::vector<int64_t>{kChunk, 2 * kChunk, 3 * kChunk, size}));
    ::UnlockFileEx(other.get(), 0, static_cast<DWORD>(c.length), 0, &at);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedSourceCopyTest,
                         ::testing::Values(
                             // SQLite's reserved byte and its pending byte are held exclusively.
                             LockCase{"ExclusiveByteInTheSecondView", kChunk + 1, 1, true},
                             // Its shared range: 510 bytes.
                             LockCase{"SharedRangeAcrossTwoViews", 2 * kChunk - 255, 510, false},
                             LockCase{"ExclusiveRangeInTheLastView", 3 * kChunk + 2, 98, true}),
                         test::CaseName());

}  // namespace
}  // namespace dtg
