/*
 * Wraps SQLite's default file system so that tests can make chosen files behave as if the disk
 * were full. The constructor records the real default VFS and registers a pass-through VFS in its
 * place as the new default. Opening a file places the real file's handle right after a small
 * wrapper header and marks the file as counted when its name contains the configured text. Counted
 * writes that would grow a file draw from one shared byte budget and fail with SQLITE_FULL when it
 * runs out, while truncations pay bytes back. The destructor makes the real VFS the default again.
 */
#include "db/testing/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace dtg::testing {

namespace {

// State shared by the static callbacks and the FullDisk object. The counters are atomic so that
// file callbacks running on several connections at once can update them without a lock.
struct Disk {
    sqlite3_vfs* real = nullptr;
    std::string nameContains;
    std::atomic<int64_t> room{0};
    std::atomic<int64_t> refused{0};
};

// Null while no FullDisk exists; the constructor uses it to allow only one instance at a time.
Disk* disk = nullptr;
// Both tables are static because SQLite keeps pointers to them for as long as the VFS stays
// registered and files stay open.
sqlite3_vfs fullDiskVfs;
sqlite3_io_methods methods;

struct File {
    sqlite3_file base;     // must be first: SQLite sees a File as its sqlite3_file
    sqlite3_file* real;    // the real file, allocated right after this struct
    bool counted;          // its growth uses up the room
};

// Reaches the wrapped file through the pointer that vfsOpen stored in the header.
sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

int fileClose(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    // A real file without methods was never opened, so there is nothing to close and SQLITE_OK is
    // returned.
    const int result = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
    return result;
}

int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    auto* self = reinterpret_cast<File*>(file);
    sqlite3_file* real = self->real;
    if (self->counted) {
        sqlite3_int64 size = 0;
        real->pMethods->xFileSize(real, &size);
        // Only bytes beyond the current end are charged. For example, writing 4096 bytes at offset
        // 8192 into an 10240-byte file grows it by 2048.
        const int64_t growth = offset + amount - size;
        if (growth > 0) {
            // fetch_sub returns the balance held before the subtraction. With room 1000 and growth
            // 2048 it returns 1000, so the bytes are added back and the write is refused. With
            // room 5000 the room drops to 2952 and the write proceeds.
            if (disk->room.fetch_sub(growth) < growth) {
                disk->room.fetch_add(growth);
                ++disk->refused;
                return SQLITE_FULL;
            }
        }
    }
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* self = reinterpret_cast<File*>(file);
    sqlite3_file* real = self->real;
    if (self->counted) {
        sqlite3_int64 before = 0;
        real->pMethods->xFileSize(real, &before);
        // Shrinking returns the freed bytes to the room; for example, truncating 8192 to 2048
        // gives back 6144. Growing through truncate is not charged.
        if (before > size) {
            disk->room.fetch_add(before - size);
        }
    }
    return real->pMethods->xTruncate(real, size);
}

int fileSync(sqlite3_file* file, int flags) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSync(real, flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}
int fileLock(sqlite3_file* file, int level) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xLock(real, level);
}
int fileUnlock(sqlite3_file* file, int level) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}
int fileSectorSize(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xSectorSize(real);
}
int fileDeviceCharacteristics(sqlite3_file* file) {
    sqlite3_file* real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<File*>(file);
    // SQLite allocates szOsFile bytes per file, and that size covers this header plus the real
    // VFS's file, so the real file sits directly behind the header.
    self->real = reinterpret_cast<sqlite3_file*>(self + 1);
    // The real VFS expects zeroed storage, so that a failed open leaves pMethods null.
    std::memset(self->real, 0, static_cast<std::size_t>(disk->real->szOsFile));
    // Files that SQLite opens without a name are never counted.
    self->counted = name != nullptr && std::strstr(name, disk->nameContains.c_str()) != nullptr;
    const int result = disk->real->xOpen(disk->real, name, self->real, flags, outFlags);
    // Without methods the file is not open and SQLite will not call xClose.
    file->pMethods = self->real->pMethods != nullptr ? &methods : nullptr;
    return result;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return disk->real->xDelete(disk->real, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return disk->real->xAccess(disk->real, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return disk->real->xFullPathname(disk->real, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return disk->real->xDlOpen(disk->real, name);
}
void vfsDlError(sqlite3_vfs*, int size, char* out) {
    disk->real->xDlError(disk->real, size, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return disk->real->xDlSym(disk->real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) {
    disk->real->xDlClose(disk->real, handle);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return disk->real->xRandomness(disk->real, size, out);
}
int vfsSleep(sqlite3_vfs*, int microseconds) {
    return disk->real->xSleep(disk->real, microseconds);
}
int vfsCurrentTime(sqlite3_vfs*, double* out) {
    return disk->real->xCurrentTime(disk->real, out);
}
int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    // The real VFS may not provide xGetLastError; 0 is answered then.
    return disk->real->xGetLastError != nullptr ? disk->real->xGetLastError(disk->real, size, out)
                                                : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return disk->real->xCurrentTimeInt64(disk->real, out);
}

}  // namespace

// Throws std::logic_error when an instance already exists, so the saved real VFS is never
// overwritten.
FullDisk::FullDisk(std::string nameContains, int64_t roomInBytes) {
    if (disk != nullptr) {
        throw std::logic_error("one FullDisk at a time");
    }
    // Initializes the library so that sqlite3_vfs_find works before any connection has been
    // opened.
    sqlite3_initialize();
    disk = new Disk;
    // A null name asks for the current default VFS, which is the one being wrapped.
    disk->real = sqlite3_vfs_find(nullptr);
    disk->nameContains = std::move(nameContains);
    disk->room = roomInBytes;

    // Version 1 file methods: no shared memory, so a database is used in rollback-journal mode.
    methods = sqlite3_io_methods{};
    methods.iVersion = 1;
    methods.xClose = fileClose;
    methods.xRead = fileRead;
    methods.xWrite = fileWrite;
    methods.xTruncate = fileTruncate;
    methods.xSync = fileSync;
    methods.xFileSize = fileSize;
    methods.xLock = fileLock;
    methods.xUnlock = fileUnlock;
    methods.xCheckReservedLock = fileCheckReservedLock;
    methods.xFileControl = fileControl;
    methods.xSectorSize = fileSectorSize;
    methods.xDeviceCharacteristics = fileDeviceCharacteristics;

    fullDiskVfs = sqlite3_vfs{};
    // Version 2 includes xCurrentTimeInt64 but not the version 3 system-call hooks, which are left
    // unset.
    fullDiskVfs.iVersion = 2;
    fullDiskVfs.szOsFile = static_cast<int>(sizeof(File)) + disk->real->szOsFile;
    fullDiskVfs.mxPathname = disk->real->mxPathname;
    fullDiskVfs.zName = "dtg-full-disk";
    fullDiskVfs.xOpen = vfsOpen;
    fullDiskVfs.xDelete = vfsDelete;
    fullDiskVfs.xAccess = vfsAccess;
    fullDiskVfs.xFullPathname = vfsFullPathname;
    fullDiskVfs.xDlOpen = vfsDlOpen;
    fullDiskVfs.xDlError = vfsDlError;
    fullDiskVfs.xDlSym = vfsDlSym;
    fullDiskVfs.xDlClose = vfsDlClose;
    fullDiskVfs.xRandomness = vfsRandomness;
    fullDiskVfs.xSleep = vfsSleep;
    fullDiskVfs.xCurrentTime = vfsCurrentTime;
    fullDiskVfs.xGetLastError = vfsGetLastError;
    fullDiskVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The second argument 1 makes this VFS the default, so connections opened from now on use it
    // without naming it.
    sqlite3_vfs_register(&fullDiskVfs, 1);
}

FullDisk::~FullDisk() {
    sqlite3_vfs_unregister(&fullDiskVfs);
    // Registering the real VFS again with 1 makes it the default once more.
    sqlite3_vfs_register(disk->real, 1);
    delete disk;
    disk = nullptr;
}

int64_t FullDisk::refusedWrites() const {
    return disk->refused;
}

}  // namespace dtg::testing
