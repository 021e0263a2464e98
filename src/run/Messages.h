// The run's own message texts.
#pragma once

namespace dtg::msg {

inline constexpr char16_t kGuardRunning[] =
    u"VORANDEプログラムが既に実行されています。\r\nVORANDEプログラムを停止してください。";
inline constexpr char16_t kFolderWrong[] =
    u"指定されたフォルダが間違っています。\r\nインストールされたフォルダを再選択してください。";
inline constexpr char16_t kDtgMissing[] = u"QUILM_DTG.DBは存在しません。";
inline constexpr char16_t kKsvMissing[] = u"KSV_DTG.DBは存在しません。";
inline constexpr char16_t kKsvConnectFailed[] = u"KSV DB接続が失敗します";
inline constexpr char16_t kCompleted[] = u"データの統合が完了しました。";
inline constexpr char16_t kSomeNotIntegrated[] = u"一部のデータを統合できませんでした。";
inline constexpr char16_t kInterrupted[] = u"データの統合が中断されました。";
inline constexpr char16_t kBackupFailed[] = u"KSV_DTG.DBのバックアップを作成できませんでした。";
inline constexpr char16_t kNotConnected[] = u"データベースを接続されていません";
inline constexpr char16_t kNotConnectedLocation[] = u"is not connected database";

}  // namespace dtg::msg
