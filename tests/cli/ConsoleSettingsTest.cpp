// The console program's settings: the settings file named by --settings or found beside the
// program, the folder taken from it when none is given, and the guard it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "TestSupport.h"
#include "cli/ConsoleRunner.h"
#include "shell/Settings.h"

namespace dtg {
namespace {

using test::TempDir;
using test::writeFile;

namespace fs = std::filesystem;

// Matched as a substring of the error stream, so a case passes whether or not further lines follow
// the message.
const char kFolderWrong[] = "指定されたフォルダが間違っています。";
// This is the refusal expected when the program named by EXENAME in the settings is found running;
// it is compared as a substring, like kFolderWrong.
const char kGuardRunning[] =
    "VORANDEプログラムが既に実行されています。\r\nVORANDEプログラムを停止してください。";

// The backups made in an installation folder.
std::vector<std::string> backupsIn(const fs::path& root) {
    // Only names starting with KSV_DTG_ are counted, so KSV_DTG.DB itself (a dot follows KSV_DTG)
    // is not taken for a backup; directory_iterator throws if the database folder is missing.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "quilm_sqlite_db")) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can only match at index 0, so this is a prefix test.
        if (name.rfind("KSV_DTG_", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Holds what one in-process run leaves: its exit status and both streams as captured text.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the console program in-process with both streams bound to string buffers. programPath
// decides where a settings file beside the program is looked for; the /nowhere paths make sure
// none is found there.
Outcome run(const std::vector<std::string>& args, const std::string& programPath) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runConsole(args, programPath, out, err);
    return {status, out.str(), err.str()};
}

// No folder argument is passed, so the single backup found in the settings' folder shows that both
// ways of finding the settings led the run to INSTALLPATH.
TEST(ConsoleSettingsTest, WithoutFolderTheSettingsNameIt) {
    struct Case {
        const char* name;
        bool besideProgram;  // else: named by --settings
    };
    const Case cases[] = {{"--settings FILE", false},
                          {"dtg-integrate.INI beside the program", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const test::InstallFolder install = test::makeInstallFolder(dir.path() / "install dir");
        fs::create_directory(dir.path() / "bin");
        // The file beside the program must be named dtg-integrate.INI and lie in the same folder
        // as the program path handed to run.
        const fs::path settings = c.besideProgram ? dir.path() / "bin" / "dtg-integrate.INI"
                                                  : dir.path() / "elsewhere.ini";
        // The value is padded with spaces on both sides while the folder name has a space inside,
        // so passing shows the padding is trimmed and the inner space kept.
        writeFile(settings, "[VORANDE]\nINSTALLPATH=  " + install.root.string() + "  \n");
        std::vector<std::string> args;
        // When the file lies beside the program no argument is given at all, so only its place can
        // lead to it.
        if (!c.besideProgram) {
            args = {"--settings", settings.string()};
        }
        const Outcome result = run(args, (dir.path() / "bin" / "dtg-integrate-cli").string());
        EXPECT_EQ(result.err.find(kFolderWrong), std::string::npos) << result.err;
        EXPECT_NE(result.status, kExitRefused) << result.err;
        EXPECT_EQ(backupsIn(install.root).size(), 1u) << "the run used the folder of the settings";
    }
}

// With both a folder argument and --settings, the argument decides: only the given folder gets a
// backup and the folder the settings name gets none.
TEST(ConsoleSettingsTest, AGivenFolderWinsOverTheSettings) {
    TempDir dir;
    const test::InstallFolder named = test::makeInstallFolder(dir.path() / "named");
    const test::InstallFolder given = test::makeInstallFolder(dir.path() / "given");
    const fs::path settings = dir.path() / "s.INI";
    writeFile(settings, "[VORANDE]\nINSTALLPATH=" + named.root.string() + "\n");
    const Outcome result =
        run({"--settings", settings.string(), given.root.string()}, "/nowhere/dtg-integrate-cli");
    EXPECT_NE(result.status, kExitRefused) << result.err;
    EXPECT_EQ(backupsIn(given.root).size(), 1u);
    EXPECT_TRUE(backupsIn(named.root).empty());
}

// Each settings file must make the run refuse with status kExitRefused before any backup is made;
// the one install folder is checked after every case.
TEST(ConsoleSettingsTest, RefusalsThatTheSettingsCause) {
    struct Case {
        const char* name;
        std::string settings;
        std::string message;
    };
    TempDir dir;
    const test::InstallFolder install = test::makeInstallFolder(dir.path() / "install");
    // A value of only spaces in quotes still names no folder, and it gives a different second line
    // than a folder that is missing.
    const Case cases[] = {
        {"INSTALLPATH naming a missing folder",
         "[VORANDE]\nINSTALLPATH=" + (dir.path() / "gone").string() + "\n",
         // The message names the folder the settings gave.
         std::string(kFolderWrong) + "\r\n設定ファイルのフォルダ：" +
             (dir.path() / "gone").string() +
             "\r\nインストールされたフォルダを再選択してください。"},
        {"INSTALLPATH of spaces only", "[VORANDE]\nINSTALLPATH=\"   \"\n",
         std::string(kFolderWrong) + "\r\n設定ファイルにはフォルダの指定がありません。\r\n"},
        // The test program itself is the running analysis program.
        {"EXENAME of a running program",
         "[VORANDE]\nEXENAME=" + fs::path(runningProgramPath()).filename().string() +
             "\nINSTALLPATH=" + install.root.string() + "\n",
         kGuardRunning},
    };
    // The settings file is rewritten in place for each case, and the program path is under
    // /nowhere, so only --settings supplies settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = dir.path() / "s.INI";
        writeFile(settings, c.settings);
        const Outcome result = run({"--settings", settings.string()}, "/nowhere/cli");
        EXPECT_EQ(result.status, kExitRefused);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // In the EXENAME case the install folder is valid, so an empty backup list shows the guard
        // refuses before the backup step.
        EXPECT_TRUE(backupsIn(install.root).empty());
    }
}

// The usage must name both the --settings option and the FOLDER argument.
TEST(ConsoleSettingsTest, HelpNamesTheSettingsOptionAndExitsZero) {
    const Outcome result = run({"--help"}, "/nowhere/dtg-integrate-cli");
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("--settings"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("FOLDER"), std::string::npos) << result.out;
}

// A settings file as a Windows installer or editor writes it names the folder just as well.
TEST(ConsoleSettingsTest, SettingsInCp932AndUtf16NameTheFolder) {
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    struct Case {
        const char* name;
        std::string (*encode)(const std::string& folder);
    };
    // "[VORANDE]\r\nINSTALLPATH=<folder>\\データ\r\n" in each encoding; the folder itself is
    // ASCII, the last part Japanese.
    const Case cases[] = {
        {"CP932",
         [](const std::string& folder) {
             return "[VORANDE]\r\nINSTALLPATH=" + folder + "/\x83\x66\x81\x5B\x83\x5E\r\n";
         }},
        {"UTF-16 LE with BOM",
         [](const std::string& folder) {
             const std::u16string text =
                 u"[VORANDE]\r\nINSTALLPATH=" + test::utf16(folder) + u"/データ\r\n";
             // \xFF\xFE is the UTF-16 little-endian byte order mark.
             std::string bytes = "\xFF\xFE";
             // Each 16-bit unit is written low byte first, the order the mark announces.
             for (const char16_t unit : text) {
                 bytes += static_cast<char>(unit & 0xFF);
                 bytes += static_cast<char>(unit >> 8);
             }
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The installation folder's last part is Japanese, so the run finds it only if the
        // settings text is decoded from its encoding.
        const fs::path site = dir.path() / u8"データ";
        test::makeInstallFolder(site, test::workRow(1, "w"));
        const fs::path settings = dir.path() / "s.INI";
        writeFile(settings, c.encode(dir.str()));
        const Outcome outcome = run({"--settings", settings.string()}, "/nonexistent/x");
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // A count of 1 shows the single work row was integrated into the KSV_DTG.DB of the folder
        // read from the file.
        EXPECT_EQ(test::queryValue(site / "quilm_sqlite_db" / "KSV_DTG.DB",
                                   "SELECT count(*) FROM TBL_WORK_INFO"),
                  "1");
    }
}

}  // namespace
}  // namespace dtg
