#pragma once
// The member's on-screen texts of a stay: alerts of the room entry, the end page's texts
// (HTML: "<br>" breaks lines), the system lines and the fixed phrases. The message table
// that translates server messages is empty in this build: every message shows as received.

#include <array>
#include <string>
#include <string_view>

namespace app {

struct PelmMessageItem {
  std::string id;
  std::string ja;
  std::string en;
};

struct MessageResources {
  static constexpr std::string_view ALERT_TITLE = "お知らせ";
  static constexpr std::string_view MSG_CANT_PEEPING_LOGIN = "待機中の女性にはのぞきログインできません。";
  static constexpr std::string_view MSG_ALREADY_OFFLINE = "女性はオフラインです。";
  static constexpr std::string_view MSG_ALREADY_2SHOT = "女性は2SHOTモード中です。";
  // Alert: the gateway could not answer the room entry's questions (the start screen's
  // retry page says the same).
  static constexpr std::string_view MSG_COMMUNICATION_FAILED = "通信に失敗しました";

  static constexpr std::string_view MSG_LOGOUT_NO_POINT =
      "ポイント切れによりログアウトしました。<br><br>ご利用ありがとうございました。";
  static constexpr std::string_view MSG_LOGOUT_BANNED = "女性がバン機能を使用したため、ログアウトしました。";
  static constexpr std::string_view MSG_LOGOUT_2SHOT = "女性が2SHOTモードに移ったため<br>自動ログアウトになりました。";
  static constexpr std::string_view MSG_LOGOUT = "ログアウトしました。";

  static constexpr std::string_view MSG_SOMEONE_LOGIN = " さんが入室されました";
  static constexpr std::string_view MSG_SOMEONE_LOGOUT = " さんが退室されました";
  static constexpr std::string_view MSG_TEXT_TOO_LONG = "50文字までコメントが可能です。";
  static constexpr std::string_view MSG_TEXT_ILLEGAL = "禁止ワードが含まれています。";
  static constexpr std::string_view MSG_BLOCKED = "ログアウトしました。";
  static constexpr std::string_view MSG_2SHOT_ESTABLISHED =
      "2SHOTモードへ移行しました。カメラ/マイクをお使いになる場合はメニューよりONにして下さい。";
  static constexpr std::string_view MSG_2SHOT_DESTROYED = "パーティへ移行しました。";
  static constexpr std::string_view MSG_PEEP_TO_CHAT = "パーティへ移行しました。";
  static constexpr std::string_view MSG_2SHOT_QUIT_REFUSED = "2SHOT解除のリクエストはお断りされました。";
  static constexpr std::string_view MSG_POINT_CHARGED = "ポイント購入しました。";
  static constexpr std::string_view MSG_2SHOT_NOT_MAIN_MEMBER =
      "先にログインされている会員様がいらっしゃるので2SHOTの申し込みはできません。";
  static constexpr std::string_view MSG_GOT_DIAMOND = "Quonダイヤモンドを獲得しました!!";
  // The id of the server message that refuses a two-shot request.
  static constexpr std::string_view MSG_2SHOT_REFUSED = "MSG_2SHOT_REFUSED";

  // "残り " + minutes + " 分無料"
  static std::string freeMinutesLine(long long minutes) { return "残り " + std::to_string(minutes) + " 分無料"; }
  // "残り" + threshold + "ptsを切りました。": the balance fell below a suggestion threshold.
  static std::string limitPointLine(long long threshold) { return "残り" + std::to_string(threshold) + "ptsを切りました。"; }

  static constexpr std::array<std::string_view, 20> TEMPLATE_MESSAGES = {
      "こんにちは(*ゝω･*)ﾉ",        "こんばんはヽ(○・▽・○)ﾉ゛",   "おはよう( ･ω･)ﾉ",
      "よろしくね(*´∀｀)ﾉｼ",        "はじめまして(◎´▽｀)ﾉｼ",      "可愛いね(*ﾟ∀ﾟ)っ［.+:｡★",
      "キレイだね(w´ω｀w)ﾎﾟｫｫ",     "どうも( 艸｀*)",              "お疲れ～(*´∀`)",
      "またねヾ(´∀｀○ﾉ",            "バイバイヾ(；ω；)Bye",        "ありがとう(人´З`)chu☆",
      "2SHOT行こう(*’ε`*)ﾁｭｯﾁｭ",    "(〃▽〃)ﾎﾟｯ",                  "おやすみ～(つ∀-)",
      "顔が見たい(*´ω｀)o",          "好きだよ( ﾉ∀｀)ﾎﾟｯ.+ﾟ*｡:ﾟ",  "よろしくね！v(￣∇￣)v",
      "声が聞きたい八(＾□＾*)",      "(｡-_-｡)ﾉ☆∟□∨Ε"};

  // The item of the table whose `ja` text is in `text`; the table is empty in this build,
  // so every message is its own item {text, text, text}.
  static PelmMessageItem getPelmMessageItem(std::string_view text) {
    const std::string t(text);
    return {t, t, t};
  }
};

}  // namespace app
