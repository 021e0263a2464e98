// The two connections of the main form and the messages that report their failures.
#include <cstdio>
#include <cstring>
#include <string>

#include "db/Sqlite.h"
#include "model/Text.h"
#include "shell/FileSystem.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

constexpr std::size_t kPathBufferSize = 512;

struct Side {
    SqliteDb& db;
    int32_t& flag;
    const char16_t* missingFileMessage;
    const char* errorPrefix;  // "DTG" or "KSV"
};

// "<side> e.errorCode() : %d, e.errorMessage() : %s \r\n", filled.
std::u16string errorText(const char* prefix, const SqliteException& e) {
    const char* message = e.errorMessage() != nullptr ? e.errorMessage() : "";
    std::string text = std::string(prefix) + " e.errorCode() : " + std::to_string(e.errorCode()) +
                       ", e.errorMessage() : " + message + " \r\n";
    return fromUtf8(text);
}

bool openSide(FormView& view, Side side, const std::u16string& path) {
    try {
        const std::u16string trimmed = trimControl(path);
        const std::string utf8 = toUtf8(trimmed);
        if (utf8.size() + 1 > kPathBufferSize) {
            // The path cannot be handed to SQLite whole; never pass a cut one.
            throw SqliteException(14, "Path too long", false);
        }
        char buffer[kPathBufferSize] = {};
        std::memcpy(buffer, utf8.data(), utf8.size());
        if (!fileExists(trimmed)) {
            view.showMessage(side.missingFileMessage);
            side.flag = 0;
            return false;
        }
        side.db.openDatabase(buffer);
        side.flag = 1;
        return true;
    } catch (const SqliteException& e) {
        view.showMessage(errorText(side.errorPrefix, e));
        side.flag = 0;
        return false;
    }
}

void closeSide(FormView& view, Side side) {
    if (side.flag == 0) {
        return;
    }
    try {
        side.db.closeDatabase();
        side.flag = 0;
    } catch (const SqliteException& e) {
        view.showMessage(errorText(side.errorPrefix, e));
        side.flag = 0;
    }
}

}  // namespace

bool TfrmMain::openDtgDatabase(const std::u16string& path) {
    return openSide(view, {dbDtg, isDtgOpen, u"DTGデータベースファイルが見つかりません。", "DTG"},
                    path);
}

bool TfrmMain::openKsvDatabase(const std::u16string& path) {
    return openSide(view, {dbKsv, isKsvOpen, u"KSVデータベースファイルが見つかりません。", "KSV"},
                    path);
}

void TfrmMain::closeDtgDatabase() {
    closeSide(view, {dbDtg, isDtgOpen, u"", "DTG"});
}

void TfrmMain::closeKsvDatabase() {
    closeSide(view, {dbKsv, isKsvOpen, u"", "KSV"});
}

}  // namespace dtg
