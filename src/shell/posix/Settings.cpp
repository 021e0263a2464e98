#include "shell/Settings.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/Text.h"
#include "shell/UniqueFile.h"

namespace dtg {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Reads the whole file `path` into `bytes`. Answers 0, or the errno of what failed (EFBIG for a
// file over kSettingsFileLimit). A FIFO is opened without waiting for a writer.
int readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.empty()) {
        return ENOENT;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno;
    }
    const UniqueFile file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (static_cast<unsigned long long>(status.st_size) > kSettingsFileLimit) {
            return EFBIG;
        }
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    std::vector<char> chunk(65536);
    while (true) {
        const ssize_t count = ::read(file.get(), chunk.data(), chunk.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return 0;
        }
        if (bytes.size() + static_cast<std::size_t>(count) > kSettingsFileLimit) {
            return EFBIG;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
}

struct IconvCloser {
    void operator()(void* descriptor) const { ::iconv_close(static_cast<iconv_t>(descriptor)); }
};

// `bytes` in `encoding` (a name glibc's iconv knows) as UTF-16. A byte sequence that does not
// decode reads as U+FFFD, and decoding goes on `step` bytes further (one byte of CP932, so that
// a stray lead byte never swallows the line end after it; one unit of UTF-16).
std::u16string decodeWithIconv(std::string_view bytes, const char* encoding, std::size_t step) {
    std::u16string text;
    const iconv_t opened = ::iconv_open("UTF-16LE", encoding);
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        // No converter installed: the ASCII part still reads.
        text.reserve(bytes.size());
        for (const char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            text += code < 0x80 ? static_cast<char16_t>(code) : kReplacement;
        }
        return text;
    }
    const std::unique_ptr<void, IconvCloser> converter(opened);
    text.reserve(bytes.size());
    // iconv takes its input through a pointer to non-const; it never writes there.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::vector<char> out(16384);
    while (inLeft > 0) {
        char* outNext = out.data();
        std::size_t outLeft = out.size();
        const std::size_t result = ::iconv(opened, &in, &inLeft, &outNext, &outLeft);
        const int error = errno;
        for (const char* unit = out.data(); unit + 1 < outNext; unit += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                          static_cast<unsigned char>(unit[1]) << 8);
        }
        if (result == static_cast<std::size_t>(-1) && error != E2BIG) {
            // EILSEQ (invalid sequence) or EINVAL (cut off at the end).
            text += kReplacement;
            const std::size_t skip = std::min(step, inLeft);
            in += skip;
            inLeft -= skip;
        }
    }
    return text;
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// The text of a settings file, as the profile reader tells its encoding from a byte-order mark;
// without one, valid UTF-8 is UTF-8 and anything else the Japanese Windows code page.
std::u16string decodeSettingsText(std::string_view bytes) {
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        return fromUtf8(bytes.substr(3));
    }
    if (startsWith(bytes, "\xFF\xFE")) {
        return decodeWithIconv(bytes.substr(2), "UTF-16LE", 2);
    }
    if (startsWith(bytes, "\xFE\xFF")) {
        return decodeWithIconv(bytes.substr(2), "UTF-16BE", 2);
    }
    if (isValidUtf8(bytes)) {
        return fromUtf8(bytes);
    }
    return decodeWithIconv(bytes, "CP932", 1);
}

// White space as the profile reader knows it: tab, LF, VT, FF, CR, ^Z (the DOS end of file) and
// space.
bool isProfileSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

std::u16string_view trimSpace(std::u16string_view text) {
    while (!text.empty() && isProfileSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isProfileSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

// The value of the first key `key` in the first section `section` of `text`; nothing when there
// is no such key or its line holds no '='.
std::optional<std::u16string_view> findEntry(std::u16string_view text, std::u16string_view section,
                                             std::u16string_view key) {
    bool inSection = false;
    std::size_t next = 0;
    while (next < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", next);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        const std::u16string_view line = trimSpace(text.substr(next, end - next));
        next = end + 1;
        if (line.empty()) {
            continue;
        }
        if (line.front() == u'[') {
            const std::size_t close = line.rfind(u']');
            if (close != std::u16string_view::npos) {
                if (inSection) {
                    // The first section of that name has ended; a later one is passed over.
                    return std::nullopt;
                }
                inSection = sameName(trimSpace(line.substr(1, close - 1)), section);
                continue;
            }
            // A '[' without ']' is a key line like any other.
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
            if (sameName(line, key)) {
                return std::nullopt;
            }
            continue;
        }
        if (sameName(trimSpace(line.substr(0, equals)), key)) {
            return trimSpace(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// The value as the profile reader hands it over: up to its first U+0000, one pair of equal
// quotes around it removed, then cut to kSettingValueLimit characters.
std::u16string settingValue(std::u16string_view raw) {
    raw = raw.substr(0, raw.find(u'\0'));
    if (raw.size() >= 2 && (raw.front() == u'"' || raw.front() == u'\'') &&
        raw.back() == raw.front()) {
        raw = raw.substr(1, raw.size() - 2);
    }
    return cutSettingValue(raw);
}

}  // namespace

std::u16string readIniValue(const std::string& path, std::u16string_view section,
                            std::u16string_view key, const std::u16string& defaultValue) {
    std::u16string text;
    {
        std::string bytes;
        if (readWholeFile(path, bytes) != 0) {
            return defaultValue;
        }
        text = decodeSettingsText(bytes);
    }
    const std::optional<std::u16string_view> value =
        findEntry(text, trimSpace(section), trimSpace(key));
    return value ? settingValue(*value) : defaultValue;
}

std::optional<std::string> settingsFileProblem(const std::string& path) {
    std::string bytes;
    const int error = readWholeFile(path, bytes);
    if (error == 0) {
        return std::nullopt;
    }
    // The English text whatever the locale (the window program sets the user's).
    const char* description = ::strerrordesc_np(error);
    return description != nullptr ? std::string(description) : "error " + std::to_string(error);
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
