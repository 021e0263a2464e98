// Every text the program shows a user, in one place: message boxes, the window's fixed texts and
// the parts from which the completion and interruption messages are built.
#pragma once

namespace dtg::msg {

// ---- the window
inline constexpr char16_t kMessageTitle[] = u"quilm アラーム";
inline constexpr char16_t kWindowCaption[] = u"利用者ソフト　データ統合プログラム ver 1.0.1";
inline constexpr char16_t kBanner[] = u"利用者ソフト　データ統合プログラム";
inline constexpr char16_t kFolderLabel[] = u"インストールフォルダ : ";
inline constexpr char16_t kFolderButton[] = u"フォルダ選択";
inline constexpr char16_t kStartButton[] = u"スタート";
// The window could not be made (Windows): shown in the error box as the program ends.
inline constexpr char16_t kWindowNotMade[] = u"ウィンドウを作成できませんでした。";

// ---- refusals before anything is opened
inline constexpr char16_t kGuardRunning[] =
    u"VORANDEプログラムが既に実行されています。\r\nVORANDEプログラムを停止してください。";
inline constexpr char16_t kFolderWrong[] =
    u"指定されたフォルダが間違っています。\r\nインストールされたフォルダを再選択してください。";
inline constexpr char16_t kPickParentFolder[] = u"quilm_sqlite_db を含むフォルダを選択してください。";
inline constexpr char16_t kDtgMissing[] = u"QUILM_DTG.DBは存在しません。";
inline constexpr char16_t kKsvMissing[] = u"KSV_DTG.DBは存在しません。";
inline constexpr char16_t kSameFile[] =
    u"QUILM_DTG.DBとKSV_DTG.DBが同じファイルです。\r\n統合するには別々のファイルが必要です。";
inline constexpr char16_t kBackupFailed[] = u"KSV_DTG.DBのバックアップを作成できませんでした。";
inline constexpr char16_t kKeysExhausted[] =
    u"KSV_DTG.DBのキーが上限（2147483647）を超えるため、データを統合できません。\r\n"
    u"KSV_DTG.DBは変更されていません。";
inline constexpr char16_t kKeyLabel[] = u"キー：";

// ---- works the KSV database already has: "QUILM_DTG.DBの作業 N件のうち M件は、…"
inline constexpr char16_t kDuplicatesBefore[] = u"QUILM_DTG.DBの作業 ";
inline constexpr char16_t kDuplicatesOf[] = u"件のうち ";
inline constexpr char16_t kDuplicatesAfter[] =
    u"件は、すでにKSV_DTG.DBにあります。統合すると重複します。続けますか？";

// ---- stopping a run
inline constexpr char16_t kStopQuestion[] = u"データの統合を中止しますか？";
inline constexpr char16_t kStopped[] =
    u"データの統合を中止しました。\r\nKSV_DTG.DBは変更されていません。";
inline constexpr char16_t kStopButton[] = u"中止";

// ---- the status line: "グループ (1/10)　1,234 / 5,000 行　経過 0:03"
inline constexpr char16_t kStageBackup[] = u"バックアップ作成中";
inline constexpr char16_t kStageTables[10][16] = {
    u"グループ", u"運転者",   u"車両", u"作業",     u"運行ファイル",
    u"エコ位置情報", u"イベント", u"給油", u"ログ補正", u"位置情報",
};
inline constexpr char16_t kStatusSeparator[] = u"　";
inline constexpr char16_t kRowsUnit[] = u" 行";
inline constexpr char16_t kElapsed[] = u"経過 ";
// While a table's keys are sorted nothing is carried: the line says why the count stands still.
inline constexpr char16_t kStageSorting[] = u"並べ替え中";
// Every row carried; the commit writes them for good and may take a moment on a large run.
inline constexpr char16_t kStageCommit[] = u"書き込みを確定しています";
// The share of all rows of the run: "全体 71%".
inline constexpr char16_t kOverall[] = u"全体 ";
// The time left, a guess from the rate so far: "残り 約0:03".
inline constexpr char16_t kTimeLeft[] = u"残り 約";
inline constexpr char16_t kDryRunDone[] = u"確認のみ：データを統合できます。何も変更していません。";
// The sample status line of the window's pictures in the documentation.
inline constexpr char16_t kSampleStatus[] =
    u"位置情報 (10/10)　416,660 / 1,000,000 行　全体 71%　経過 0:05　残り 約0:03";

// ---- waiting for another program
inline constexpr char16_t kWaitingForKsv[] = u"待機中（KSV_DTG.DBを他のプログラムが使用中）";
// The wait's time left counts down, so the user sees that the program has not hung: "残り 45 秒".
inline constexpr char16_t kWaitingLeft[] = u"残り ";
inline constexpr char16_t kSecondsUnit[] = u" 秒";

// ---- the console program's own lines
// After the duplicate question, where nobody answers: what happened, and the option to change it.
inline constexpr char16_t kConsoleDuplicatesRefused[] =
    u"統合しませんでした。重複を承知で統合するには、--allow-duplicates を付けて実行してください。";
// After the duplicate question when the command line allowed it: why the run goes on unasked.
inline constexpr char16_t kConsoleDuplicatesAllowed[] =
    u"--allow-duplicates が指定されているため、統合を続けます。";
// Before the reason the run log could not be written; the run itself is not affected by it.
inline constexpr char16_t kConsoleLogNotWritten[] = u"実行ログを書き込めませんでした：";

// ---- the connections
inline constexpr char16_t kDtgFileNotFound[] = u"DTGデータベースファイルが見つかりません。";

// ---- how a run ended
inline constexpr char16_t kCompleted[] = u"データの統合が完了しました。";
inline constexpr char16_t kSomeNotIntegrated[] = u"一部のデータを統合できませんでした。";
inline constexpr char16_t kInterrupted[] = u"データの統合が中断されました。";
inline constexpr char16_t kKsvUnchanged[] = u"KSV_DTG.DBは変更されていません。";
inline constexpr char16_t kTableBeingIntegrated[] = u"統合中のテーブル：";
inline constexpr char16_t kErrorLabel[] = u"エラー：";
inline constexpr char16_t kBackupLabel[] = u"バックアップ：";

// ---- what to do, one plain line after a failure's error
inline constexpr char16_t kAdviceDiskFull[] =
    u"ディスクの空き容量が足りません。空き容量を増やしてから、もう一度実行してください。";
inline constexpr char16_t kAdviceInUse[] =
    u"KSV_DTG.DBは他のプログラムが使用中です。そのプログラムを終了してから、もう一度実行してください。";
inline constexpr char16_t kAdviceNoPermission[] =
    u"KSV_DTG.DBに書き込む権限がありません。管理者に書き込みの権限を依頼してください。";
inline constexpr char16_t kAdviceNotADatabase[] =
    u"データベースファイルが壊れているか、データベースではありません。ファイルを確認してください。";
inline constexpr char16_t kAdviceDiskError[] =
    u"ディスクの読み書きに失敗しました。ディスクの状態を確認してから、もう一度実行してください。";
inline constexpr char16_t kAdviceNoMemory[] =
    u"メモリが足りません。他のプログラムを終了してから、もう一度実行してください。";
inline constexpr char16_t kAdviceCannotOpen[] = u"KSV_DTG.DBを開けませんでした。";

// ---- one line per table that was not carried whole: "NAME：problem、problem（detail）"
inline constexpr char16_t kLineNameEnd[] = u"：";
inline constexpr char16_t kProblemSeparator[] = u"、";
inline constexpr char16_t kDetailOpen[] = u"（";
inline constexpr char16_t kDetailClose[] = u"）";
inline constexpr char16_t kKsvLinePrefix[] = u"KSV ";
inline constexpr char16_t kWritesFailed[] = u"件を書き込めませんでした";        // after a count
inline constexpr char16_t kNotReconciled[] = u"件を照合できませんでした";      // after a count
inline constexpr char16_t kReadStoppedBefore[] = u"読み込みが";                 // then a count
inline constexpr char16_t kReadStoppedAfter[] = u"件目の後で中断されました";
inline constexpr char16_t kValuesCut[] = u"個の値が項目の長さで切り詰められました";  // after a count
inline constexpr char16_t kValuesChanged[] = u"個の値が読み込みの規則で変更されました";  // after a count

}  // namespace dtg::msg
