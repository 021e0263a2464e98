#include "model/Text.h"

#include <utf8.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace dtg {

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
        return out;
    } catch (const utf8::exception&) {
        // An unpaired surrogate: replace it below rather than refuse the whole text.
    }
    std::u16string cleaned(text);
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        const bool lead = (cleaned[i] & 0xFC00) == 0xD800;
        if (lead && i + 1 < cleaned.size() && (cleaned[i + 1] & 0xFC00) == 0xDC00) {
            ++i;
        } else if ((cleaned[i] & 0xF800) == 0xD800) {
            cleaned[i] = 0xFFFD;
        }
    }
    out.clear();
    utf8::unchecked::utf16to8(cleaned.begin(), cleaned.end(), std::back_inserter(out));
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    if (utf8::is_valid(text.begin(), text.end())) {
        utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    } else {
        std::string fixed;
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(fixed));
        utf8::unchecked::utf8to16(fixed.begin(), fixed.end(), std::back_inserter(out));
    }
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

std::u16string trimControl(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] <= u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] <= u' ') {
        --end;
    }
    return std::u16string(text.substr(begin, end - begin));
}

int32_t parseInt32(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

namespace {

// Decodes `utf8` (from a character boundary) into field[length..capacity - 2]; answers true when
// the text did not fit. Invalid sequences become U+FFFD. Stops before a character whose units
// would not fit, so a cut always falls on a character boundary.
bool decodeInto(char16_t* field, std::size_t capacity, std::size_t& length, const char* utf8) {
    const std::string_view bytes(utf8);
    std::string fixed;
    const char* it = bytes.data();
    const char* end = it + bytes.size();
    if (utf8::find_invalid(it, end) != end) {
        utf8::replace_invalid(it, end, std::back_inserter(fixed));
        it = fixed.data();
        end = it + fixed.size();
    }
    while (it != end) {
        const char* character = it;
        utf8::unchecked::next(it);
        char16_t units[2];
        const std::size_t count =
            static_cast<std::size_t>(utf8::unchecked::utf8to16(character, it, units) - units);
        if (length + count > capacity - 1) {
            return true;
        }
        for (std::size_t i = 0; i < count; ++i) {
            field[length++] = units[i];
        }
    }
    return false;
}

}  // namespace

namespace {

// True when no byte has its top bit set; eight bytes at a time.
bool isAscii(const char* text, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// ASCII without NUL, in one pass: most values (times, codes, coordinates, the per-second samples)
// are such, and are then taken as they are.
bool isAsciiWithoutNul(const char* text, std::size_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + i, 8);
        // A byte with its high bit set, or a zero byte (the high bit of word - 1 with the
        // byte's own high bit clear).
        if (((word | ((word - kOnes) & ~word)) & kHighs) != 0) {
            return false;
        }
    }
    for (; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0 || byte >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    return utf8::is_valid(text.begin(), text.end());
}

bool isPlainInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view textValue(const char* utf8, std::size_t width, std::string& scratch,
                           std::u16string& units, bool& cut) {
    cut = false;
    if (utf8 == nullptr || width == 0) {
        return {};
    }
    // Most values (times, codes, coordinates, the per-second samples) are short ASCII: they go
    // out as they came, without a round trip through UTF-16.
    const std::size_t limit = width - 1;
    const std::size_t length = ::strnlen(utf8, limit + 1);
    if (length <= limit && (isAscii(utf8, length) || utf8::is_valid(utf8, utf8 + length))) {
        return {utf8, length};
    }
    units.resize(width);
    cut = storeField(units.data(), width, utf8);
    scratch = toUtf8(std::u16string_view(units.data()));
    return scratch;
}

std::string_view textValueOfBytes(std::string_view bytes, std::size_t width, std::string& scratch,
                                  std::string& terminated, std::u16string& units, bool& cut) {
    cut = false;
    if (bytes.data() == nullptr || width == 0) {
        return {};
    }
    if (bytes.size() < width && (isAsciiWithoutNul(bytes.data(), bytes.size()) ||
                                 (std::memchr(bytes.data(), 0, bytes.size()) == nullptr &&
                                  utf8::is_valid(bytes.begin(), bytes.end())))) {
        return bytes;
    }
    terminated.assign(bytes);
    return textValue(terminated.c_str(), width, scratch, units, cut);
}

bool storeField(char16_t* field, std::size_t capacity, const char* utf8) {
    if (capacity == 0) {
        return false;
    }
    std::size_t length = 0;
    bool cut = false;
    if (utf8 != nullptr) {
        // Most values (times, codes, coordinates, the per-second samples) are ASCII: one unit per
        // byte, no decoding. The first other byte hands the rest to the decoder.
        const char* it = utf8;
        while (*it != 0 && static_cast<unsigned char>(*it) < 0x80 && length < capacity - 1) {
            field[length++] = static_cast<char16_t>(*it++);
        }
        if (*it != 0) {
            cut = static_cast<unsigned char>(*it) < 0x80 || decodeInto(field, capacity, length, it);
        }
    }
    std::fill(field + length, field + capacity, u'\0');
    return cut;
}

}  // namespace dtg
