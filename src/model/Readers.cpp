// The thirteen table readers. One routine loads a whole table into its vector through the side's
// shared query; each reader adds only its side, its table and its own steps (new work and fuel
// keys, WORK_SEQ translation). What each read saw goes into the run report, so that a value cut to
// its field or a read that stopped part-way is never lost silently.
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "model/Tables.h"
#include "model/Text.h"
#include "run/Messages.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

// One database as the readers see it: the connection, its reusable query and its open flag.
struct Side {
    FormView& view;
    int32_t isOpen;
    SqliteDb& db;
    SqliteQuery& query;
    const char16_t* notConnectedMessage;
};

// Records why a read stopped. Called inside a catch handler; never throws, because the clean-up
// after it must still run.
void noteStop(ReadStats& stats) noexcept {
    stats.stoppedEarly = true;
    // Without memory for the text it stays empty; the flag still tells.
    stats.stopReason = currentExceptionText();
}

// The key after `key`. Keys are 32-bit; past the top they wrap as the stored column type would
// rather than overflow.
int32_t followingKey(int32_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key) + 1u);
}

constexpr auto kNothingBefore = [] {};
constexpr auto kRowAsRead = [](auto&) {};

// Loads every row of `table` into `rows`. `beforeRead` runs once the vector is emptied and before
// the SELECT; `completeRow` runs on each row once all its columns are read, before the row counts
// as read. A failure inside the read ends it quietly with the rows read so far, unless the query
// has lost its statement: then the clean-up's "Null statement handle" leaves the reader.
template <class Record, class BeforeRead, class CompleteRow>
void readTable(const Side& side, const Table<Record>& table, std::vector<Record>& rows,
               ReadStats& stats, BeforeRead beforeRead, CompleteRow completeRow) {
    if (side.isOpen == 0) {
        side.view.showMessage(side.notConnectedMessage);
        return;
    }
    side.query.finishStatement();
    rows.clear();
    stats = ReadStats{};
    beforeRead();
    try {
        char sql[kSelectBufferSize] = {};
        std::memcpy(sql, table.selectSql, std::strlen(table.selectSql));
        side.query = side.db.runQuery(sql);
        if (!side.query.atEnd()) {
            // Columns are looked up once, on the first row, not on every row: the tables run to
            // millions of rows. A missing column still stops the read before that row, and an
            // empty result still reads nothing and fails nothing.
            std::array<int32_t, kMaxTableColumns> index{};
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                index[i] = side.query.fieldIndexOf(table.columns[i].name);
            }
            do {
                // Filled in place: a location row is some 3.6 KB, not worth a copy per row.
                Record& record = rows.emplace_back();
                int64_t cut = 0;
                try {
                    for (std::size_t i = 0; i < table.columns.size(); ++i) {
                        const Column<Record>& column = table.columns[i];
                        const char* text = side.query.fieldText(index[i]);
                        if (column.kind == ColumnKind::Integer) {
                            record.*column.integer = parseInt32(text);
                        } else if (storeField(column.text(record), column.capacity, text)) {
                            ++cut;
                        }
                    }
                    completeRow(record);
                } catch (...) {
                    rows.pop_back();
                    throw;
                }
                ++stats.rowsRead;
                stats.valuesCut += cut;
                side.query.advance();
            } while (!side.query.atEnd());
        }
        side.query.fieldText(0);
        side.query.finishStatement();
    } catch (...) {
        noteStop(stats);
        side.query.fieldText(0);
        side.query.finishStatement();
    }
}

}  // namespace

void TfrmMain::readDtgGroups() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, groupTable(), vecDtgGroup,
              report.table(TableId::Group).dtg, kNothingBefore, kRowAsRead);
}

void TfrmMain::readDtgCars() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, carTable(), vecDtgCar,
              report.table(TableId::Car).dtg, kNothingBefore, kRowAsRead);
}

void TfrmMain::readDtgDrivers() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, driverTable(), vecDtgDriver,
              report.table(TableId::Driver).dtg, kNothingBefore, kRowAsRead);
}

// Every work gets a new key, consecutive from the KSV database's first free one, in ascending DTG
// SEQ. The index from DTG SEQ to new key is rebuilt with the vector; where two works share a SEQ
// the first one read keeps it.
void TfrmMain::readDtgWorks() {
    int32_t nextWorkSeq = 0;
    readTable(
        Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, workTable(), vecDtgWork,
        report.table(TableId::Work).dtg,
        [this, &nextWorkSeq] {
            workSeqIndex.clear();
            nextWorkSeq = queryNextWorkSeq();
        },
        [this, &nextWorkSeq](_tagWorkFromDB& work) {
            work.newSeq = nextWorkSeq;
            workSeqIndex.emplace(work.seq, nextWorkSeq);
            nextWorkSeq = followingKey(nextWorkSeq);
        });
}

void TfrmMain::readDtgDriveFiles() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, driveFileTable(),
              vecDtgDrvFile, report.table(TableId::DriveFile).dtg, kNothingBefore,
              [this](_tagDrvFileFromDB& file) { file.newWorkSeq = findNewWorkSeq(file.workSeq); });
}

void TfrmMain::readDtgEcoLocations() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, ecoLocationTable(),
              vecDtgEcoLocation, report.table(TableId::EcoLocation).dtg, kNothingBefore,
              [this](_tagEcoLocationFromDB& location) {
                  location.newWorkSeq = findNewWorkSeq(location.workSeq);
              });
}

void TfrmMain::readDtgEvents() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, eventTable(), vecDtgEvent,
              report.table(TableId::Event).dtg, kNothingBefore,
              [this](_tagEventFromDB& event) { event.newWorkSeq = findNewWorkSeq(event.workSeq); });
}

// Fuel rows get new keys in REGIST_DATE order, from the KSV database's first free one;
// nextFuelSeq ends one past the last key given.
void TfrmMain::readDtgFuels() {
    readTable(
        Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, fuelTable(), vecDtgFuel,
        report.table(TableId::Fuel).dtg, [this] { nextFuelSeq = queryNextFuelSeq(); },
        [this](_tagFuelFromDB& fuel) {
            fuel.newSeq = nextFuelSeq;
            nextFuelSeq = followingKey(nextFuelSeq);
        });
}

void TfrmMain::readDtgLogCorrections() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnected}, logCorrectionTable(),
              vecDtgLogCorrect, report.table(TableId::LogCorrection).dtg, kNothingBefore,
              [this](_tagLogCorrectFromDB& correction) {
                  correction.newWorkSeq = findNewWorkSeq(correction.workSeq);
              });
}

void TfrmMain::readDtgLocations() {
    readTable(Side{view, isDtgOpen, dbDtg, qryDtg, msg::kNotConnectedLocation}, locationTable(),
              vecDtgLocation, report.table(TableId::Location).dtg, kNothingBefore,
              [this](_tagLocationFromDB& location) {
                  location.newWorkSeq = findNewWorkSeq(location.workSeq);
              });
}

void TfrmMain::readKsvGroups() {
    readTable(Side{view, isKsvOpen, dbKsv, qryKsv, msg::kNotConnected}, groupTable(), vecKsvGroup,
              report.ksvTable(KsvTableId::Group), kNothingBefore, kRowAsRead);
}

void TfrmMain::readKsvCars() {
    readTable(Side{view, isKsvOpen, dbKsv, qryKsv, msg::kNotConnected}, carTable(), vecKsvCar,
              report.ksvTable(KsvTableId::Car), kNothingBefore, kRowAsRead);
}

void TfrmMain::readKsvDrivers() {
    readTable(Side{view, isKsvOpen, dbKsv, qryKsv, msg::kNotConnected}, driverTable(), vecKsvDriver,
              report.ksvTable(KsvTableId::Driver), kNothingBefore, kRowAsRead);
}

}  // namespace dtg
