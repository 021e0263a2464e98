#include "shell/Settings.h"

#include "shell/FileSystem.h"

namespace dtg {

std::u16string cutSettingValue(std::u16string_view value) {
    std::size_t units = 0;
    for (std::size_t characters = 0; characters < kSettingValueLimit && units < value.size();
         ++characters) {
        const bool pair = (value[units] & 0xFC00) == 0xD800 && units + 1 < value.size() &&
                          (value[units + 1] & 0xFC00) == 0xDC00;
        units += pair ? 2 : 1;
    }
    return std::u16string(value.substr(0, units));
}

std::string settingsPathForProgram(std::string_view programPath) {
    const std::size_t nameStart = folderOfPath(programPath).size();
    const std::size_t dot = programPath.rfind('.');
    std::string path(programPath);
    if (dot != std::string_view::npos && dot > nameStart) {
        path.resize(dot);
    }
    path += ".INI";
    return path;
}

}  // namespace dtg
