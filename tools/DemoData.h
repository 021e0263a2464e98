// Sample installation folders for trying the integration out, for the demo and the benchmarks.
//
// writeDemoFolder writes OUT/quilm_sqlite_db/QUILM_DTG.DB and KSV_DTG.DB, each with the ten tables
// of the schema embedded at build time, filled like a real site's:
// - groups in a tree of G_THREAD blocks of 1000 (top-level groups at 1000, 2000, ...; their
//   groups of depth 2 and 3 just below them), with Japanese names;
// - drivers with Japanese names and licence numbers, cars with types and plate names;
// - works over several days, and for them drive files, eco samples, events, refuellings, log
//   corrections and location samples whose SECOND_DATA holds hundreds to about 1400 characters;
// - in both databases, some groups, drivers and cars with the same names, licence numbers and
//   types; the KSV database also holds groups, drivers, cars, works, fuel rows and work-dependent
//   rows of its own, so that keys carried over must follow its keys;
// - in the DTG database, a few drive files with WORK_SEQ -1 and a few rows of every
//   work-dependent table whose WORK_SEQ names no work (or is -1).
//
// The result is a function of the seed and the location count alone: the same options give the
// same rows, in the same order, on every platform. The DTG location table gets exactly
// `locations` rows; the other tables grow modestly with it. Each table is written in one
// transaction of multi-row INSERTs.
//
// Folder rule: an OUT that exists and is not an empty folder is refused (DemoError) unless
// `force` is set; then the two database files are replaced and anything else in the folder is
// left alone. A database is written under a temporary name and renamed when complete, so a
// failed run never leaves a half-written file under the real name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dtg {

struct DemoOptions {
    uint32_t seed = 1;
    int32_t locations = 2000;  // rows of TBL_LOG_LOCATION in the DTG database, 0 or more
    bool force = false;
};

// Rows written into one table of each database.
struct DemoTableCount {
    std::string table;
    int64_t dtgRows = 0;
    int64_t ksvRows = 0;
};

struct DemoResult {
    std::filesystem::path dtgFile;
    std::filesystem::path ksvFile;
    std::vector<DemoTableCount> tables;  // the ten tables, in schema order
};

// A refused folder or invalid options. Database failures travel as SqliteException.
class DemoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

DemoResult writeDemoFolder(const std::filesystem::path& out, const DemoOptions& options);

// The schema text that the generator creates its databases with.
std::string_view demoSchemaSql();

}  // namespace dtg
