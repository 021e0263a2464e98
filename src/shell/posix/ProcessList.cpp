#include "shell/ProcessList.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "model/Text.h"
#include "shell/FileSystem.h"
#include "shell/UniqueFile.h"

namespace dtg {

namespace {

// Longest first argument read; the system limits one argument to 128 KiB.
constexpr std::size_t kArgumentLimit = 131072;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isProcessEntry(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// Up to `limit` bytes of a file under /proc, stopping early at `stop`; empty when it cannot be
// read.
std::string readProcFile(const std::string& path, std::size_t limit, char stop) {
    std::string content;
    UniqueFile fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return content;
    }
    char chunk[4096];
    while (content.size() < limit) {
        const ssize_t length = ::read(fd.get(), chunk, sizeof chunk);
        if (length <= 0) {
            break;
        }
        content.append(chunk, static_cast<std::size_t>(length));
        if (content.find(stop) != std::string::npos) {
            break;
        }
    }
    const std::size_t end = content.find(stop);
    if (end != std::string::npos) {
        content.resize(end);
    }
    return content;
}

std::string executablePath(const std::string& processFolder) {
    std::string target(4096, '\0');
    const ssize_t length =
        ::readlink((processFolder + "/exe").c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    return target;
}

bool processHasName(const char* pid, std::string_view name) {
    const std::string folder = std::string("/proc/") + pid;
    const std::string executable = executablePath(folder);
    if (!executable.empty() && equalsIgnoringAsciiCase(fileNameOfPath(executable), name)) {
        return true;
    }
    const std::string firstArgument = readProcFile(folder + "/cmdline", kArgumentLimit, '\0');
    if (!firstArgument.empty() && equalsIgnoringAsciiCase(fileNameOfPath(firstArgument), name)) {
        return true;
    }
    const std::string shortName = readProcFile(folder + "/comm", 64, '\n');
    return !shortName.empty() && equalsIgnoringAsciiCase(shortName, name);
}

}  // namespace

bool isProcessRunning(std::string_view name) {
    // Process names are bare file names; a short name may hold a '/', a file name never does.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
        return false;
    }
    std::unique_ptr<DIR, DirCloser> processes(::opendir("/proc"));
    if (!processes) {
        return false;
    }
    while (const dirent* entry = ::readdir(processes.get())) {
        if (isProcessEntry(entry->d_name) && processHasName(entry->d_name, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace dtg
