// The backups of an installation folder as the user chooses among them: the files of the backup
// name's form ("KSV_DTG_YYMMDDHHNNSS.DB", "…_2.DB", …) in its database folder, newest first,
// each with the time it was made, its size and what the run log says the run that made it
// wrote. The window's list, the console's list and the question before a restore are made from
// these rows, once for every front end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dtg {

struct BackupRow {
    std::u16string path;     // its full path
    std::u16string name;     // its file name, "KSV_DTG_261213140509.DB"
    std::u16string time;     // when it was made, from its name: "2026/12/13 14:05:09"
    int64_t bytes = 0;       // its size
    std::u16string size;     // the size as the list shows it: "139.2 MB"
    std::u16string written;  // what the run that made it wrote, from the run log
};

// A backup's file name taken apart: its stamp ("261213140509") and its number (1 for none, 2
// for "_2", …); nothing for any other name.
struct BackupName {
    std::string stamp;
    int number = 1;
};
std::optional<BackupName> parseBackupName(std::string_view fileName);

// The backups in the database folder of the installation folder `folder`, newest first (by the
// stamp, then the number); none when the folder cannot be read. Throws std::bad_alloc only.
std::vector<BackupRow> listBackups(const std::u16string& folder);

// "1,234 KB", "139.2 MB", "1.6 GB".
std::u16string sizeText(int64_t bytes);

// The question asked before `row` is put back: what goes back, what is undone, what stays.
std::u16string restoreQuestion(const BackupRow& row);

// The menu found no backup in the installation folder `folder`: "バックアップがありません。", the
// database folder looked in, and that every integration makes one.
std::u16string noBackupsMessage(const std::u16string& folder);

// The rows of the documentation's picture of the list, in `folder`.
std::vector<BackupRow> sampleBackupRows(const std::u16string& folder);

}  // namespace dtg
