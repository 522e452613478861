#pragma once
// The performer side's fixed texts, colours and numbers: what her screen shows as system
// lines and end texts, the colours her line writer uses, and the broadcast states of her
// status indicator.

#include <string_view>

namespace app::performer {

struct PerformerTexts {
  static constexpr std::string_view SYSTEM_HANDLE = "SYSTEM";
  static constexpr std::string_view SYSTEM_COLOR = "#FFF000";
  // What her own lines carry to others, and how they show on her own screen.
  static constexpr std::string_view OWN_COLOR = "#FF0066";
  static constexpr std::string_view OWN_DISPLAY_COLOR = "#FF4880";
  static constexpr std::string_view DARK_DISPLAY_COLOR = "#666666";
  static constexpr std::string_view HISTORY_COLOR = "#B0C4DE";
  static constexpr std::string_view HIDDEN_SYSTEM_COLOR = "#000001";

  static constexpr std::string_view MSG_READY = "準備でき次第お仕事開始を押して下さい";
  static constexpr std::string_view MSG_USE_MIC = "基本、マイクを使ってお話して下さい。";
  static constexpr std::string_view MSG_WORK_START = "お仕事開始。頑張って下さいね♪";
  static constexpr std::string_view MSG_PEEP_REWARD = "現在のぞき報酬が発生中です。";
  static constexpr std::string_view MSG_TO_2SHOT = "2SHOTへ移行";
  static constexpr std::string_view MSG_TO_PARTY = "パーティへ移行";
  static constexpr std::string_view MSG_TOO_LONG = "50文字までコメントが可能です。";
  static constexpr std::string_view MSG_ILLEGAL = "禁止ワードが含まれています。";
  static constexpr std::string_view MSG_INVITATION_CANCELLED = "お誘いはキャンセルされました";

  static constexpr std::string_view END_DISCONNECTED = "サーバーから切断されました。";
  static constexpr std::string_view END_ADMIN_OUT = "違反行為が確認できたため強制的に生放送を終了しました。";
  static constexpr std::string_view END_ADMIN_OUT_DEFAULT = "出演内容に規約に反する内容が確認できた為<br>強制的にチャットを終了致しました。";
  static constexpr std::string_view END_LOGGED_OUT = "ログアウトしました。";

  static constexpr std::size_t MAX_TEXT = 50;
  static constexpr std::size_t HISTORY_MAX = 50;
  static constexpr int TEXT_SIZE = 16;
};

// The status indicator's states (status_mc frames).
enum class BroadcastStatus { Rest = 1, TwoShot = 2, OnAir = 3, OnAirWaiting = 4, Chatting = 8 };

}  // namespace app::performer
