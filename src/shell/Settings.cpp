#include "shell/Settings.h"

#include <ini.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "model/Text.h"
#include "shell/FileSystem.h"

namespace dtg {

namespace {

// Longest line handed to the parser. A line holds its key, the separator and a value of up to
// kSettingValueLimit characters of up to four bytes each, with room to spare.
constexpr int kLineLimit = 16384;

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The state of one parse: the file, the line being handed over, the wanted entry and what was
// found. An exception inside a callback is kept here and rethrown after the parser returned, so
// that it never crosses the parser's C frames.
struct Parse {
    std::unique_ptr<std::FILE, FileCloser> file;
    std::string line;
    std::string section;
    std::string key;
    bool found = false;
    std::string value;
    std::exception_ptr failure;
};

// Hands the parser one physical line at a time. A line longer than the parser's buffer is cut
// (at a character boundary) and the rest of it dropped, so that its tail never reads as a line
// of its own.
char* readLine(char* buffer, int size, void* stream) {
    auto& parse = *static_cast<Parse*>(stream);
    try {
        parse.line.clear();
        char chunk[4096];
        bool any = false;
        while (std::fgets(chunk, sizeof chunk, parse.file.get()) != nullptr) {
            any = true;
            parse.line += chunk;
            if (!parse.line.empty() && parse.line.back() == '\n') {
                break;
            }
        }
        if (!any || size < 3) {
            return nullptr;
        }
        std::size_t length = parse.line.size();
        if (length > 0 && parse.line[length - 1] == '\n') {
            --length;
        }
        const auto room = static_cast<std::size_t>(size - 2);
        if (length > room) {
            length = room;
            while (length > 0 && (static_cast<unsigned char>(parse.line[length]) & 0xC0) == 0x80) {
                --length;
            }
        }
        parse.line.copy(buffer, length);
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
        return buffer;
    } catch (...) {
        parse.failure = std::current_exception();
        return nullptr;
    }
}

int takeEntry(void* user, const char* section, const char* name, const char* value) {
    auto& parse = *static_cast<Parse*>(user);
    try {
        if (!parse.found && equalsIgnoringAsciiCase(trimBlanks(section), parse.section) &&
            equalsIgnoringAsciiCase(name, parse.key)) {
            parse.found = true;
            parse.value = value;
        }
    } catch (...) {
        parse.failure = std::current_exception();
    }
    return 1;
}

// The value as the profile format reads it: one pair of equal quotes around it removed, then
// cut to kSettingValueLimit characters, never inside a surrogate pair.
std::u16string settingValue(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
        raw = raw.substr(1, raw.size() - 2);
    }
    std::u16string value = fromUtf8(raw);
    std::size_t units = 0;
    for (std::size_t characters = 0; characters < kSettingValueLimit && units < value.size();
         ++characters) {
        const bool pair = (value[units] & 0xFC00) == 0xD800 && units + 1 < value.size() &&
                          (value[units + 1] & 0xFC00) == 0xDC00;
        units += pair ? 2 : 1;
    }
    value.resize(units);
    return value;
}

}  // namespace

std::u16string readIniValue(const std::string& path, std::u16string_view section,
                            std::u16string_view key, const std::u16string& defaultValue) {
    Parse parse;
    parse.section = toUtf8(section);
    parse.key = toUtf8(key);
    if (path.empty()) {
        return defaultValue;
    }
    parse.file.reset(std::fopen(path.c_str(), "rbe"));
    if (!parse.file) {
        return defaultValue;
    }
    // The profile format knows no continuation lines and no comments after a value (a folder
    // may hold " ;"). The line buffer is one fixed heap block of kLineLimit bytes: readLine hands
    // over whole lines and must be called with the full room every time.
    ini_allow_multiline = false;
    ini_allow_inline_comments = false;
    ini_use_stack = false;
    ini_allow_realloc = false;
    ini_initial_alloc = kLineLimit;
    ini_max_line = kLineLimit;
    const int result = ini_parse_stream(readLine, &parse, takeEntry, &parse);
    if (parse.failure) {
        std::rethrow_exception(parse.failure);
    }
    if (result == -2) {
        throw std::bad_alloc();
    }
    // Lines that are no entry are passed over, as the profile functions do; only the entry
    // counts.
    return parse.found ? settingValue(parse.value) : defaultValue;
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

std::string runningProgramPath() {
    std::vector<char> buffer(4096);
    while (true) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace dtg
