// Text helpers shared by the whole core: UTF-8 / UTF-16 conversion, the trimming rule for folder
// and path texts, fixed-width UTF-16 record fields and the integer rule for column values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dtg {

// Path separator of this platform, used between the folder and the fixed path parts.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
// UTF-8 to UTF-16. Invalid byte sequences become U+FFFD.
std::u16string fromUtf8(std::string_view text);

// True when both texts are equal with ASCII letters compared without regard to case (names of
// settings and of programs).
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Removes every leading and trailing character whose code is U+0020 or lower.
std::u16string trimControl(std::u16string_view text);

// Integer rule for column values: strtol with base 10 (leading white space, optional sign,
// digits up to the first other character, no digits gives 0), clamped to the 32-bit range.
// A null text (SQL NULL) gives 0.
int32_t parseInt32(const char* text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

// True when `text` is a plain decimal integer: an optional '-' and digits, nothing else.
bool isPlainInteger(std::string_view text);

// The text rule for column values: a value keeps at most `width` - 1 UTF-16 units, cut at a
// character boundary; invalid UTF-8 is replaced as fromUtf8 does; the text ends at its first NUL;
// a null text (SQL NULL) gives the empty text. Valid UTF-8 no longer than `width` - 1 bytes is
// returned as it is (a view of `utf8`); anything else is rebuilt into `scratch`, and the view
// points there. `cut` tells whether the value had to be cut.
std::string_view textValue(const char* utf8, std::size_t width, std::string& scratch,
                           std::u16string& units, bool& cut);
// The same rule for a value given as its stored bytes, not NUL-terminated (data() null for SQL
// NULL): the result textValue gives for the C string of those bytes. A value that cannot go out
// as it is gets a NUL-terminated copy in `terminated` first; the view may point there.
std::string_view textValueOfBytes(std::string_view bytes, std::size_t width, std::string& scratch,
                                  std::string& terminated, std::u16string& units, bool& cut);

// Copies UTF-8 text into a fixed field of `capacity` UTF-16 units: at most capacity - 1 units
// followed by a terminating 0, the rest of the field zero. A longer text is cut at a character
// boundary (never between the halves of a surrogate pair). A null text leaves the field empty.
// Returns true when the text had to be cut.
bool storeField(char16_t* field, std::size_t capacity, const char* utf8);

template <std::size_t N>
bool storeField(char16_t (&field)[N], const char* utf8) {
    return storeField(field, N, utf8);
}

}  // namespace dtg
