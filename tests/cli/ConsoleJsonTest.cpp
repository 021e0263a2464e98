// The JSON the console program and the run log write: Japanese as UTF-8, never as \u escapes, in
// the summary and in the log's line alike.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "ConsoleHarness.h"
#include "Fixtures.h"
#include "TestSupport.h"

namespace dtg {
namespace {

using test::TempDir;

namespace fs = std::filesystem;

struct Utf8Case {
    std::string name;
    bool log;  // the run log's line, else the --json summary
};

class JsonUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(JsonUtf8Test, JapaneseIsWrittenAsUtf8) {
    TempDir dir;
    // Named in UTF-8 (a narrow name would be read in the system's code page on Windows).
    const fs::path root = dir.path() / u8"本社営業所";
    const std::string rootText = test::utf8(root.u16string());
    test::makeInstallFolder(root, test::workRow(1, "w"));
    const test::ConsoleOutcome outcome = test::runConsoleIn(dir, {"--json", rootText});
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::string text = GetParam().log
                                 ? test::fileBytes(root / "quilm_sqlite_db" / "dtg-integrate.log")
                                 : outcome.out;
    EXPECT_NE(text.find("本社営業所"), std::string::npos) << text;
    // No escape of a character; an escaped backslash followed by a "u" (a Windows path into the
    // users folder) is none.
    std::string escapes = text;
    for (std::size_t at = escapes.find("\\\\"); at != std::string::npos;
         at = escapes.find("\\\\", at)) {
        escapes.erase(at, 2);
    }
    EXPECT_EQ(escapes.find("\\u"), std::string::npos) << text;
    const nlohmann::json object = nlohmann::json::parse(text);
    EXPECT_EQ(object["folder"], rootText);
    EXPECT_EQ(object["backup"].get<std::string>().rfind(rootText, 0), 0u);
    if (GetParam().log) {
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    } else {
        EXPECT_NE(text.find("\"データの統合が完了しました。\\r\\n作業 "), std::string::npos)
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonUtf8Test,
                         ::testing::Values(Utf8Case{"Summary", false},
                                           Utf8Case{"RunLogLine", true}),
                         test::CaseName{});

}  // namespace
}  // namespace dtg
