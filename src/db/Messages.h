// Every text the program shows a user, in one place: message boxes, the window's fixed texts and
// the parts from which the longer messages are built (src/run/RunMessages.cpp). A message line
// holds at most about 36 full-width characters, so that a message box never wraps one and leaves
// a word or "い。" alone on a line; longer messages are broken with "\r\n" between sentences.
// It sits in the lowest layer so that the database layer's own failure texts are here as well.
#pragma once

namespace dtg::msg {

// ---- the window
// The title of every message box, as the analysis software titles its own.
inline constexpr char16_t kMessageTitle[] = u"quilm アラーム";
// The caption names the program and its version, so support can tell which one a user has.
inline constexpr char16_t kWindowCaption[] = u"利用者ソフト　データ統合プログラム ver 1.0.1";
// The banner across the top names what the program is for.
inline constexpr char16_t kBanner[] = u"利用者ソフト　データ統合プログラム";
// The label before the folder text.
inline constexpr char16_t kFolderLabel[] = u"インストールフォルダ : ";
// The button that opens the folder dialog.
inline constexpr char16_t kFolderButton[] = u"フォルダ選択";
// The button that starts a run (and reads 中止 during one).
inline constexpr char16_t kStartButton[] = u"スタート";
// The window could not be made (Windows): shown in the error box as the program ends.
inline constexpr char16_t kWindowNotMade[] = u"ウィンドウを作成できませんでした。";
// The two answers of every question, いいえ the safe default.
inline constexpr char16_t kYes[] = u"はい";
inline constexpr char16_t kNo[] = u"いいえ";

// ---- refusals before anything is opened; each ends with what to do
// The analysis program must not write while a run does: what is wrong, then what to do.
inline constexpr char16_t kGuardRunning[] =
    u"VORANDEプログラムが既に実行されています。\r\nVORANDEプログラムを停止してください。";
// No folder to work in: the first line says so; the folder the settings gave and the advice follow.
inline constexpr char16_t kFolderWrong[] = u"指定されたフォルダが間違っています。";
// The advice after kFolderWrong: the folder is chosen again in the window or on the command line.
inline constexpr char16_t kReselectFolder[] = u"インストールされたフォルダを再選択してください。";
// Names the folder the settings file gave, so the user sees what was tried.
inline constexpr char16_t kSettingsFolderLabel[] = u"設定ファイルのフォルダ：";
// The settings file gave no folder: said so rather than showing an empty name.
inline constexpr char16_t kSettingsFolderNone[] = u"設定ファイルにはフォルダの指定がありません。";
// The advice after a missing database file: the folder asked for is the one holding the databases.
inline constexpr char16_t kPickParentFolder[] =
    u"quilm_sqlite_db を含むフォルダを選択してください。";
// The user picked quilm_sqlite_db itself: told to go one folder up.
inline constexpr char16_t kPickParentNotItself[] =
    u"quilm_sqlite_db ではなく、その一つ上のフォルダを選択してください。";
// The missing file is named by the name the user sees in the folder; its path follows.
inline constexpr char16_t kDtgMissing[] = u"QUILM_DTG.DBは存在しません。";
inline constexpr char16_t kKsvMissing[] = u"KSV_DTG.DBは存在しません。";
// One file under both names: what is wrong, then what a run needs.
inline constexpr char16_t kSameFile[] =
    u"QUILM_DTG.DBとKSV_DTG.DBが同じファイルです。\r\n統合するには別々のファイルが必要です。";
// The first line of every backup failure: nothing was copied, nothing written.
inline constexpr char16_t kBackupFailed[] = u"KSV_DTG.DBのバックアップを作成できませんでした。";
// A key would pass 32 bits: what is wrong, that nothing changed, then the key (kKeyLabel).
inline constexpr char16_t kKeysExhausted[] =
    u"KSV_DTG.DBのキーが上限（2147483647）を超えるため、\r\n"
    u"データを統合できません。\r\n"
    u"KSV_DTG.DBは変更されていません。";
// Names the key column that would pass the limit, for support.
inline constexpr char16_t kKeyLabel[] = u"キー：";

// ---- works the KSV database already has: "QUILM_DTG.DBの作業 N件のうち M件は、…"
// The counts first, then on its own line the consequence and the question, so "か？" never wraps.
inline constexpr char16_t kDuplicatesBefore[] = u"QUILM_DTG.DBの作業 ";
inline constexpr char16_t kDuplicatesOf[] = u"件のうち ";
inline constexpr char16_t kDuplicatesFound[] = u"件は、すでにKSV_DTG.DBにあります。";
inline constexpr char16_t kDuplicatesAsk[] = u"統合すると重複します。続けますか？";
// After the question, what the default answer does, so that the user can choose it knowingly.
inline constexpr char16_t kDuplicatesChoice[] =
    u"「新しい作業だけ統合」では、すでにある作業を除いて統合します。";
// The three answers, the first the default: the safe choice that duplicates nothing.
inline constexpr char16_t kAnswerOnlyNew[] = u"新しい作業だけ統合";
inline constexpr char16_t kAnswerAll[] = u"すべて統合";
inline constexpr char16_t kAnswerCancel[] = u"キャンセル";
// After a completed run that left works out: how many, so the user knows they were not lost.
inline constexpr char16_t kLeftOutWorksBefore[] = u"すでにKSV_DTG.DBにあった作業 ";
inline constexpr char16_t kLeftOutWorksAfter[] = u"件は、統合しませんでした。";
// Only new works, and the KSV database had them all: what happened, why, and that nothing changed.
inline constexpr char16_t kNothingNew[] =
    u"統合する新しいデータはありません。\r\n"
    u"QUILM_DTG.DBのデータは、すでにKSV_DTG.DBにあります。";

// ---- stopping a run
// Asked before a run is stopped, so a stray click does not stop it.
inline constexpr char16_t kStopQuestion[] = u"データの統合を中止しますか？";
// A stopped run is rolled back: the second line says the database is as it was.
inline constexpr char16_t kStopped[] =
    u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。";
// After kStopped when a backup was made: it stays, named, so the user is not surprised by it.
inline constexpr char16_t kBackupKeptBefore[] = u"作成したバックアップ（";
inline constexpr char16_t kBackupKeptAfter[] = u"）は残っています。";
// After kStopped, kKsvUnchanged or kRestoreStopped when the backup held the same bytes as
// KSV_DTG.DB after the rollback: it was removed, so that stopped runs and restores do not fill
// the disk with copies of nothing new.
inline constexpr char16_t kBackupNotKept[] =
    u"何も変更されなかったため、\r\nバックアップは残していません。";
// The Start button during a run.
inline constexpr char16_t kStopButton[] = u"中止";

// ---- the status line: "グループ (1/10)　1,234 / 5,000 行　経過 0:03"
// The stage names are the words the analysis software uses for its tables.
inline constexpr char16_t kStageBackup[] = u"バックアップ作成中";
inline constexpr char16_t kStageTables[10][16] = {
    u"グループ",     u"運転者",   u"車両", u"作業",     u"運行ファイル",
    u"エコ位置情報", u"イベント", u"給油", u"ログ補正", u"位置情報",
};
// A full-width space separates the parts of the status line, as in the analysis software.
inline constexpr char16_t kStatusSeparator[] = u"　";
// After the row counts of the status line.
inline constexpr char16_t kRowsUnit[] = u" 行";
// Before the elapsed time.
inline constexpr char16_t kElapsed[] = u"経過 ";
// While a table's keys are sorted nothing is carried: the line says why the count stands still.
inline constexpr char16_t kStageSorting[] = u"並べ替え中";
// Every row carried; the commit writes them for good and may take a moment on a large run.
inline constexpr char16_t kStageCommit[] = u"書き込みを確定しています";
// The share of all rows of the run: "全体 71%".
inline constexpr char16_t kOverall[] = u"全体 ";
// The time left, a guess from the rate so far: "残り 約0:03".
inline constexpr char16_t kTimeLeft[] = u"残り 約";
// A dry run changes nothing, and says both that a run would go ahead and that nothing changed.
inline constexpr char16_t kDryRunDone[] = u"確認のみ：データを統合できます。何も変更していません。";
// The sample status line of the window's pictures in the documentation.
inline constexpr char16_t kSampleStatus[] =
    u"位置情報 (10/10)　416,660 / 1,000,000 行　全体 71%　経過 0:05　残り 約0:03";

// ---- waiting for another program
// Shown while the run waits for the KSV write lock, so the user knows why nothing moves.
inline constexpr char16_t kWaitingForKsv[] = u"待機中（KSV_DTG.DBを他のプログラムが使用中）";
// The wait's time left counts down, so the user sees that the program has not hung: "残り 45 秒".
inline constexpr char16_t kWaitingLeft[] = u"残り ";
inline constexpr char16_t kSecondsUnit[] = u" 秒";

// ---- the console program's own lines
// After the duplicate question, where nobody answers: what happened, and the options to change it.
inline constexpr char16_t kConsoleDuplicatesRefused[] =
    u"統合しませんでした。新しい作業だけを統合するには --only-new を、"
    u"重複を承知で統合するには --allow-duplicates を付けて実行してください。";
// After the duplicate question when the command line allowed it: why the run goes on unasked.
inline constexpr char16_t kConsoleDuplicatesAllowed[] =
    u"--allow-duplicates が指定されているため、統合を続けます。";
// After the duplicate question with --only-new: why the run goes on unasked, and how.
inline constexpr char16_t kConsoleOnlyNew[] =
    u"--only-new が指定されているため、新しい作業だけを統合します。";
// Before the reason the run log could not be written; the run itself is not affected by it.
inline constexpr char16_t kConsoleLogNotWritten[] = u"実行ログを書き込めませんでした：";

// ---- the connections
// The DTG file vanished between the folder check and its opening: the advice follows.
inline constexpr char16_t kDtgFileNotFound[] =
    u"DTGデータベースファイルが見つかりません。\r\n"
    u"quilm_sqlite_db を含むフォルダを選択してください。";
// A database that did not open or close: the file named, then the error and what to do.
inline constexpr char16_t kDtgNotOpened[] = u"QUILM_DTG.DBを開けませんでした。";
inline constexpr char16_t kKsvNotOpened[] = u"KSV_DTG.DBを開けませんでした。";
inline constexpr char16_t kDtgNotClosed[] = u"QUILM_DTG.DBを閉じられませんでした。";
inline constexpr char16_t kKsvNotClosed[] = u"KSV_DTG.DBを閉じられませんでした。";

// ---- how a run ended
// The first line of every completed run, kept first so the user reads the outcome at once.
inline constexpr char16_t kCompleted[] = u"データの統合が完了しました。";
// The rows written: "作業 24件、位置情報 1,000,000行を書き込みました。" Works are counted in
// 件 and location rows in 行, as the analysis software counts them.
inline constexpr char16_t kWrittenWorks[] = u"作業 ";
inline constexpr char16_t kWrittenWorksUnit[] = u"件、位置情報 ";
inline constexpr char16_t kWrittenRowsEnd[] = u"行を書き込みました。";
// The total over every table, on its own line so that neither line wraps.
inline constexpr char16_t kWrittenTotal[] = u"すべてのテーブルで合計 ";
inline constexpr char16_t kWrittenTotalEnd[] = u"行です。";
// Where the run's record is, so the user can hand it to support.
inline constexpr char16_t kRunLogLabel[] = u"実行記録：";
// Some data was not carried whole: said right after the first line, then one line per table.
inline constexpr char16_t kSomeNotIntegrated[] = u"一部のデータを統合できませんでした。";
// A run stopped by an error: the first line says it stopped, the second that nothing changed.
inline constexpr char16_t kInterrupted[] = u"データの統合が中断されました。";
inline constexpr char16_t kKsvUnchanged[] = u"KSV_DTG.DBは変更されていません。";
// Label of the table that was being integrated, for support.
inline constexpr char16_t kTableBeingIntegrated[] = u"統合中のテーブル：";
// Label of the system's or SQLite's own error text, kept for support.
inline constexpr char16_t kErrorLabel[] = u"エラー：";
// Label of the backup's name or path.
inline constexpr char16_t kBackupLabel[] = u"バックアップ：";

// ---- why something failed, then what to do: two lines, each short enough not to wrap
// A full disk: the cause, then the one thing that mends it.
inline constexpr char16_t kCauseDiskFull[] = u"ディスクの空き容量が足りません。";
inline constexpr char16_t kAdviceDiskFull[] = u"空き容量を増やしてから、もう一度実行してください。";
// Another program holds the KSV database.
inline constexpr char16_t kCauseInUse[] = u"KSV_DTG.DBは他のプログラムが使用中です。";
inline constexpr char16_t kAdviceInUse[] =
    u"そのプログラムを終了してから、もう一度実行してください。";
// The lock was not given within the wait: the other program kept it the whole time.
inline constexpr char16_t kCauseLockTimeout[] =
    u"他のプログラムがKSV_DTG.DBを使い続けているため、\r\n待っても統合を始められませんでした。";
// The user may not write the KSV database: office staff ask an administrator.
inline constexpr char16_t kCauseNoPermission[] = u"KSV_DTG.DBに書き込む権限がありません。";
inline constexpr char16_t kAdviceNoPermission[] = u"管理者に書き込みの権限を依頼してください。";
// The user may not read the DTG database.
inline constexpr char16_t kCauseNoReadPermission[] = u"QUILM_DTG.DBを読む権限がありません。";
inline constexpr char16_t kAdviceNoReadPermission[] = u"管理者に読み取りの権限を依頼してください。";
// A damaged file, or one that is no database.
inline constexpr char16_t kCauseNotADatabase[] =
    u"データベースファイルが壊れているか、データベースではありません。";
inline constexpr char16_t kAdviceNotADatabase[] = u"ファイルを確認してください。";
// A read or write of the disk failed.
inline constexpr char16_t kCauseDiskError[] = u"ディスクの読み書きに失敗しました。";
inline constexpr char16_t kAdviceDiskError[] =
    u"ディスクの状態を確認してから、もう一度実行してください。";
// Memory ran out.
inline constexpr char16_t kCauseNoMemory[] = u"メモリが足りません。";
inline constexpr char16_t kAdviceNoMemory[] =
    u"他のプログラムを終了してから、もう一度実行してください。";
// A DTG table gave fewer rows than it counts: the file itself is damaged, said plainly, with the
// table and its rows ("TBL_LOG_LOCATIONの 400行のうち 35行を読み込めませんでした。") on the next
// line; the advice, last, is to have the file checked or recovered before another run.
inline constexpr char16_t kCauseDtgDamaged[] = u"QUILM_DTG.DBが壊れています。";
inline constexpr char16_t kDamagedRowsOf[] = u"の ";
inline constexpr char16_t kDamagedRowsAmong[] = u"行のうち ";
inline constexpr char16_t kDamagedRowsEnd[] = u"行を読み込めませんでした。";
inline constexpr char16_t kAdviceDtgDamaged[] =
    u"QUILM_DTG.DBを点検または修復してから、もう一度実行してください。";
// A failure without a known mend: the file is looked at before the run is tried again.
inline constexpr char16_t kAdviceCheckFile[] =
    u"ファイルを確認してから、もう一度実行してください。";

// ---- not enough room for the run: checked before the backup, so nothing is copied in vain
// What is wrong, then the two figures a user can compare, then where room can be found.
inline constexpr char16_t kSpaceShort[] =
    u"ディスクの空き容量が足りないため、\r\nデータの統合を始められません。";
inline constexpr char16_t kSpaceNeeded[] = u"必要な空き容量：";
inline constexpr char16_t kSpaceFree[] = u"現在の空き容量：";
// The backups already in the database folder: "バックアップ：12個、合計 8,822 MB".
inline constexpr char16_t kSpaceBackups[] = u"フォルダ内のバックアップ：";
inline constexpr char16_t kSpaceBackupsCount[] = u"個、合計 ";
// Old backups are what usually fills the disk: moving them away is the mend.
inline constexpr char16_t kAdviceMoveBackups[] =
    u"古いバックアップを別の場所に移すと、\r\n空き容量を増やせます。";
// Sizes in megabytes (of 1,000,000 bytes), rounded up, grouped by thousands: "1,596 MB".
inline constexpr char16_t kMegabytes[] = u" MB";

// ---- the backup copy: which step failed, in the user's words
// The user may not read KSV_DTG.DB itself, so it cannot be copied.
inline constexpr char16_t kCauseNoKsvReadPermission[] = u"KSV_DTG.DBを読む権限がありません。";
// Each step of the copy that can fail, said as what did not happen.
inline constexpr char16_t kBackupNotRead[] = u"KSV_DTG.DBを読み込めませんでした。";
inline constexpr char16_t kBackupNotCreated[] =
    u"このフォルダにバックアップを作成できませんでした。";
inline constexpr char16_t kBackupNotWritten[] = u"バックアップのファイルを書き込めませんでした。";
inline constexpr char16_t kBackupNotNamed[] =
    u"バックアップのファイルに名前を付けられませんでした。";
inline constexpr char16_t kBackupOther[] = u"バックアップの作成中にエラーが発生しました。";
// The folder may not be written: the cause, then the two ways an office can mend it.
inline constexpr char16_t kBackupNoPermission[] =
    u"このフォルダにはバックアップを書き込む権限がありません。";
inline constexpr char16_t kAdviceFolderPermission[] =
    u"管理者にフォルダへの書き込み権限を依頼するか、\r\n権限のあるユーザーで実行してください。";
// The folder the backup goes to, named so the administrator knows which one.
inline constexpr char16_t kFolderLabelShort[] = u"フォルダ：";

// ---- going back to a backup
// The window's context menu item; the dots say that a list opens before anything happens.
inline constexpr char16_t kRestoreMenu[] = u"バックアップから戻す…";
// The list's title names what it is for, as the menu item does.
inline constexpr char16_t kRestoreTitle[] = u"バックアップから戻す";
// Above the list: what to pick, and what going back undoes, so nobody is surprised by it.
inline constexpr char16_t kRestoreListIntro[] =
    u"戻す時点のバックアップを選んでください。\r\n"
    u"そのバックアップを作成した統合と、それより後の統合で\r\n"
    u"書き込まれたデータは、KSV_DTG.DBから取り消されます。";
// The list's columns: when the backup was made, its size, and what the run that made it wrote.
inline constexpr char16_t kRestoreColumnTime[] = u"作成日時";
inline constexpr char16_t kRestoreColumnSize[] = u"サイズ";
inline constexpr char16_t kRestoreColumnWritten[] = u"その統合で書き込んだデータ";
// The list's buttons: the one that goes on names the act.
inline constexpr char16_t kRestoreButton[] = u"戻す";
inline constexpr char16_t kCancelButton[] = u"キャンセル";
// A size in the list, as the file manager counts it.
inline constexpr char16_t kUnitKB[] = u" KB";
inline constexpr char16_t kUnitMB[] = u" MB";
inline constexpr char16_t kUnitGB[] = u" GB";
// What the run log says of the run that made a backup, for the list's last column.
inline constexpr char16_t kLoggedNothingWritten[] = u"書き込みなし";
inline constexpr char16_t kLoggedStopped[] = u"（中止）";
inline constexpr char16_t kLoggedInterrupted[] = u"（中断）";
inline constexpr char16_t kLoggedTotal[] = u"、合計 ";
inline constexpr char16_t kLoggedRowsUnit[] = u"行";
// A backup made before a restore holds what KSV_DTG.DB was then: said with what was put back.
inline constexpr char16_t kLoggedBeforeRestore[] = u"戻す前の内容（";
inline constexpr char16_t kLoggedBeforeRestoreEnd[] = u"を戻した時）";
inline constexpr char16_t kLoggedRestoreNotDone[] = u"戻す前の内容（戻していません）";
// A backup the run log does not name (the log was removed, or came from elsewhere).
inline constexpr char16_t kLoggedUnknown[] = u"記録なし";
// The menu found no backup: said with the folder looked in, and how backups come to be.
inline constexpr char16_t kNoBackups[] = u"バックアップがありません。";
inline constexpr char16_t kNoBackupsHint[] = u"バックアップは、統合を実行するたびに作成されます。";
// The question before anything happens: what goes back, what is undone, what stays.
inline constexpr char16_t kRestoreAskFirst[] = u"KSV_DTG.DBを次のバックアップの内容に戻します。";
inline constexpr char16_t kRestoreAskUndone[] =
    u"このバックアップより後に統合したデータは取り消されます。";
inline constexpr char16_t kRestoreAskKept[] =
    u"今のKSV_DTG.DBは、戻す前にバックアップとして残します。";
inline constexpr char16_t kRestoreAsk[] = u"戻しますか？";
// Asked before a restore is stopped, as before a run is.
inline constexpr char16_t kRestoreStopQuestion[] = u"バックアップから戻す処理を中止しますか？";
// The status line's stages of a restore.
inline constexpr char16_t kStageRestoreCheck[] = u"バックアップを確認しています";
inline constexpr char16_t kStageRestoreCopy[] = u"バックアップから戻しています";
inline constexpr char16_t kStageRestoreVerify[] = u"戻した内容を確認しています";
// Done: which backup is now the content, and where the former content went, so it can be undone.
inline constexpr char16_t kRestored[] = u"バックアップから戻しました。";
inline constexpr char16_t kRestoredFrom[] = u"戻したバックアップ：";
inline constexpr char16_t kRestoreUndoBackup[] = u"戻す前のKSV_DTG.DB：";
// Stopped part-way: rolled back, so the second line says nothing changed.
inline constexpr char16_t kRestoreStopped[] =
    u"バックアップから戻す処理を中止しました。\r\nKSV_DTG.DBは変更されていません。";
// The first line of every restore that did not happen; the reason and the advice follow.
inline constexpr char16_t kRestoreFailed[] = u"バックアップから戻せませんでした。";
// The chosen file is missing: the path, then what to do.
inline constexpr char16_t kRestoreSourceMissing[] = u"指定されたバックアップが見つかりません。";
// The chosen file is damaged, or no database at all.
inline constexpr char16_t kRestoreSourceDamaged[] = u"このバックアップは壊れています。";
// The chosen file cannot be read: most often the user may not read it.
inline constexpr char16_t kRestoreSourceUnreadable[] = u"このバックアップを読み込めませんでした。";
// The chosen file is a database, but not one of the ten tables of KSV_DTG.DB.
inline constexpr char16_t kRestoreSourceForeign[] =
    u"このファイルはKSV_DTG.DBのバックアップではありません。";
// The chosen file is KSV_DTG.DB itself.
inline constexpr char16_t kRestoreSourceIsKsv[] = u"KSV_DTG.DBそのものは選べません。";
// The advice after a file that cannot be put back: another backup serves.
inline constexpr char16_t kAdvicePickOtherBackup[] = u"別のバックアップを選んでください。";
// The lock was not given within the wait: as for a run, said of the restore.
inline constexpr char16_t kCauseLockTimeoutRestore[] =
    u"他のプログラムがKSV_DTG.DBを使い続けているため、\r\n待っても戻す処理を始められませんでした。";
// After a check of the result that failed: the former content was put back.
inline constexpr char16_t kRestoreCheckFailed[] =
    u"戻した内容がバックアップと一致しなかったため、元に戻しました。";
// A file that is not a backup of this folder (the console takes any path): its name follows.
inline constexpr char16_t kFileLabel[] = u"ファイル：";
// The console's list of backups: the header line and what it says when there are none.
inline constexpr char16_t kConsoleNoBackups[] = u"バックアップはありません：";

// ---- errors raised inside the run and shown after kErrorLabel
// Shown when SQLite undid the whole transaction after a refused row; the row's error follows.
inline constexpr char kRolledBackBySqlite[] = "The transaction was rolled back by SQLite";
// The database layer's own failures, in English as SQLite's words around them are, so that
// support reads one language in a failure's detail.
// A read stopped: a statement can no longer give rows; the cause follows on the next line.
inline constexpr char kNullStatement[] = "Null statement handle";
// A read found fewer rows than its table's count gave: "TBL_LOG_LOCATION: 35 of 400 rows not
// found", SQLite's check of the table after it; the file is damaged.
inline constexpr char kRowsNotFoundOf[] = " of ";
inline constexpr char kRowsNotFoundEnd[] = " rows not found";
// A column of the table's description is missing from the file's table.
inline constexpr char kInvalidField[] = "Invalid field name requested";
// A statement was asked of a connection that was never opened or was closed.
inline constexpr char kDatabaseNotOpen[] = "Database not open";
// SQLite refused to close a connection (a statement still open).
inline constexpr char kUnableToClose[] = "Unable to close database";
// A failure's text: the code's name, the code and the detail, as "SQLITE_FULL[13]: detail".
inline constexpr char kErrorCodeOpen[] = "[";
inline constexpr char kErrorCodeClose[] = "]: ";
// The name of the database layer's own code, and of a code SQLite does not define.
inline constexpr char kLayerErrorName[] = "DB_LAYER_ERROR";
inline constexpr char kUnknownErrorName[] = "UNKNOWN_ERROR";
// What an exception of no known type reads as.
inline constexpr char kUnknownError[] = "unknown error";

// ---- one line per table that was not carried whole: "NAME：problem、problem（detail）"
// The table's own name, which support and the run log use too.
inline constexpr char16_t kLineNameEnd[] = u"：";
inline constexpr char16_t kProblemSeparator[] = u"、";
inline constexpr char16_t kDetailOpen[] = u"（";
inline constexpr char16_t kDetailClose[] = u"）";
// A KSV table that was read for matching.
inline constexpr char16_t kKsvLinePrefix[] = u"KSV ";
// Each problem is a count and what happened to that many rows or values.
inline constexpr char16_t kWritesFailed[] = u"件を書き込めませんでした";   // after a count
inline constexpr char16_t kNotReconciled[] = u"件を照合できませんでした";  // after a count
inline constexpr char16_t kReadStoppedBefore[] = u"読み込みが";            // then a count
inline constexpr char16_t kReadStoppedAfter[] = u"件目の後で中断されました";
inline constexpr char16_t kValuesCut[] =
    u"個の値が項目の長さで切り詰められました";  // after a count
inline constexpr char16_t kValuesChanged[] =
    u"個の値が読み込みの規則で変更されました";  // after a count

}  // namespace dtg::msg
