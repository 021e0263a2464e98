// The settings file on Windows, read by the system's profile reader through its wide functions:
// the encodings a Windows installer or editor writes, names in other letter case, a default
// given back exactly, the cut at 2047 characters, and the settings file of the running program.
// Every file lies in a folder with a Japanese name.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "Fixtures.h"
#include "TestSupport.h"
#include "shell/Settings.h"

namespace dtg {
namespace {

using test::TempDir;
using test::utf8;

namespace fs = std::filesystem;

// `text` as UTF-16 little endian with a byte-order mark.
std::string utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string repeated(std::u16string_view text, int times) {
    std::u16string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

struct SettingsCase {
    std::string name;
    std::string file;  // the bytes of the settings file
    std::u16string section;
    std::u16string key;
    std::u16string expected;  // the default is u"<default>  "
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsWindowsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsWindowsTest, ReadsTheValueAsTheProfileReaderDoes) {
    const SettingsCase& c = GetParam();
    TempDir dir;
    const fs::path folder = dir.path() / u8"解析 設定";
    fs::create_directory(folder);
    const fs::path settings = folder / "dtg-integrate.INI";
    test::writeFile(settings, c.file);
    EXPECT_EQ(utf8(readIniValue(settings.string(), c.section, c.key, u"<default>  ")),
              utf8(c.expected));
    EXPECT_EQ(settingsFileProblem(settings.string()), std::nullopt);
}

// "[VORANDE]\r\nINSTALLPATH=C:\データ\解析\r\n" with デ 83 66, ー 81 5B, タ 83 5E, 解 89 F0,
// 析 90 CD in CP932.
const char kCp932[] = "[VORANDE]\r\nINSTALLPATH=C:\\\x83\x66\x81\x5B\x83\x5E\\\x89\xF0\x90\xCD\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsWindowsTest,
    ::testing::Values(
        SettingsCase{"Cp932", kCp932, u"VORANDE", u"INSTALLPATH", u"C:\\データ\\解析"},
        SettingsCase{"Utf16WithByteOrderMark",
                     utf16File(u"[VORANDE]\r\nINSTALLPATH=C:\\データ\\解析\r\n"), u"VORANDE",
                     u"INSTALLPATH", u"C:\\データ\\解析"},
        SettingsCase{"Cp932NamesInOtherLetterCase", "[vorande]\r\nexename=\x89\xF0\x90\xCD.EXE\r\n",
                     u"VORANDE", u"EXENAME", u"解析.EXE"},
        SettingsCase{"Utf16RequestInOtherLetterCase",
                     utf16File(u"[VORANDE]\r\nEXENAME=解析.exe\r\n"), u"Vorande", u"ExeName",
                     u"解析.exe"},
        SettingsCase{"MissingKeyGivesTheDefaultExactly", kCp932, u"VORANDE", u"EXENAME",
                     u"<default>  "},
        SettingsCase{"MissingSectionGivesTheDefaultExactly", kCp932, u"OTHER", u"INSTALLPATH",
                     u"<default>  "},
        SettingsCase{"EmptyValue", utf16File(u"[VORANDE]\r\nINSTALLPATH=\r\n"), u"VORANDE",
                     u"INSTALLPATH", u""},
        SettingsCase{"CutTo2047Characters",
                     utf16File(u"[VORANDE]\r\nINSTALLPATH=" + repeated(u"解", 3000) + u"\r\n"),
                     u"VORANDE", u"INSTALLPATH", repeated(u"解", 2047)},
        // Characters of two UTF-16 units count once, and are never cut in half.
        SettingsCase{
            "CutTo2047CharactersOfTwoUnits",
            utf16File(u"[VORANDE]\r\nINSTALLPATH=" + repeated(u"\U0001F600", 2100) + u"\r\n"),
            u"VORANDE", u"INSTALLPATH", repeated(u"\U0001F600", 2047)}),
    test::CaseName());

TEST(SettingsWindowsTest, TheRunningProgramsSettingsFileLiesBesideIt) {
    const std::string program = runningProgramPath();
    ASSERT_GE(program.size(), 3u);
    EXPECT_EQ(program.substr(1, 2), ":\\") << program;
    EXPECT_TRUE(program.ends_with("\\dtg_core_tests.exe")) << program;
    const std::string settings = settingsPathForProgram(program);
    EXPECT_EQ(settings, program.substr(0, program.size() - 4) + ".INI");
}

}  // namespace
}  // namespace dtg
