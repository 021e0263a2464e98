// The settings file and the running-program guard: how entries are found, what a missing entry
// gives, how long values are cut, and the guard against real processes started by the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shell/Settings.h"
#include "shell/Guard.h"
#include "shell/MainForm.h"

extern char** environ;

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
    explicit SettingsForm(const fs::path& settings_)
        : settings(settings_.string()),
          form(view, FormEnvironment{settings, kDefaultInstallFolder, nullptr}) {}
    std::u16string readSetting(const std::u16string& section, const std::u16string& key,
                               const std::u16string& defaultValue) const {
        return readIniValue(settings, section, key, defaultValue);
    }
    bool guardPasses() const { return isAnalysisProgramStopped(settings); }
    std::string settings;
    RecordingView view;
    MainForm form;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path settings = dir.path() / "dtg-integrate.INI";
        if (c.file) {
            writeFile(settings, *c.file);
        }
        SettingsForm f(settings);
        EXPECT_EQ(utf8(f.readSetting(c.section, c.key, u"<default>")), utf8(c.expected));
    }
}

TEST(SettingsTest, LongValuesAreCutTo2047Characters) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
    struct Case {
        const char* name;
        std::string value;
        std::u16string expected;
    };
    std::u16string kana;
    for (int i = 0; i < 2047; ++i) {
        kana += u'あ';
    }
    std::string kanaLine;
    for (int i = 0; i < 3000; ++i) {
        kanaLine += "あ";
    }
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
        writeFile(settings, "[VORANDE]\nINSTALLPATH=" + c.value + "\n");
        SettingsForm f(settings);
        const std::u16string value = f.readSetting(u"VORANDE", u"INSTALLPATH", u"");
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
    SettingsForm f(settings);
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "none");
    writeFile(settings, "[VORANDE]\nEXENAME=first\n");
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "first");
    writeFile(settings, "[VORANDE]\nEXENAME=second\n");
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "second");
    fs::remove(settings);
    EXPECT_EQ(utf8(f.readSetting(u"VORANDE", u"EXENAME", u"none")), "none");
}

TEST(SettingsTest, SettingsFileOfAProgram) {
    struct Case {
        const char* program;
        const char* expected;
    };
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

// A process started under a chosen program path and first argument; killed and reaped by its pid
// when the object goes.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::string& firstArgument) {
        std::string argument0 = firstArgument;
        std::string argument1 = "60";
        char* argv[] = {argument0.data(), argument1.data(), nullptr};
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid = -1;
            return;
        }
        // posix_spawn returns while the new program is still being set up; its arguments are
        // the last thing the system fills in.
        const std::string expected = firstArgument + '\0' + argument1 + '\0';
        for (int i = 0; i < 10000 && cmdline() != expected; ++i) {
            ::usleep(1000);
        }
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

  private:
    std::string cmdline() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    pid_t pid = -1;
};

fs::path copyOfSleep(const fs::path& file) {
    fs::copy_file("/bin/sleep", file);
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

TEST(GuardTest, ARunningProgramIsFoundByEachOfItsNames) {
    struct Case {
        const char* name;
        // Prepares the program in the folder; returns the program path to start.
        std::function<fs::path(const fs::path&)> program;
        const char* firstArgument;
        const char* exeName;  // EXENAME, in other letter case than the process's name
    };
    const Case cases[] = {
        // Longer than a short name can be, started under another first argument: only the
        // executable's file name tells it.
        {"executable file name",
         [](const fs::path& dir) { return copyOfSleep(dir / "AnalysisProgram.EXE"); }, "helper",
         "analysisprogram.exe"},
        {"Windows-style first argument", [](const fs::path&) { return fs::path("/bin/sleep"); },
         "C:\\Program Files\\X\\VORANDE.EXE", "vorande.exe"},
        // Started through a link: the executable is sleep, the short name is the link's name.
        {"short name",
         [](const fs::path& dir) {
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
        ASSERT_TRUE(f.guardPasses()) << "found before it was started";

        ChildProcess child(c.program(dir.path()).string(), c.firstArgument);
        ASSERT_TRUE(child.started());
        EXPECT_FALSE(f.guardPasses());

        child.stop();
        EXPECT_TRUE(f.guardPasses());
        EXPECT_TRUE(f.view.calls.empty());
    }
}

TEST(GuardTest, NamesThatNeverMatchLetTheRunPass) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"no settings file", std::nullopt},
        {"EXENAME missing", "[VORANDE]\nINSTALLPATH=/x\n"},
        {"EXENAME empty", "[VORANDE]\nEXENAME=\n"},
        {"EXENAME holds a folder", "[VORANDE]\nEXENAME=/bin/sleep\n"},
        {"EXENAME holds a Windows folder", "[VORANDE]\nEXENAME=C:\\X\\sleep\n"},
    };
    ChildProcess child("/bin/sleep", "/bin/sleep");
    ASSERT_TRUE(child.started());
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
    const test::InstallFolder install = test::makeInstallFolder(dir.path() / "install");
    const fs::path settings = dir.path() / "s.INI";
    writeFile(settings, "[VORANDE]\nEXENAME=Analysis.EXE\n");
    ChildProcess child(copyOfSleep(dir.path() / "Analysis.EXE").string(), "Analysis.EXE");
    ASSERT_TRUE(child.started());

    SettingsForm f(settings);
    f.view.presetFolder(utf16(install.root.string()));
    f.form.startClicked();

    EXPECT_EQ(f.view.messagesUtf8(),
              std::vector<std::string>{"VORANDEプログラムが既に実行されています。\r\n"
                                       "VORANDEプログラムを停止してください。"});
    EXPECT_EQ(f.view.calls.size(), 1u) << "no progress, no folder text";
    EXPECT_EQ(f.form.lastReport().outcome, RunOutcome::Refused);
    EXPECT_TRUE(f.form.lastReport().backupPath.empty());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(install.root / "quilm_sqlite_db")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"KSV_DTG.DB", "QUILM_DTG.DB"})) << "no backup";
}

}  // namespace
}  // namespace dtg
