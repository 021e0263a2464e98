#include "shell/FileSystem.h"

#include <sys/stat.h>

#include "model/Text.h"

namespace dtg {

bool fileExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool directoryExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace dtg
