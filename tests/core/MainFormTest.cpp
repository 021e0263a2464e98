// The form's two handlers: the folder text from the settings file at every activation, and the
// folder button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "shell/RunController.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;
using test::utf8;

namespace fs = std::filesystem;

// A settings file, a default folder and a chosen folder, all under one temporary folder; the
// default folder exists only when asked for.
struct FormFixture {
    // The members are initialized in declaration order, not in the order of this list. That is why
    // dir is declared first: each path is computed from dir.path(), so the temporary folder must
    // already exist.
    explicit FormFixture(bool defaultExists)
        : settings(dir.path() / "dtg-integrate.INI"),
          defaultFolder(dir.path() / "QUILM_VORANDE Analysis"),
          chosen(dir.path() / "chosen folder") {
        // The default folder exists only when asked for, which decides the fallback cases. The
        // chosen folder is always created, so any INSTALLPATH that names it points at a real
        // folder.
        if (defaultExists) {
            fs::create_directory(defaultFolder);
        }
        fs::create_directory(chosen);
    }

    // The settings path is passed as a narrow string, while the default folder is converted with
    // utf16 into the form's UTF-16 text.
    FormEnvironment environment() const {
        FormEnvironment env;
        env.settingsPath = settings.string();
        env.defaultInstallFolder = utf16(defaultFolder.string());
        return env;
    }

    // UTF-8 with a byte-order mark, which the readers of every platform take as UTF-8.
    void writeSettings(const std::string& content) const {
        test::writeFile(settings, "\xEF\xBB\xBF" + content);
    }

    TempDir dir;
    fs::path settings;
    fs::path defaultFolder;
    fs::path chosen;
};

// Each case builds its own fixture, so no settings file or folder carries over between cases. The
// view already holds text, so a case that expects an empty string shows that activation replaces
// the field rather than leaving it as it was. A single recorded call also shows that presetting
// the view records nothing.
TEST(MainFormTest, ActivationSetsTheFolderFromTheSettings) {
    struct Case {
        const char* name;
        bool defaultExists;
        // Writes the settings (or not); returns the expected folder text.
        std::function<std::string(const FormFixture&)> prepare;
    };
    // The cases show that a missing key or an empty value falls back to the default folder, and to
    // empty text when that folder does not exist. A value that is blank after trimming, or that
    // names a missing folder or a file, gives empty text even though the default exists.
    const Case cases[] = {
        {"no settings file, default folder exists", true,
         [](const FormFixture& f) { return f.defaultFolder.string(); }},
        {"no settings file, no default folder", false,
         [](const FormFixture&) { return std::string(); }},
        {"no INSTALLPATH key", true,
         [](const FormFixture& f) {
             f.writeSettings("[VORANDE]\nEXENAME=x.exe\n");
             return f.defaultFolder.string();
         }},
        {"INSTALLPATH present but empty", true,
         [](const FormFixture& f) {
             f.writeSettings("[VORANDE]\nINSTALLPATH=\n");
             return f.defaultFolder.string();
         }},
        {"INSTALLPATH with surrounding spaces", true,
         [](const FormFixture& f) {
             f.writeSettings("[VORANDE]\nINSTALLPATH=   " + f.chosen.string() + "   \n");
             return f.chosen.string();
         }},
        {"INSTALLPATH quoted with surrounding blanks", true,
         [](const FormFixture& f) {
             // The section and key are written in lower case, and the path is quoted with two
             // spaces before it and a tab and a space after it. Only the bare chosen path may come
             // out.
             f.writeSettings("[vorande]\ninstallpath=\"  " + f.chosen.string() + "\t \"\n");
             return f.chosen.string();
         }},
        {"INSTALLPATH of spaces only", true,
         [](const FormFixture& f) {
             // This case differs from the empty value above: quoted spaces give empty text, not
             // the default folder.
             f.writeSettings("[VORANDE]\nINSTALLPATH=\"    \"\n");
             return std::string();
         }},
        {"INSTALLPATH naming a missing folder", true,
         [](const FormFixture& f) {
             f.writeSettings("[VORANDE]\nINSTALLPATH=" + (f.chosen / "gone").string() + "\n");
             return std::string();
         }},
        {"INSTALLPATH naming a file", true,
         [](const FormFixture& f) {
             // The temporary stream is flushed and closed at the end of this statement, so the
             // file exists before the settings name it.
             std::ofstream(f.chosen / "file") << "x";
             f.writeSettings("[VORANDE]\nINSTALLPATH=" + (f.chosen / "file").string() + "\n");
             return std::string();
         }},
    // A symbolic link needs a privilege on Windows.
#ifndef _WIN32
        {"INSTALLPATH naming a link to a folder", false,
         [](const FormFixture& f) {
             // defaultExists is false, so the expected text can only come from the link. The
             // link's own path is expected, not its target.
             fs::create_directory_symlink(f.chosen, f.chosen.parent_path() / "link");
             f.writeSettings(
                 "[VORANDE]\nINSTALLPATH=" + (f.chosen.parent_path() / "link").string() + "\n");
             return (f.chosen.parent_path() / "link").string();
         }},
#endif
        {"INSTALLPATH with Japanese characters", false,
         [](const FormFixture& f) {
             // The default folder is absent here too. A path built from a u8 literal is read as
             // UTF-8, so the folder name does not depend on the source file's character set.
             const fs::path folder = f.chosen / u8"解析フォルダ";
             fs::create_directory(folder);
             f.writeSettings("[VORANDE]\nINSTALLPATH=" + folder.string() + "\n");
             return folder.string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormFixture fixture(c.defaultExists);
        const std::string expected = c.prepare(fixture);
        RecordingView view;
        view.presetFolder(u"/previous text");
        RunController form(view, fixture.environment());
        form.activated();
        // Activation must make exactly one view call and it must set the folder text. ASSERT stops
        // the case before folderText is read if that does not hold.
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0].kind, RecordingView::Kind::FolderText);
        EXPECT_EQ(utf8(view.folderText()), expected);
    }
}

// The button needs no settings, so an empty FormEnvironment is enough. A nullopt answer stands for
// a cancelled dialog.
TEST(MainFormTest, FolderButtonSetsOrEmptiesTheFolder) {
    struct Case {
        const char* name;
        std::optional<std::u16string> answer;  // nothing: the user cancels
        std::u16string expected;
    };
    const Case cases[] = {
        {"a folder is picked", u"/srv/other folder", u"/srv/other folder"},
        {"cancel empties a folder shown before", std::nullopt, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingView view;
        view.presetFolder(u"/shown before");
        // The queued answer is what the dialog opened by the button returns.
        view.queueFolderAnswer(c.answer);
        RunController form(view, FormEnvironment{});
        form.folderButtonClicked();
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0].kind, RecordingView::Kind::FolderText);
        EXPECT_EQ(utf8(view.folderText()), utf8(c.expected));
    }
}

TEST(MainFormTest, APickedFolderStaysAcrossActivationsAndACancelLetsTheSettingsBack) {
    FormFixture fixture(true);
    fixture.writeSettings("[VORANDE]\nINSTALLPATH=" + fixture.chosen.string() + "\n");
    RecordingView view;
    RunController form(view, fixture.environment());
    // The first activation fills the field from INSTALLPATH.
    form.activated();
    EXPECT_EQ(utf8(view.folderText()), fixture.chosen.string());

    view.queueFolderAnswer(u"/picked");
    form.folderButtonClicked();
    EXPECT_EQ(utf8(view.folderText()), "/picked");

    // Switching to another window and back, even with the settings file changed meanwhile,
    // leaves the folder the user picked.
    fixture.writeSettings("[VORANDE]\nINSTALLPATH=\n");
    // The settings now hold an empty INSTALLPATH. Two activations in a row still keep the picked
    // folder, because a pick survives any number of activations.
    form.activated();
    form.activated();
    EXPECT_EQ(utf8(view.folderText()), "/picked");

    // A cancelled dialog empties the field, and activation fills it from the settings again.
    view.queueFolderAnswer(std::nullopt);
    // Cancelling empties the field instead of going back to the text from the settings.
    form.folderButtonClicked();
    EXPECT_EQ(utf8(view.folderText()), "");
    form.activated();
    // Once emptied by a cancel, the field is filled from the settings again. The empty INSTALLPATH
    // with an existing default folder gives that default, just as in the activation case with an
    // empty value.
    EXPECT_EQ(utf8(view.folderText()), fixture.defaultFolder.string());
}

}  // namespace
}  // namespace dtg
