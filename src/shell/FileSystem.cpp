#include "shell/FileSystem.h"

#include <sys/stat.h>

#include "model/Text.h"

namespace dtg {

std::u16string databaseFolderPath(const std::u16string& folder, std::u16string_view fileName) {
    std::u16string path = folder;
    path += kPathSeparator;
    path += u"quilm_sqlite_db";
    path += kPathSeparator;
    path += fileName;
    return path;
}

std::string_view folderOfPath(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1);
}

std::string_view fileNameOfPath(std::string_view path) {
    return path.substr(folderOfPath(path).size());
}

bool fileExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool sameFile(const std::u16string& a, const std::u16string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(toUtf8(a).c_str(), &first) == 0 && ::stat(toUtf8(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool directoryExists(const std::u16string& path) {
    struct stat info {};
    return ::stat(toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace dtg
