/*
 * Checks that decodeForm turns URL-encoded text into UTF-8 fields and refuses the whole form when
 * one field is bad.
 */
#include "service/http/form.h"

#include <gtest/gtest.h>

namespace {

using svc::http::decodeForm;

TEST(Form, DecodesPercentPlusAndUtf8) {
  auto form = decodeForm("id=taro&character=%E3%81%82+%26%3D&empty=&id=second");
  ASSERT_TRUE(form) << form.error().describe();
  EXPECT_EQ(form->value("id"), "taro");  // the first value wins
  EXPECT_EQ(form->value("character"), "あ &=");
  // A field given empty is present, unlike a missing one.
  EXPECT_EQ(form->get("empty"), std::optional<std::string>(""));
  EXPECT_FALSE(form->get("missing"));
  EXPECT_TRUE(decodeForm("text=a%09b%0D%0Ac"));  // tabs and line breaks are text
}

class FormRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(FormRefuses, BrokenEscapesBrokenUtf8AndControlCharacters) {
  EXPECT_FALSE(decodeForm(GetParam())) << GetParam();
}

// Cut or non-hex escapes, then invalid UTF-8: a stray FF, an overlong slash and a surrogate.
// Control characters come last, one in a name.
INSTANTIATE_TEST_SUITE_P(Cases, FormRefuses,
                         ::testing::Values("a=1&b=%4", "a=%zz", "a=1&b=%FF", "a=%C0%AF", "a=%ED%A0%80", "x=%01",
                                           "x=%7F", "%00=1"));

TEST(Form, RefusesTooManyFields) {
  std::string text = "a=1";
  // With the first field this makes kMaxFormFields + 1, one over.
  for (std::size_t i = 0; i < svc::http::kMaxFormFields; ++i) text += "&a=1";
  EXPECT_FALSE(decodeForm(text));
}

}  // namespace
