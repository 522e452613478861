/*
 * Checks the plain login records: what makes a record the guest, which role a login carries into a
 * chat request, and how both records print. Guest status is a matter of identity with one shared
 * instance, while equality goes by the fields, so the tests compare pointers and values
 * separately. The text forms are compared whole and also searched for the password, since such
 * text can end up in logs and test output. The last test pins the store names that are built from
 * an owner code.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/resource/authentication_data.h"
#include "app/resource/chat_login_data.h"
#include "app/resource/store_names.h"
#include "app/resource/user.h"

namespace {

using app::AuthenticationData;
using app::ChatLoginData;
using app::User;

TEST(AuthenticationData, GuestIsOneSharedInstance) {
  const auto& guest = AuthenticationData::GUEST();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest.get(), AuthenticationData::GUEST().get());
  EXPECT_TRUE(guest->isGuest());
  EXPECT_EQ(guest->userType(), User::PEEPER);
  EXPECT_EQ(guest->id(), "");
  EXPECT_EQ(guest->pass(), "");
}

TEST(AuthenticationData, HandBuiltPeeperWithEmptyFieldsIsNotTheGuest) {
  // The same role and empty strings as the guest, yet a different object. A copy made from the
  // guest itself, further down, loses the guest status as well, so the shared pointer has to be
  // passed on rather than the record rebuilt.
  const AuthenticationData lookalike(User::PEEPER, "", "");
  EXPECT_FALSE(lookalike.isGuest());
  EXPECT_EQ(lookalike, *AuthenticationData::GUEST()) << "fields compare equal; only identity differs";
  const auto copy = std::make_shared<const AuthenticationData>(*AuthenticationData::GUEST());
  EXPECT_FALSE(copy->isGuest());
}

struct TextFormCase {
  int userType;
  std::string id;
  std::string pass;
  std::string expected;
};

// GoogleTest uses this to describe a parameter; it prints the expected text, which holds no
// password.
void PrintTo(const TextFormCase& c, std::ostream* out) { *out << c.expected; }

class AuthenticationTextForm : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(AuthenticationTextForm, ShowsRoleAndIdButNeverThePassword) {
  const auto& c = GetParam();
  const AuthenticationData record(c.userType, c.id, c.pass);
  EXPECT_EQ(record.toString(), c.expected);
  std::ostringstream printed;
  printed << record;
  EXPECT_EQ(printed.str(), c.expected);
  // Covers the way GoogleTest prints a record in a failure message. The search needs a non-empty
  // password in each case, because find returns 0 for an empty string.
  EXPECT_EQ(::testing::PrintToString(record).find(c.pass), std::string::npos);
}

// The peeper case has an empty id but no ", guest" suffix: that mark belongs to the shared
// instance alone.
INSTANTIATE_TEST_SUITE_P(
    Records, AuthenticationTextForm,
    ::testing::Values(TextFormCase{User::MEMBER, "m123", "s3cr3t!", "AuthenticationData(user_type=1, id=\"m123\")"},
                      TextFormCase{User::PERFORMER, "p9", "hunter2", "AuthenticationData(user_type=0, id=\"p9\")"},
                      TextFormCase{User::PEEPER, "", "xyzzy", "AuthenticationData(user_type=2, id=\"\")"}));

TEST(AuthenticationData, GuestTextFormSaysGuest) {
  EXPECT_EQ(AuthenticationData::GUEST()->toString(), "AuthenticationData(user_type=2, id=\"\", guest)");
}

struct RoleCase {
  int userType;
  bool member;
  bool performer;
};

void PrintTo(const RoleCase& c, std::ostream* out) { *out << "user_type " << c.userType; }

class ChatLoginRole : public ::testing::TestWithParam<RoleCase> {};

// Member and performer are not opposites: a peeper answers false to both, so neither may be
// derived by negating the other.
TEST_P(ChatLoginRole, FollowsTheRoleOfItsLogin) {
  const ChatLoginData request(std::make_shared<const AuthenticationData>(GetParam().userType, "id", "pw"), 5, false,
                              std::nullopt);
  EXPECT_EQ(request.isMember(), GetParam().member);
  EXPECT_EQ(request.isPerformer(), GetParam().performer);
}

INSTANTIATE_TEST_SUITE_P(Roles, ChatLoginRole,
                         ::testing::Values(RoleCase{User::MEMBER, true, false}, RoleCase{User::PERFORMER, false, true},
                                           RoleCase{User::PEEPER, false, false}));

TEST(ChatLoginData, KeepsItsFieldsAndANullLoginIsTheGuest) {
  const auto login = std::make_shared<const AuthenticationData>(User::MEMBER, "m1", "pw");
  const ChatLoginData request(login, 4242, true, "https://127.0.0.1:8443/top.html");
  EXPECT_EQ(request.authData(), login);
  EXPECT_EQ(request.performerCode(), 4242);
  EXPECT_TRUE(request.peepLogin());
  EXPECT_EQ(request.url(), "https://127.0.0.1:8443/top.html");
  // A null login is replaced on construction, so authData() can be dereferenced without a check.
  const ChatLoginData nobody(nullptr, 1, false, std::nullopt);
  EXPECT_TRUE(nobody.authData()->isGuest());
  EXPECT_FALSE(nobody.isMember());
}

TEST(ChatLoginData, TextFormShowsNoPasswordNorTheAddressQuery) {
  const auto login = std::make_shared<const AuthenticationData>(User::MEMBER, "m1", "hunter2");
  const ChatLoginData request(login, 77, false, "https://h/p?id=m1&pass=hunter2");
  EXPECT_EQ(request.toString(),
            "ChatLoginData(auth_data=AuthenticationData(user_type=1, id=\"m1\"), performer_code=77, "
            "peep_login=false, url=https://h/p?...)");
  EXPECT_EQ(::testing::PrintToString(request).find("hunter2"), std::string::npos);
  const ChatLoginData noUrl(login, 77, true, std::nullopt);
  EXPECT_EQ(noUrl.toString(),
            "ChatLoginData(auth_data=AuthenticationData(user_type=1, id=\"m1\"), performer_code=77, "
            "peep_login=true, url=null)");
}

TEST(StoreNames, OwnerCodeStoresAreNamedByPrefixAndCode) {
  EXPECT_EQ(app::StoreNames::member(16605), "pelm.member.16605");
  EXPECT_EQ(app::StoreNames::urlCache(16605), "app_zoravel.performerURL.16605");
}

}  // namespace
