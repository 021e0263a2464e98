#include "shell/FileSystem.h"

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

}  // namespace dtg
