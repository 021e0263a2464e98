// The integration phases: reset, load, key queries, then ten phases of one preparation and one
// batch each. Every batch is one transaction; the counts of what each batch carried go to the
// run report so that the user is told exactly what was and was not integrated.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "shell/TfrmMain.h"

namespace dtg {

void TfrmMain::resetRunState() {
    isParentInKsv = true;
    newBlockThread = 0;
    ksvParentThread = 0;
    nextGroupSeq = 0;
    nextDriverSeq = 0;
    nextCarSeq = 0;
    nextGroupThread = 0;
    isGroupThreadUsed = false;
    ksvChildThread = 0;
    ksvBlockLastThread.clear();
}

namespace {

// Walks the DTG rows and reconciles each one. A call that answers false has left its row out
// (neither inserted nor mapped); an exception that escapes a call stops the loop there, and the
// rows not reached are left out too. Both are counted so that they are not lost silently.
template <typename Record, typename Reconcile>
void reconcileAll(const std::vector<Record>& rows, TableReport& table, Reconcile reconcile) {
    std::size_t done = 0;
    try {
        for (; done < rows.size(); ++done) {
            if (!reconcile(rows[done])) {
                ++table.notReconciled;
            }
        }
    } catch (...) {
        table.notReconciled += static_cast<int64_t>(rows.size() - done);
    }
}

}  // namespace

template <typename Entry, typename Writer>
void TfrmMain::runBatch(const std::vector<Entry>& rows, TableId id, bool flaggedOnly,
                        Writer write) {
    TableReport& table = report.table(id);
    view.setProgressMax(static_cast<int32_t>(rows.size()));
    dbKsv.executeStatement("BEGIN;");
    int32_t counter = 1;
    for (const Entry& row : rows) {
        if constexpr (requires { row.insertFlag; }) {
            if (flaggedOnly && row.insertFlag != 1) {
                ++table.reused;
                continue;
            }
        }
        if (counter % 10 == 0) {
            view.setProgressPosition(counter);
        }
        if (write(row) == 1) {
            ++table.written;
        } else {
            if (table.failed == 0) {
                table.firstWriteError = lastWriterError;
            }
            ++table.failed;
        }
        ++counter;
    }
    dbKsv.executeStatement("COMMIT;");
    view.setProgressPosition(0);
}

void TfrmMain::runIntegrationPhases() {
    // Load, in this order; a reader that throws ends the run.
    report.currentTable = TableId::Group;
    readDtgGroups();
    readKsvGroups();
    report.currentTable = TableId::Driver;
    readDtgDrivers();
    readKsvDrivers();
    report.currentTable = TableId::Car;
    readDtgCars();
    readKsvCars();

    vecGroupToAdd.clear();
    vecDriverToAdd.clear();
    vecCarToAdd.clear();

    nextGroupSeq = queryNextGroupSeq();
    nextGroupThread = queryNextGroupThread();
    nextDriverSeq = queryNextDriverSeq();
    nextCarSeq = queryNextCarSeq();

    // Phases 1 to 3: reconcile, then insert only the rows marked for insertion.
    report.currentTable = TableId::Group;
    reconcileAll(vecDtgGroup, report.table(TableId::Group),
                 [this](const _tagGroupFromDB& g) { return reconcileGroup(g); });
    runBatch(vecGroupToAdd, TableId::Group, true,
             [this](const _tagGroupToAddDB& e) { return insertGroup(e); });

    report.currentTable = TableId::Driver;
    reconcileAll(vecDtgDriver, report.table(TableId::Driver),
                 [this](const _tagDriverFromDB& d) { return reconcileDriver(d); });
    runBatch(vecDriverToAdd, TableId::Driver, true,
             [this](const _tagDriverToAddDB& e) { return insertDriver(e); });

    report.currentTable = TableId::Car;
    reconcileAll(vecDtgCar, report.table(TableId::Car),
                 [this](const _tagCarFromDB& c) { return reconcileCar(c); });
    runBatch(vecCarToAdd, TableId::Car, true,
             [this](const _tagCarToAddDB& e) { return insertCar(e); });

    // Phases 4 to 10: read one more table (renumbering as it reads), insert every row.
    report.currentTable = TableId::Work;
    readDtgWorks();
    runBatch(vecDtgWork, TableId::Work, false,
             [this](const _tagWorkFromDB& r) { return insertWork(r); });

    report.currentTable = TableId::DriveFile;
    readDtgDriveFiles();
    runBatch(vecDtgDrvFile, TableId::DriveFile, false,
             [this](const _tagDrvFileFromDB& r) { return insertDriveFile(r); });

    report.currentTable = TableId::EcoLocation;
    readDtgEcoLocations();
    runBatch(vecDtgEcoLocation, TableId::EcoLocation, false,
             [this](const _tagEcoLocationFromDB& r) { return insertEcoLocation(r); });

    report.currentTable = TableId::Event;
    readDtgEvents();
    runBatch(vecDtgEvent, TableId::Event, false,
             [this](const _tagEventFromDB& r) { return insertEvent(r); });

    report.currentTable = TableId::Fuel;
    readDtgFuels();
    runBatch(vecDtgFuel, TableId::Fuel, false,
             [this](const _tagFuelFromDB& r) { return insertFuel(r); });

    report.currentTable = TableId::LogCorrection;
    readDtgLogCorrections();
    runBatch(vecDtgLogCorrect, TableId::LogCorrection, false,
             [this](const _tagLogCorrectFromDB& r) { return insertLogCorrection(r); });

    report.currentTable = TableId::Location;
    readDtgLocations();
    runBatch(vecDtgLocation, TableId::Location, false,
             [this](const _tagLocationFromDB& r) { return insertLocation(r); });

    report.currentTable.reset();
}

}  // namespace dtg
