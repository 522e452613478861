/*
 * Checks that PasswordHasher writes salted Argon2id text which verifies only its own password, and
 * that text of another form never passes.
 */
#include "service/state/password_hasher.h"

#include <gtest/gtest.h>

namespace {

using svc::PasswordHasher;

TEST(PasswordHasher, SaltedHashVerifiesOnlyTheRightPassword) {
  // Minimum cost keeps the repeated hashing quick.
  const PasswordHasher hasher(PasswordHasher::Cost::Minimum);
  auto a = hasher.hash("taro-demo-2001");
  auto b = hasher.hash("taro-demo-2001");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);  // a fresh salt each time
  EXPECT_EQ(a->find("taro-demo-2001"), std::string::npos);
  EXPECT_EQ(a->rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(hasher.verify(*a, "taro-demo-2001"));
  EXPECT_TRUE(hasher.verify(*b, "taro-demo-2001"));
  EXPECT_FALSE(hasher.verify(*a, "taro-demo-2002"));
  EXPECT_FALSE(hasher.verify(*a, ""));
}

TEST(PasswordHasher, TextThatIsNoHashNeverVerifies) {
  const PasswordHasher hasher(PasswordHasher::Cost::Minimum);
  EXPECT_FALSE(hasher.verify("", ""));
  // Stored text equal to the password must fail too: there is no fallback to comparing plain text.
  EXPECT_FALSE(hasher.verify("taro-demo-2001", "taro-demo-2001"));
  EXPECT_FALSE(hasher.verify(std::string(500, '$'), "x"));
}

}  // namespace
