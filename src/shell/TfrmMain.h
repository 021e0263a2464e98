// TfrmMain: the main form's state and operations, independent of any window toolkit. It owns the
// two connections, the two reusable queries, the record vectors and the counters of a run; the
// window (or the console program, or a test) reaches the user through a FormView.
//
// Operations live in the folder of their subsystem: the run and its phases in src/run, the
// connections in src/db, the readers in src/model, key queries and reconciliation in
// src/reconcile, the row writers in src/writers, settings, guard, backup and the form's handlers
// in src/shell. Everything runs on one thread; a run is synchronous.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/Sqlite.h"
#include "model/Records.h"
#include "run/RunReport.h"
#include "shell/FormView.h"

namespace dtg {

// The title of every message box.
inline constexpr char16_t kMessageTitle[] = u"quilm アラーム";
// The window caption.
inline constexpr char16_t kWindowCaption[] = u"利用者ソフト　データ統合プログラム ver 1.0.1";

// Installation folder used when the settings file names none.
#ifdef _WIN32
inline constexpr char16_t kDefaultInstallFolder[] = u"C:\\QUILM_VORANDE Analysis";
#else
inline constexpr char16_t kDefaultInstallFolder[] = u"/opt/QUILM_VORANDE Analysis";
#endif

// What the form needs from its surroundings; injected so that tests control it.
struct FormEnvironment {
    std::string settingsPath;  // the settings (.INI) file, UTF-8
    std::u16string defaultInstallFolder = kDefaultInstallFolder;
    std::function<std::tm()> localTime;  // the clock of the backup stamp; null: system
};

class TfrmMain {
  public:
    TfrmMain(FormView& view, FormEnvironment environment);
    ~TfrmMain();
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    // ---- src/run: the Start button's run and its phases
    void btnSearchStartClick();
    void resetRunState();
    void runIntegrationPhases();

    // ---- src/db: the two connections
    bool openDtgDatabase(const std::u16string& path);
    bool openKsvDatabase(const std::u16string& path);
    void closeDtgDatabase();
    void closeKsvDatabase();

    // ---- src/model: readers
    void readDtgGroups();
    void readDtgCars();
    void readDtgDrivers();
    void readDtgWorks();
    void readDtgDriveFiles();
    void readDtgEcoLocations();
    void readDtgEvents();
    void readDtgFuels();
    void readDtgLogCorrections();
    void readDtgLocations();
    void readKsvGroups();
    void readKsvCars();
    void readKsvDrivers();

    // ---- src/reconcile: next keys, reconciliation, renumbering
    int32_t queryNextGroupSeq();
    int32_t queryNextDriverSeq();
    int32_t queryNextCarSeq();
    int32_t queryNextWorkSeq();
    int32_t queryNextFuelSeq();
    int32_t queryNextGroupThread();
    int32_t queryChildThread(int32_t parentThread);
    bool reconcileGroup(const _tagGroupFromDB& group);
    int32_t findNewGroupSeq(int32_t dtgGroupSeq);
    bool reconcileDriver(const _tagDriverFromDB& driver);
    bool reconcileCar(const _tagCarFromDB& car);
    int32_t findNewWorkSeq(int32_t dtgWorkSeq);

    // ---- src/writers: one INSERT each; 1 on success, 0 on any failure
    int insertGroup(const _tagGroupToAddDB& entry);
    int insertDriver(const _tagDriverToAddDB& entry);
    int insertCar(const _tagCarToAddDB& entry);
    int insertWork(const _tagWorkFromDB& work);
    int insertDriveFile(const _tagDrvFileFromDB& file);
    int insertEcoLocation(const _tagEcoLocationFromDB& location);
    int insertEvent(const _tagEventFromDB& event);
    int insertFuel(const _tagFuelFromDB& fuel);
    int insertLogCorrection(const _tagLogCorrectFromDB& correction);
    int insertLocation(const _tagLocationFromDB& location);

    // ---- src/shell: settings, guard, backup, the form's handlers
    void FormActivate();
    void btnKsvInstallFileClick();
    std::u16string readSetting(const std::u16string& section, const std::u16string& key,
                               const std::u16string& defaultValue) const;
    bool isAnalysisProgramStopped() const;
    bool folderExists(const std::u16string& path) const;
    // The backup step of the run: copies the KSV database beside itself under a time-stamped
    // name. On failure shows the backup message and answers false.
    bool backupKsvDatabase(const std::u16string& folder, const std::u16string& ksvPath);
    int32_t copyFileMapped(const std::u16string& source, const std::u16string& destination,
                           bool overwrite);

    // ---- what the last run did
    const RunReport& lastReport() const { return report; }
    FormView& formView() { return view; }
    // Error text of the last INSERT that failed (empty until one fails).
    const std::string& lastInsertError() const { return lastWriterError; }

    // ---- integration state, in declared order
    SqliteDb dbDtg;
    SqliteDb dbKsv;
    SqliteQuery qryDtg;
    SqliteQuery qryKsv;
    int32_t isDtgOpen = 0;
    int32_t isKsvOpen = 0;
    std::vector<_tagCarFromDB> vecDtgCar;
    std::vector<_tagDrvFileFromDB> vecDtgDrvFile;
    std::vector<_tagDriverFromDB> vecDtgDriver;
    std::vector<_tagEcoLocationFromDB> vecDtgEcoLocation;
    std::vector<_tagEventFromDB> vecDtgEvent;
    std::vector<_tagFuelFromDB> vecDtgFuel;
    std::vector<_tagGroupFromDB> vecDtgGroup;
    std::vector<_tagLogCorrectFromDB> vecDtgLogCorrect;
    std::vector<_tagLocationFromDB> vecDtgLocation;
    std::vector<_tagWorkFromDB> vecDtgWork;
    std::vector<_tagCarFromDB> vecKsvCar;
    std::vector<_tagDriverFromDB> vecKsvDriver;
    std::vector<_tagGroupFromDB> vecKsvGroup;
    std::vector<_tagGroupToAddDB> vecGroupToAdd;
    std::vector<_tagDriverToAddDB> vecDriverToAdd;
    std::vector<_tagCarToAddDB> vecCarToAdd;
    bool isParentInKsv = false;
    int32_t newBlockThread = 0;
    int32_t ksvParentThread = 0;
    int32_t nextGroupThread = 0;
    bool isGroupThreadUsed = false;
    int32_t ksvChildThread = 0;
    int32_t nextGroupSeq = 0;
    int32_t nextDriverSeq = 0;
    int32_t nextCarSeq = 0;
    int32_t nextFuelSeq = 0;
    // Last thread this run gave below each existing KSV top-level group, by the head's thread.
    std::map<int32_t, int32_t> ksvBlockLastThread;
    // DTG work SEQ to new SEQ, first work read wins; built by readDtgWorks.
    std::unordered_map<int32_t, int32_t> workSeqIndex;

  private:
    // One batch: "BEGIN;", the rows through `write` (only those with insertFlag 1 when
    // flaggedOnly), "COMMIT;", with the progress position every tenth row and 0 at the end.
    template <typename Entry, typename Writer>
    void runBatch(const std::vector<Entry>& rows, TableId id, bool flaggedOnly, Writer write);

    FormView& view;
    FormEnvironment env;
    RunReport report;
    std::string lastWriterError;  // error text of the last failed INSERT, for the report
};

}  // namespace dtg
