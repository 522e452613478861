/*
 * Translates connect refusal codes into display texts, with one table per role and a shared linear
 * lookup. The two getters differ in their table and in what they fall back to when the lookup
 * finds nothing.
 */
#include "app/resource/pelm_resources.h"

#include <array>
#include <utility>

namespace app {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

constexpr std::array<Entry, 12> kMaleTexts = {{
    {"ng-login", "ログインできません"},
    {"ng-user", "IDまたはパスワードが間違っています"},
    {"ng-point", "使用出来るポイントがありません"},
    {"ng-offline", "このチャットは現在オフラインです"},
    {"ng-user_already_exists", "既にログインされています"},
    {"ng-shotchat", "２ショットチャット中なのでログインできません"},
    {"ng-maxlogin", "最大ログイン人数を超えたためログインできません"},
    {"ng-maintenance", "現在メンテナンス中のためログインできません"},
    {"ng-maxconnection", "最大接続人数を超えたため表示できません"},
    {"ng-nowchat", "現在チャット中のため表示できません"},
    {"ng", "接続できませんでした"},
    {"ng-distinct", "このアカウントは配信中です。"},
}};

// Keep the count equal to the entries: a larger one adds a pair with an empty key, which an empty
// code would match.
constexpr std::array<Entry, 7> kFemaleTexts = {{
    {"ng-login", "ログインできません"},
    {"ng-user", "IDまたはパスワードが間違っています"},
    {"ng-point", "使用出来るポイントがありません"},
    {"ng-room_already_exists", "既にチャットは作成されています"},
    {"ng-maxlogin", "最大ログイン人数を超えたためログインできません"},
    {"ng-maintenance", "現在メンテナンス中のためログインできません"},
    {"ng", "接続できませんでした"},
}};

constexpr std::string_view kFemaleDefault = "接続エラー";

template <std::size_t N>
const std::string_view* find(const std::array<Entry, N>& table, std::string_view code) {
  // Codes must match in full, so the plain "ng" entry does not catch other codes that begin with
  // "ng".
  for (const auto& [key, text] : table)
    if (key == code) return &text;
  return nullptr;
}

}  // namespace

std::string PelmResources::getMaleErrMsg(std::string_view code) {
  const std::string_view* text = find(kMaleTexts, code);
  return std::string(text ? *text : code);
}

std::string PelmResources::getFemaleErrMsg(std::string_view code) {
  const std::string_view* text = find(kFemaleTexts, code);
  // "ng-offline" is only in the male table, so here it gives the default text.
  return std::string(text ? *text : kFemaleDefault);
}

}  // namespace app
