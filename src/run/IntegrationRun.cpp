#include "run/IntegrationRun.h"

#include <string>
#include <utility>

#include "model/RowReader.h"
#include "model/Text.h"
#include "reconcile/KeyQueries.h"
#include "reconcile/Reconcilers.h"
#include "run/Messages.h"
#include "run/TablePipeline.h"

namespace dtg {

namespace {

// SQLite's own limit on a file name handed to it; a longer path is refused, never cut.
constexpr std::size_t kPathLimit = 512;

// "<side> e.errorCode() : %d, e.errorMessage() : %s \r\n", filled.
std::u16string connectionErrorText(const char* side, const SqliteException& e) {
    return fromUtf8(std::string(side) + " e.errorCode() : " + std::to_string(e.errorCode()) +
                    ", e.errorMessage() : " + e.what() + " \r\n");
}

bool openSide(FormView& view, Database& db, const std::u16string& path, const char* side,
              const char16_t* missingMessage, bool (*exists)(const std::u16string&)) {
    try {
        const std::u16string trimmed = trimControl(path);
        const std::string utf8 = toUtf8(trimmed);
        if (utf8.size() + 1 > kPathLimit) {
            throw SqliteException(14, "Path too long");
        }
        if (!exists(trimmed)) {
            view.showMessage(missingMessage);
            return false;
        }
        db.open(utf8);
        return true;
    } catch (const SqliteException& e) {
        view.showMessage(connectionErrorText(side, e));
        return false;
    }
}

void closeSide(FormView& view, Database& db, const char* side) {
    try {
        db.close();
    } catch (const SqliteException& e) {
        view.showMessage(connectionErrorText(side, e));
    }
}

// Reconciles every DTG row. A call that answers false has left its row out; an exception that
// escapes stops the loop there, and the rows not reached are left out too.
template <class Reconciler>
void reconcileAll(const std::vector<Row>& rows, Reconciler& reconciler, TableReport& table) {
    std::size_t done = 0;
    try {
        for (; done < rows.size(); ++done) {
            if (!reconciler.reconcile(rows[done])) {
                ++table.notReconciled;
            }
        }
    } catch (...) {
        table.notReconciled += static_cast<int64_t>(rows.size() - done);
    }
}

}  // namespace

IntegrationRun::IntegrationRun(FormView& view_, RunReport& report_)
    : view(view_), report(report_) {}

bool IntegrationRun::open(const std::u16string& dtgPath, const std::u16string& ksvPath,
                          FileTest fileExists, bool& ksvFailed) {
    ksvFailed = false;
    if (!openSide(view, dtg, dtgPath, "DTG", msg::kDtgFileNotFound, fileExists)) {
        return false;
    }
    if (!openSide(view, ksv, ksvPath, "KSV", msg::kKsvFileNotFound, fileExists)) {
        ksvFailed = true;
        closeSide(view, dtg, "DTG");
        return false;
    }
    return true;
}

void IntegrationRun::close() {
    closeSide(view, dtg, "DTG");
    closeSide(view, ksv, "KSV");
}

void IntegrationRun::integrate() {
    // The sorted SELECTs are where the time goes: two sorter threads sort a large table's runs
    // side by side. Each thread may hold a cache's worth of sorted rows, so the cache stays
    // small: memory must not grow with the table. Only tuning: a database that refuses it fails
    // at its first read, where the report says so.
    try {
        dtg.execute("PRAGMA threads=2; PRAGMA cache_size=-4096;");
    } catch (const SqliteException&) {
    }
    Transaction transaction(ksv);

    // Load, in this order; a read that throws ends the run.
    report.currentTable = TableId::Group;
    std::vector<Row> dtgGroups = readRows(dtg, tableSpec(TableId::Group),
                                          report.table(TableId::Group).dtg);
    std::vector<Row> ksvGroups =
        readRows(ksv, tableSpec(TableId::Group), report.ksvTable(KsvTableId::Group));
    report.currentTable = TableId::Driver;
    std::vector<Row> dtgDrivers = readRows(dtg, tableSpec(TableId::Driver),
                                           report.table(TableId::Driver).dtg);
    std::vector<Row> ksvDrivers =
        readRows(ksv, tableSpec(TableId::Driver), report.ksvTable(KsvTableId::Driver));
    report.currentTable = TableId::Car;
    std::vector<Row> dtgCars =
        readRows(dtg, tableSpec(TableId::Car), report.table(TableId::Car).dtg);
    std::vector<Row> ksvCars =
        readRows(ksv, tableSpec(TableId::Car), report.ksvTable(KsvTableId::Car));

    const int32_t nextGroupSeq = queryNextKey(ksv, NextKey::GroupSeq);
    const int32_t nextGroupThread = queryNextKey(ksv, NextKey::GroupThread);
    const int32_t nextDriverSeq = queryNextKey(ksv, NextKey::DriverSeq);
    const int32_t nextCarSeq = queryNextKey(ksv, NextKey::CarSeq);

    // Phases 1 to 3: reconcile, then insert the queued rows marked for insertion.
    report.currentTable = TableId::Group;
    GroupReconciler groups(ksv, std::move(ksvGroups), nextGroupSeq, nextGroupThread);
    reconcileAll(dtgGroups, groups, report.table(TableId::Group));
    writeQueue(ksv, tableSpec(TableId::Group), groups.queue(), report.table(TableId::Group), view);

    report.currentTable = TableId::Driver;
    DriverCarReconciler drivers(TableId::Driver, std::move(ksvDrivers), nextDriverSeq, nullptr);
    reconcileAll(dtgDrivers, drivers, report.table(TableId::Driver));
    writeQueue(ksv, tableSpec(TableId::Driver), drivers.queue(), report.table(TableId::Driver),
               view);

    report.currentTable = TableId::Car;
    DriverCarReconciler cars(TableId::Car, std::move(ksvCars), nextCarSeq, &groups);
    reconcileAll(dtgCars, cars, report.table(TableId::Car));
    writeQueue(ksv, tableSpec(TableId::Car), cars.queue(), report.table(TableId::Car), view);

    // Phases 4 to 10: each table streamed from the DTG database into the KSV database. Works
    // come first, so that the five tables that name them find their new keys.
    const auto stream = [this](TableId id, const RowKeys& keys) {
        report.currentTable = id;
        streamTable(dtg, ksv, tableSpec(id), keys, report.table(id), view);
    };
    report.currentTable = TableId::Work;
    WorkKeys works(queryNextKey(ksv, NextKey::WorkSeq));
    stream(TableId::Work, RowKeys{[&works](int32_t seq) { return works.assign(seq); }, nullptr});
    const RowKeys workReferences{nullptr, &works};
    stream(TableId::DriveFile, workReferences);
    stream(TableId::EcoLocation, workReferences);
    stream(TableId::Event, workReferences);
    report.currentTable = TableId::Fuel;
    int32_t nextFuelSeq = queryNextKey(ksv, NextKey::FuelSeq);
    stream(TableId::Fuel, RowKeys{[&nextFuelSeq](int32_t) {
                                      const int32_t key = nextFuelSeq;
                                      nextFuelSeq = followingKey(nextFuelSeq);
                                      return key;
                                  },
                                  nullptr});
    stream(TableId::LogCorrection, workReferences);
    stream(TableId::Location, workReferences);

    report.currentTable.reset();
    transaction.commit();
}

}  // namespace dtg
