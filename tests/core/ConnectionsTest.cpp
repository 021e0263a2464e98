// The two connections: open and close, their flags and their exact messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "shell/TfrmMain.h"

namespace dtg {
namespace {

using test::RecordingView;
using test::TempDir;
using test::utf16;

class ConnectionsTest : public ::testing::Test {
  protected:
    TempDir dir;
    RecordingView view;
    TfrmMain form{view, FormEnvironment{}};
};

TEST_F(ConnectionsTest, MissingFileShowsTheSideMessageAndCreatesNothing) {
    struct Case {
        const char* name;
        bool dtg;
        std::string message;
    };
    const Case cases[] = {
        {"DTG", true, "DTGデータベースファイルが見つかりません。"},
        {"KSV", false, "KSVデータベースファイルが見つかりません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        const auto path = dir.path() / "missing.db";
        const bool opened = c.dtg ? form.openDtgDatabase(utf16(path.string()))
                                  : form.openKsvDatabase(utf16(path.string()));
        EXPECT_FALSE(opened);
        EXPECT_EQ(view.messagesUtf8(), std::vector<std::string>{c.message});
        EXPECT_EQ(c.dtg ? form.isDtgOpen : form.isKsvOpen, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ConnectionsTest, TrimmedJapanesePathOpensAndClosesSilently) {
    const auto file = dir.path() / "日本語フォルダ" / "QUILM_DTG.DB";
    std::filesystem::create_directories(file.parent_path());
    test::createDatabase(file);
    ASSERT_TRUE(form.openDtgDatabase(u" \t" + utf16(file.string()) + u"  \r\n"));
    EXPECT_EQ(form.isDtgOpen, 1);
    EXPECT_TRUE(form.dbDtg.isOpen());
    form.closeDtgDatabase();
    EXPECT_EQ(form.isDtgOpen, 0);
    EXPECT_FALSE(form.dbDtg.isOpen());
    form.closeDtgDatabase();  // closing a closed side does nothing
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(ConnectionsTest, AFileThatIsNotADatabaseOpensWithoutError) {
    const auto file = dir.path() / "garbage.db";
    std::ofstream(file) << "this is not an SQLite database, only some text that is long enough";
    EXPECT_TRUE(form.openKsvDatabase(utf16(file.string())));
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(ConnectionsTest, OpenAndCloseFailuresShowTheFilledErrorFormat) {
    // A path whose UTF-8 form does not fit the 512-byte buffer is never handed to SQLite.
    const std::u16string longPath = u"/" + std::u16string(600, u'x');
    EXPECT_FALSE(form.openKsvDatabase(longPath));
    EXPECT_EQ(form.isKsvOpen, 0);

    const auto file = dir.path() / "d.db";
    test::createDatabase(file);
    ASSERT_TRUE(form.openDtgDatabase(utf16(file.string())));
    // A statement still open makes SQLite refuse the close.
    form.qryDtg = form.dbDtg.runQuery("SELECT * FROM TBL_GROUP_INFO");
    form.closeDtgDatabase();
    EXPECT_EQ(form.isDtgOpen, 0);
    EXPECT_EQ(
        view.messagesUtf8(),
        (std::vector<std::string>{
            "KSV e.errorCode() : 14, e.errorMessage() : SQLITE_CANTOPEN[14]: Path too long \r\n",
            "DTG e.errorCode() : 1000, e.errorMessage() : DB_LAYER_ERROR[1000]: Unable to "
            "close database \r\n"}));
    form.qryDtg.finishStatement();
}

}  // namespace
}  // namespace dtg
