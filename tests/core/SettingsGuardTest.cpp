// The settings file and the running-program guard: how entries are found, the encodings read,
// what a missing entry or file gives, how long values are cut, and the guard against real
// processes started by the test.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Processes.h"
#include "TestSupport.h"
#include "shell/Guard.h"
#include "shell/RunController.h"
#include "shell/Settings.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;
using test::utf8;
using test::writeFile;

namespace fs = std::filesystem;

// A form whose settings file is `settings`.
struct SettingsForm {
    // The members are initialised in declaration order. settings and view are therefore built
    // before form's constructor receives them, and the order of the member declarations must be
    // kept.
    explicit SettingsForm(const fs::path& settings_)
        : settings(settings_.string()),
          form(view, FormEnvironment{settings, kDefaultInstallFolder, nullptr}) {}
    std::u16string readSetting(const std::u16string& section, const std::u16string& key,
                               const std::u16string& defaultValue) const {
        // The value is read by path through readIniValue on every call. Nothing is kept by this
        // struct, which EveryCallReadsTheFileAnew relies on.
        return readIniValue(settings, section, key, defaultValue);
    }
    // This passes when no running process matches the EXENAME read from this settings file.
    bool guardPasses() const { return isAnalysisProgramStopped(settings); }
    std::string settings;
    RecordingView view;
    RunController form;
};

TEST(SettingsTest, FindsEntriesAsTheProfileFormatDoes) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nothing: no settings file
        std::u16string section;
        std::u16string key;
        std::u16string expected;  // the default is "<default>"
    };
    const Case cases[] = {
        {"file names in other letter case", "[vorande]\nexename=Analysis.exe\n", u"VORANDE",
         u"EXENAME", u"Analysis.exe"},
        {"request in other letter case", "[VORANDE]\nEXENAME=x\n", u"Vorande", u"ExeName", u"x"},
        {"no settings file", std::nullopt, u"VORANDE", u"EXENAME", u"<default>"},
        {"no such section", "[OTHER]\nEXENAME=x\n", u"VORANDE", u"EXENAME", u"<default>"},
        {"no such key", "[VORANDE]\nINSTALLPATH=/x\n", u"VORANDE", u"EXENAME", u"<default>"},
        {"key before any section", "EXENAME=x\n[VORANDE]\n", u"VORANDE", u"EXENAME", u"<default>"},
        {"section ends at the next header", "[VORANDE]\nA=1\n[OTHER]\nEXENAME=x\n", u"VORANDE",
         u"EXENAME", u"<default>"},
        {"key of another section", "[OTHER]\nEXENAME=wrong\n[VORANDE]\nEXENAME=right\n", u"VORANDE",
         u"EXENAME", u"right"},
        {"first of two entries", "[VORANDE]\nEXENAME=a\nEXENAME=b\n", u"VORANDE", u"EXENAME", u"a"},
        {"present but empty", "[VORANDE]\nINSTALLPATH=\n", u"VORANDE", u"INSTALLPATH", u""},
        {"blanks around the value, CR LF", "[VORANDE]\r\nINSTALLPATH =  /opt/x y \t\r\n",
         u"VORANDE", u"INSTALLPATH", u"/opt/x y"},
        {"spaces only", "[VORANDE]\nINSTALLPATH=    \n", u"VORANDE", u"INSTALLPATH", u""},
        {"spaces in quotes", "[VORANDE]\nINSTALLPATH=\"   \"\n", u"VORANDE", u"INSTALLPATH",
         u"   "},
        {"single quotes", "[VORANDE]\nINSTALLPATH=' /a b '\n", u"VORANDE", u"INSTALLPATH",
         u" /a b "},
        {"unmatched quote stays", "[VORANDE]\nINSTALLPATH=\"/a\n", u"VORANDE", u"INSTALLPATH",
         u"\"/a"},
        {"semicolon inside the value", "[VORANDE]\nINSTALLPATH=/a ;b\n", u"VORANDE", u"INSTALLPATH",
         u"/a ;b"},
        {"comments and lines without '='", "; c\n# d\n[VORANDE]\njunk line\nEXENAME=x\n",
         u"VORANDE", u"EXENAME", u"x"},
        {"indented line is an entry of its own", "[VORANDE]\nINSTALLPATH=/a\n  EXENAME = x\n",
         u"VORANDE", u"EXENAME", u"x"},
        {"section header with blanks", "[ VORANDE ]\nEXENAME=x\n", u"VORANDE", u"EXENAME", u"x"},
        {"UTF-8 with byte-order mark, Japanese value",
         "\xEF\xBB\xBF[VORANDE]\nINSTALLPATH=/opt/解析 ソフト\n", u"VORANDE", u"INSTALLPATH",
         u"/opt/解析 ソフト"},
        // The Windows profile reader's rules where a general INI parser differs.
        {"first of two sections of the same name",
         "[VORANDE]\nINSTALLPATH=first\n[vorande]\nINSTALLPATH=second\n", u"VORANDE",
         u"INSTALLPATH", u"first"},
        {"a later section of the same name is passed over whole",
         "[VORANDE]\nINSTALLPATH=/x\n[OTHER]\n[VORANDE]\nEXENAME=x\n", u"VORANDE", u"EXENAME",
         u"<default>"},
        {"colon is no separator", "[VORANDE]\nEXENAME: x\n", u"VORANDE", u"EXENAME", u"<default>"},
        {"colon line then an entry", "[VORANDE]\nEXENAME: x\nEXENAME=y\n", u"VORANDE", u"EXENAME",
         u"y"},
        {"the key alone on a line comes first and has no value", "[VORANDE]\nEXENAME\nEXENAME=y\n",
         u"VORANDE", u"EXENAME", u"<default>"},
        {"name and value separated at the first '='", "[VORANDE]\nINSTALLPATH = a=b \n", u"VORANDE",
         u"INSTALLPATH", u"a=b"},
        {"text after the header's ']' is passed over", "[VORANDE] ; note\nEXENAME=x\n", u"VORANDE",
         u"EXENAME", u"x"},
        {"header ends at the last ']'", "[VOR]ANDE]\nEXENAME=x\n", u"VOR]ANDE", u"EXENAME", u"x"},
        {"'[' without ']' is a key line", "[VORANDE]\n[EXENAME=x\nEXENAME=y\n", u"VORANDE",
         u"EXENAME", u"y"},
        {"lines end at a lone CR", "[VORANDE]\rA=1\rEXENAME=x\r", u"VORANDE", u"EXENAME", u"x"},
        {"comment-looking key lines are keys of their own", "[VORANDE]\n;EXENAME=x\n", u"VORANDE",
         u"EXENAME", u"<default>"},
        {"value ends at a NUL", std::string("[VORANDE]\nEXENAME=ab\0cd\n", 24), u"VORANDE",
         u"EXENAME", u"ab"},
        {"request with blanks around it", "[VORANDE]\nEXENAME=x\n", u" VORANDE ", u" EXENAME ",
         u"x"},
        {"only ASCII letters match in other case", "[ＶＯＲＡＮＤＥ]\nEXENAME=x\n",
         u"ｖｏｒａｎｄｅ", u"EXENAME", u"<default>"},
    };
    // Each case gets its own directory. The file is written only when the case has content, so
    // std::nullopt tests a missing file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path settings = dir.path() / "dtg-integrate.INI";
        if (c.file) {
            writeFile(settings, *c.file);
        }
        SettingsForm f(settings);
        // Values are compared as UTF-8 so that a failure prints readable text instead of UTF-16
        // code units.
        EXPECT_EQ(utf8(f.readSetting(c.section, c.key, u"<default>")), utf8(c.expected));
    }
}

// `text` as UTF-16 bytes with a byte-order mark, little or big endian.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    // A U+FEFF byte-order mark is put in front of the text, and each unit is split into its low
    // and high byte, written in the chosen order. For example, 'A' (0x0041) becomes 41 00 in
    // little endian and 00 41 in big endian, and the mark becomes FF FE or FE FF.
    for (const char16_t unit : u"\uFEFF" + std::u16string(text)) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(SettingsTest, ReadsTheEncodingsWindowsWrites) {
    const std::u16string settings = u"[VORANDE]\r\nINSTALLPATH=C:\\データ\\解析\r\n";
    // The same text in CP932 (Shift-JIS): デ 83 66, ー 81 5B, タ 83 5E, 解 89 F0, 析 90 CD.
    const std::string cp932 =
        "[VORANDE]\r\nINSTALLPATH=C:\\\x83\x66\x81\x5B\x83\x5E\\\x89\xF0\x90\xCD\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::u16string expected;
    };
    const Case cases[] = {
    // Without a byte-order mark the system's reader on Windows reads the system's code page;
    // this row is for the reader of the other platforms.
#ifndef _WIN32
        {"UTF-8", utf8(settings), u"C:\\データ\\解析"},
#endif
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8(settings), u"C:\\データ\\解析"},
        {"UTF-16 LE with byte-order mark", utf16Bytes(settings, false), u"C:\\データ\\解析"},
        {"UTF-16 BE with byte-order mark", utf16Bytes(settings, true), u"C:\\データ\\解析"},
        {"CP932", cp932, u"C:\\データ\\解析"},
        // ソ is 83 5C and 表 95 5C in CP932: their second byte is the code of '\'.
        {"CP932 second bytes that look like '\\'",
         "[VORANDE]\r\nINSTALLPATH=C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C\r\n", u"C:\\ソフト\\表"},
    // How bytes that do not decode read is the reader's own choice; on Windows the system's
    // reader decides.
#ifndef _WIN32
        // A lead byte with no valid second byte reads as U+FFFD; the line end after it stays.
        {"CP932 with invalid bytes", "[VORANDE]\r\nEXENAME=\x81\r\nINSTALLPATH=x\xA0y\x83\r\n",
         u"x\uFFFDy\uFFFD"},
        {"UTF-8 with byte-order mark and invalid bytes",
         "\xEF\xBB\xBF[VORANDE]\nINSTALLPATH=a\xFF\xE3\x81\n", u"a\uFFFD\uFFFD"},
        {"UTF-16 with a lone surrogate and an odd last byte",
         utf16Bytes(u"[VORANDE]\nINSTALLPATH=a\xD800"
                    u"b",
                    false) +
             "\x41",
         u"a\uFFFDb\uFFFD"},
#endif
        {"UTF-16 characters of two units", utf16Bytes(u"[VORANDE]\nINSTALLPATH=\U0001F600\n", true),
         u"\U0001F600"},
    };
    // Each encoding gets a new file and a new form, so nothing read earlier is reused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "dtg-integrate.INI";
        writeFile(file, c.file);
        SettingsForm f(file);
        EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"INSTALLPATH", u"<default>")), utf8(c.expected));
        // Every encoding in the table reads without a reported problem, including the ones holding
        // bytes that do not decode.
        EXPECT_EQ(settingsFileProblem(file.string()), std::nullopt);
    }
}

TEST(SettingsTest, TellsWhyTheSettingsFileCannotBeRead) {
    TempDir dir;
    const fs::path readable = dir.path() / "s.INI";
    writeFile(readable, "[VORANDE]\nEXENAME=x\n");
    const fs::path empty = dir.path() / "empty.INI";
    writeFile(empty, "");
    const fs::path folder = dir.path() / "folder.INI";
    // A directory is given a settings file's name, so the check must tell a folder from a file.
    fs::create_directory(folder);
    const fs::path large = dir.path() / "large.INI";
    writeFile(large, "");
    // The file is made one byte longer than kSettingsFileLimit by resizing it, without writing any
    // content.
    fs::resize_file(large, kSettingsFileLimit + 1);
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a file that reads", readable.string(), std::nullopt},
        {"an empty file", empty.string(), std::nullopt},
        {"no such file", (dir.path() / "missing.INI").string(), "No such file or directory"},
        {"no such folder", (dir.path() / "missing" / "s.INI").string(),
         "No such file or directory"},
        {"empty path", "", "No such file or directory"},
        {"a folder", folder.string(), "Is a directory"},
#ifdef _WIN32
        {"a path through a file", (readable / "s.INI").string(), "No such file or directory"},
#else
        {"a path through a file", (readable / "s.INI").string(), "Not a directory"},
#endif
        {"a file too large to be settings", large.string(), "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsFileProblem(c.path), c.expected);
        // For every path that cannot be read, readIniValue falls back to the default instead of
        // failing.
        if (c.expected) {
            EXPECT_EQ(utf8(readIniValue(c.path, u"VORANDE", u"EXENAME", u"<default>")),
                      "<default>");
        }
    }
}

// POSIX permissions; on Windows who may read a file is set in its access control list.
#ifndef _WIN32
TEST(SettingsTest, AFileWithoutReadPermissionCannotBeRead) {
    // The superuser bypasses permission bits, so the file would read and the expected problem
    // would not occur.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads any file";
    }
    TempDir dir;
    const fs::path settings = dir.path() / "s.INI";
    writeFile(settings, "[VORANDE]\nEXENAME=x\n");
    // With every permission removed, opening the file is refused, and the reported text is the
    // system's message for that error.
    fs::permissions(settings, fs::perms::none);
    EXPECT_EQ(settingsFileProblem(settings.string()), "Permission denied");
    EXPECT_EQ(utf8(readIniValue(settings.string(), u"VORANDE", u"EXENAME", u"<default>")),
              "<default>");
    // The owner's rights are given back after the checks.
    fs::permissions(settings, fs::perms::owner_all);
}
#endif

TEST(SettingsTest, LongValuesAreCutTo2047Characters) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
    struct Case {
        const char* name;
        std::string value;
        std::u16string expected;
    };
    // The expected value is 2047 characters of 'あ'. Each 'あ' is one UTF-16 unit, so the cut counts
    // units and not bytes.
    std::u16string kana;
    for (int i = 0; i < 2047; ++i) {
        kana += u'あ';
    }
    std::string kanaLine;
    // In UTF-8 each 'あ' is three bytes, so the 3000 characters make 9000 bytes of value.
    for (int i = 0; i < 3000; ++i) {
        kanaLine += "あ";
    }
    // In the last case, 2046 'a's plus the emoji's two units make 2048 units. The pair is kept
    // whole even though it passes 2047, and the 'b' after it is dropped.
    const Case cases[] = {
        {"exactly 2047", std::string(2047, 'a'), std::u16string(2047, u'a')},
        {"2048 loses one", std::string(2048, 'a'), std::u16string(2047, u'a')},
        {"far longer than a line buffer", std::string(20000, 'b'), std::u16string(2047, u'b')},
        {"3000 Japanese characters", kanaLine, kana},
        {"a character of two UTF-16 units is kept whole", std::string(2046, 'a') + emoji + "b",
         std::u16string(2046, u'a') + u"\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path settings = dir.path() / "s.INI";
        // UTF-8 with a byte-order mark, which the readers of every platform take as UTF-8.
        writeFile(settings, "\xEF\xBB\xBF[VORANDE]\nINSTALLPATH=" + c.value + "\n");
        SettingsForm f(settings);
        const std::u16string value = f.readSetting(u"VORANDE", u"INSTALLPATH", u"");
        // The size is checked on its own so that a failure reports two lengths instead of printing
        // thousands of characters.
        EXPECT_EQ(value.size(), c.expected.size());
        EXPECT_TRUE(value == c.expected);
    }
}

TEST(SettingsTest, TheTailOfAnOverlongLineIsNoEntryOfItsOwn) {
    TempDir dir;
    const fs::path settings = dir.path() / "s.INI";
    // Cut into pieces, the line's tail would read as "EXENAME=evil" after its blanks.
    writeFile(settings,
              "[VORANDE]\nNOTE=x" + std::string(100000, ' ') + "EXENAME=evil\nEXENAME=good\n");
    SettingsForm f(settings);
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"")), "good");
}

TEST(SettingsTest, EveryCallReadsTheFileAnew) {
    TempDir dir;
    const fs::path settings = dir.path() / "s.INI";
    // The form is built before the file exists, so the first read sees no file and returns the
    // default.
    SettingsForm f(settings);
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "none");
    writeFile(settings, "[VORANDE]\nEXENAME=first\n");
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "first");
    writeFile(settings, "[VORANDE]\nEXENAME=second\n");
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "second");
    // Removing the file brings back the default, so no earlier value is remembered.
    fs::remove(settings);
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "none");
}

TEST(SettingsTest, SettingsFileOfAProgram) {
    struct Case {
        const char* program;
        const char* expected;
    };
    // Only the last extension of the file name is replaced by .INI, as in tool.tar.gz becoming
    // tool.tar.INI. A dot in a folder name is not taken as an extension, and a name starting with
    // a dot gets .INI appended. Both kinds of separator are handled.
    const Case cases[] = {
        {"/opt/x/dtg-integrate", "/opt/x/dtg-integrate.INI"},
        {"/opt/x/tool.exe", "/opt/x/tool.INI"},
        {"C:\\Program Files\\x\\tool.exe", "C:\\Program Files\\x\\tool.INI"},
        {"/opt/x.d/tool", "/opt/x.d/tool.INI"},
        {"C:\\x.d\\tool", "C:\\x.d\\tool.INI"},
        {"/opt/x/tool.tar.gz", "/opt/x/tool.tar.INI"},
        {"/opt/x/.hidden", "/opt/x/.hidden.INI"},
        {"tool", "tool.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(settingsPathForProgram(c.program), c.expected);
    }
}

using test::copyOfWaitingProgram;
using test::StartedProgram;

// The three names of a process under /proc. On Windows a process has only the name of its
// executable file; GuardWindowsTest covers that.
#ifndef _WIN32
TEST(GuardTest, ARunningProgramIsFoundByEachOfItsNames) {
    struct Case {
        const char* name;
        // Prepares the program in the folder; returns the program path to start.
        std::function<fs::path(const fs::path&)> program;
        const char* firstArgument;
        const char* exeName;  // EXENAME, in other letter case than the process's name
    };
    // Each EXENAME differs from the process's name in letter case, so every match found here
    // ignores case. The Windows-style argument matches only on its last component.
    const Case cases[] = {
        // Longer than a short name can be, started under another first argument: only the
        // executable's file name tells it.
        {"executable file name",
         [](const fs::path& dir) { return copyOfWaitingProgram(dir / "AnalysisProgram.EXE"); },
         "helper", "analysisprogram.exe"},
        {"Windows-style first argument", [](const fs::path&) { return fs::path("/bin/sleep"); },
         "C:\\Program Files\\X\\VORANDE.EXE", "vorande.exe"},
        // Started through a link: the executable is sleep, the short name is the link's name.
        {"short name",
         [](const fs::path& dir) {
             // Started through this link, the process's short name is the link's name, while its
             // executable is /bin/sleep.
             fs::create_symlink("/bin/sleep", dir / "Vorande");
             return dir / "Vorande";
         },
         "helper", "VORANDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path settings = dir.path() / "s.INI";
        writeFile(settings, std::string("[VORANDE]\nEXENAME=") + c.exeName + "\n");
        SettingsForm f(settings);
        // Checking before the start proves no other process already matches the name, so the later
        // failure comes from this child.
        ASSERT_TRUE(f.guardPasses()) << "found before it was started";

        // The child runs only for this case and is stopped before the next case starts.
        StartedProgram child(c.program(dir.path()), c.firstArgument);
        ASSERT_TRUE(child.started());
        EXPECT_FALSE(f.guardPasses());

        child.stop();
        // Once the child has stopped, the guard passes again, so the result is computed anew on
        // each call.
        EXPECT_TRUE(f.guardPasses());
        // The guard checks themselves show nothing on the view.
        EXPECT_TRUE(f.view.calls.empty());
    }
}
#endif

TEST(GuardTest, NamesThatNeverMatchLetTheRunPass) {
#ifdef _WIN32
    const std::string name = "sleep.exe";
#else
    const std::string name = "sleep";
#endif
    TempDir programDir;
    // The child runs under a name that none of the settings in the cases below can match.
    const fs::path program = copyOfWaitingProgram(programDir.path() / name);
    StartedProgram child(program, name);
    ASSERT_TRUE(child.started());
    struct Case {
        const char* name;
        std::optional<std::string> file;
    };
    // EXENAME holding a full path, whether the program's own or a Windows folder, never matches a
    // process. Only a bare name is compared.
    const Case cases[] = {
        {"no settings file", std::nullopt},
        {"EXENAME missing", "[VORANDE]\nINSTALLPATH=/x\n"},
        {"EXENAME empty", "[VORANDE]\nEXENAME=\n"},
        {"EXENAME holds the program's own path", "[VORANDE]\nEXENAME=" + program.string() + "\n"},
        {"EXENAME holds a Windows folder", "[VORANDE]\nEXENAME=C:\\X\\" + name + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path settings = dir.path() / "s.INI";
        if (c.file) {
            writeFile(settings, *c.file);
        }
        SettingsForm f(settings);
        EXPECT_TRUE(f.guardPasses());
    }
}

TEST(GuardTest, StartWithTheProgramRunningShowsOnlyTheGuardMessage) {
    TempDir dir;
    // The install folder sits in a subfolder so that the settings file and the program copy can
    // live beside it.
    const test::InstallFolder install = test::makeInstallFolder(dir.path() / "install");
    const fs::path settings = dir.path() / "s.INI";
    writeFile(settings, "[VORANDE]\nEXENAME=Analysis.EXE\n");
    // The child runs under exactly the name in EXENAME, so the guard must find it.
    StartedProgram child(copyOfWaitingProgram(dir.path() / "Analysis.EXE"), "Analysis.EXE");
    ASSERT_TRUE(child.started());

    SettingsForm f(settings);
    f.view.presetFolder(utf16(install.root.string()));
    f.form.startClicked();

    EXPECT_EQ(f.view.messagesUtf8(),
              std::vector<std::string>{"VORANDEプログラムが既に実行されています。\r\n"
                                       "VORANDEプログラムを停止してください。"});
    EXPECT_EQ(f.view.messages().size(), 1u);
    // The absence of any status text or progress maximum shows that the refusal came before any
    // run work began.
    EXPECT_TRUE(f.view.statusTexts().empty() && f.view.progressMaxima().empty()) << "no progress";
    EXPECT_EQ(f.form.lastReport().outcome, RunOutcome::Refused);
    EXPECT_TRUE(f.form.lastReport().backupPath.empty());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(install.root / "quilm_sqlite_db")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    // Only the two databases are present: the guard left neither a backup nor a log file.
    EXPECT_EQ(files, (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB"})) << "no backup";
}

}  // namespace
}  // namespace dtg
