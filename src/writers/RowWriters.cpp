// The ten row writers: one INSERT each on dbKsv, 1 when it ran, 0 on any failure. A failure is
// never shown; its message is kept in lastWriterError for the run's report, and the batch goes
// on with the next row. The writers neither begin nor end a transaction.
#include <exception>
#include <string>

#include "shell/TfrmMain.h"
#include "writers/Statements.h"

namespace dtg {
namespace {

// Builds the statement and runs it; every exception, of whatever type, ends here as 0.
template <typename Build>
int execute(SqliteDb& db, std::string& lastError, Build&& build) noexcept {
    try {
        const std::string statement = build();
        db.executeStatement(statement.c_str());
        return 1;
    } catch (...) {
        // Should the text itself not fit in memory it stays empty and the 0 stands alone.
        lastError = currentExceptionText();
    }
    return 0;
}

}  // namespace

int TfrmMain::insertGroup(const _tagGroupToAddDB& entry) {
    return execute(dbKsv, lastWriterError, [&] { return groupStatement(entry); });
}

int TfrmMain::insertDriver(const _tagDriverToAddDB& entry) {
    return execute(dbKsv, lastWriterError, [&] { return driverStatement(entry); });
}

int TfrmMain::insertCar(const _tagCarToAddDB& entry) {
    return execute(dbKsv, lastWriterError, [&] { return carStatement(entry); });
}

int TfrmMain::insertWork(const _tagWorkFromDB& work) {
    return execute(dbKsv, lastWriterError, [&] { return workStatement(work); });
}

int TfrmMain::insertDriveFile(const _tagDrvFileFromDB& file) {
    return execute(dbKsv, lastWriterError, [&] { return driveFileStatement(file); });
}

int TfrmMain::insertEcoLocation(const _tagEcoLocationFromDB& location) {
    return execute(dbKsv, lastWriterError, [&] { return ecoLocationStatement(location); });
}

int TfrmMain::insertEvent(const _tagEventFromDB& event) {
    return execute(dbKsv, lastWriterError, [&] { return eventStatement(event); });
}

int TfrmMain::insertFuel(const _tagFuelFromDB& fuel) {
    return execute(dbKsv, lastWriterError, [&] { return fuelStatement(fuel); });
}

int TfrmMain::insertLogCorrection(const _tagLogCorrectFromDB& correction) {
    return execute(dbKsv, lastWriterError, [&] { return logCorrectionStatement(correction); });
}

int TfrmMain::insertLocation(const _tagLocationFromDB& location) {
    return execute(dbKsv, lastWriterError, [&] { return locationStatement(location); });
}

}  // namespace dtg
