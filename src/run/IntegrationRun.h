// One integration, made fresh for each Start: it owns the two connections, the key counters and
// maps of the run and fills the run's report. The frame around it (guard, folder, backup,
// messages) belongs to the form.
//
// integrate() runs every phase inside one transaction on the KSV database: either every table is
// carried, or an exception leaves it and the KSV database is exactly as it was before the run.
#pragma once

#include <string>

#include "db/Database.h"
#include "run/FormView.h"
#include "run/RunReport.h"

namespace dtg {

class IntegrationRun {
  public:
    IntegrationRun(FormView& view, RunReport& report);

    // Opens the DTG database, then the KSV database. On failure shows the connection's own
    // message ("<side> e.errorCode() : …" or the missing-file message), closes what it opened
    // and answers false; `ksvFailed` then tells which side failed.
    // `fileExists` is the platform's test for a regular file.
    using FileTest = bool (*)(const std::u16string&);
    bool open(const std::u16string& dtgPath, const std::u16string& ksvPath, FileTest fileExists,
              bool& ksvFailed);

    // The phases: load groups, drivers and cars, query the next keys, then the ten tables in
    // their order. Throws what stopped them, after the rollback.
    void integrate();

    // Closes both connections; a close that SQLite refuses is shown.
    void close();

  private:
    FormView& view;
    RunReport& report;
    Database dtg;
    Database ksv;
};

}  // namespace dtg
