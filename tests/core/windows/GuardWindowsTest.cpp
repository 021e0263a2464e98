// The guard on Windows: a process is found by the file name of its executable in a Toolhelp32
// snapshot, without regard to letter case, while any process of that name runs. The processes
// are copies of a program that only waits, started and ended by the test through their own
// handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "Fixtures.h"
#include "Processes.h"
#include "TestSupport.h"
#include "shell/Guard.h"

namespace dtg {
namespace {

using test::StartedProgram;
using test::TempDir;

namespace fs = std::filesystem;

struct GuardCase {
    std::string name;
    std::u8string program;  // the file name the process runs under
    std::u8string exeName;  // EXENAME of the settings file
};

void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.name;
}

// `text` as UTF-16 with a byte-order mark, as Windows editors save settings files.
std::string utf16File(const std::u8string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : test::utf16(std::string(text.begin(), text.end()))) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class GuardWindowsTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardWindowsTest, FindsTheProgramWhileAnyProcessOfItsNameRuns) {
    const GuardCase& c = GetParam();
    TempDir dir;
    const std::string settings = (dir.path() / "s.INI").string();
    test::writeFile(settings, utf16File(u8"[VORANDE]\r\nEXENAME=" + c.exeName + u8"\r\n"));
    const fs::path program = test::copyOfWaitingProgram(dir.path() / c.program);
    ASSERT_TRUE(isAnalysisProgramStopped(settings)) << "found before it was started";

    StartedProgram first(program, "first");
    StartedProgram second(program, "second");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    EXPECT_FALSE(isAnalysisProgramStopped(settings));

    // Ending one process by its handle leaves the other running, and the guard still sees it.
    first.stop();
    EXPECT_FALSE(isAnalysisProgramStopped(settings));
    second.stop();
    EXPECT_TRUE(isAnalysisProgramStopped(settings));
}

INSTANTIATE_TEST_SUITE_P(
    Names, GuardWindowsTest,
    // Each case runs under a name of its own: tests that run at the same time see each other's
    // processes.
    ::testing::Values(
        GuardCase{"SameName", u8"AnalysisSame.exe", u8"AnalysisSame.exe"},
        GuardCase{"OtherLetterCase", u8"AnalysisCase.exe", u8"ANALYSISCASE.EXE"},
        GuardCase{"LongName", u8"QuilmVorandeAnalysisProgram.exe",
                  u8"quilmvorandeanalysisprogram.exe"},
        GuardCase{"JapaneseName", u8"解析プログラム.exe", u8"解析プログラム.EXE"},
        // Windows compares file names with every letter's case folded, not only ASCII ones.
        GuardCase{"FullWidthLettersInOtherCase", u8"ＶＯＲＡＮＤＥ.exe", u8"ｖｏｒａｎｄｅ.exe"}),
    test::CaseName());

}  // namespace
}  // namespace dtg
