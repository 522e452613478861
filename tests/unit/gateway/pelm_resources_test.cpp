// Connect refusal texts per role, and the logout status codes.

#include "app/resource/pelm_resources.h"

#include <gtest/gtest.h>

namespace {

using app::PelmResources;

// One connect refusal code with the text expected from getMaleErrMsg (member) and from
// getFemaleErrMsg (performer).
struct RefusalCase {
  const char* code;
  const char* member;
  const char* performer;
};

// The quotes keep a bare code such as "ng" recognisable in a failure message.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << '"' << c.code << '"'; }

class RefusalTexts : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTexts, PerRole) {
  EXPECT_EQ(PelmResources::getMaleErrMsg(GetParam().code), GetParam().member);
  EXPECT_EQ(PelmResources::getFemaleErrMsg(GetParam().code), GetParam().performer);
}

// The two lookups treat an unknown code differently: the member side returns the code itself, the
// performer side returns "接続エラー". So "ng-something-new" comes back unchanged for a member, and
// "ng-room_already_exists" does too, since only the performer side has a text for it. "NG-LOGIN"
// falls through on both sides, which shows that the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Gateway, RefusalTexts,
    ::testing::Values(
        RefusalCase{"ng-login", "ログインできません", "ログインできません"},
        RefusalCase{"ng-user", "IDまたはパスワードが間違っています", "IDまたはパスワードが間違っています"},
        RefusalCase{"ng-point", "使用出来るポイントがありません", "使用出来るポイントがありません"},
        RefusalCase{"ng-offline", "このチャットは現在オフラインです", "接続エラー"},
        RefusalCase{"ng-user_already_exists", "既にログインされています", "接続エラー"},
        RefusalCase{"ng-shotchat", "２ショットチャット中なのでログインできません", "接続エラー"},
        RefusalCase{"ng-maxlogin", "最大ログイン人数を超えたためログインできません",
                    "最大ログイン人数を超えたためログインできません"},
        RefusalCase{"ng-maintenance", "現在メンテナンス中のためログインできません",
                    "現在メンテナンス中のためログインできません"},
        RefusalCase{"ng-maxconnection", "最大接続人数を超えたため表示できません", "接続エラー"},
        RefusalCase{"ng-nowchat", "現在チャット中のため表示できません", "接続エラー"},
        RefusalCase{"ng", "接続できませんでした", "接続できませんでした"},
        RefusalCase{"ng-distinct", "このアカウントは配信中です。", "接続エラー"},
        RefusalCase{"ng-room_already_exists", "ng-room_already_exists", "既にチャットは作成されています"},
        RefusalCase{"ng-something-new", "ng-something-new", "接続エラー"},
        RefusalCase{"NG-LOGIN", "NG-LOGIN", "接続エラー"}));

TEST(PelmResources, LogoutStatusCodes) {
  // The expected numbers are written out, so renumbering a constant fails here. The values are not
  // contiguous: 9, 11 and 12 do not appear in the list.
  const std::vector<std::pair<int, int>> codes = {
      {PelmResources::ONLINE, 0},     {PelmResources::NORMAL, 1},     {PelmResources::POINT_OVER, 2},
      {PelmResources::ABORT, 3},      {PelmResources::CHAT_END, 4},   {PelmResources::BAN, 5},
      {PelmResources::SHOT_OUT, 6},   {PelmResources::SHUT_DOWN, 7},  {PelmResources::FCS_DISCONNECT, 8},
      {PelmResources::ADMIN_OUT, 10}, {PelmResources::RESET_STREAM, 13}};
  for (const auto& [constant, wire] : codes) EXPECT_EQ(constant, wire);
  EXPECT_EQ(PelmResources::OWNER_CODE, 16605);
  // Both prefixes end in a dot because the operation name is appended directly, as in
  // "jp.rivu.pelm.gateway.FlashWrapper.getFCS".
  EXPECT_EQ(PelmResources::flashWrapper, "jp.rivu.pelm.gateway.FlashWrapper.");
  EXPECT_EQ(PelmResources::roomWrapper, "jp.rivu.pelm.gateway.RoomWrapper.");
}

}  // namespace
