#include "service/http/form.h"

#include <gtest/gtest.h>

namespace {

using svc::http::decodeForm;

TEST(Form, DecodesPercentPlusAndUtf8) {
  auto form = decodeForm("id=taro&character=%E3%81%82+%26%3D&empty=&flag&id=second");
  ASSERT_TRUE(form) << form.error().describe();
  EXPECT_EQ(form->value("id"), "taro");  // the first value wins
  EXPECT_EQ(form->value("character"), "あ &=");
  EXPECT_EQ(form->get("empty"), std::optional<std::string>(""));
  EXPECT_EQ(form->get("flag"), std::optional<std::string>(""));
  EXPECT_FALSE(form->get("missing"));
}

struct BadForm {
  const char* text;
  std::size_t offset;
};

class FormRefuses : public ::testing::TestWithParam<BadForm> {};

TEST_P(FormRefuses, NamingTheOffset) {
  auto form = decodeForm(GetParam().text);
  ASSERT_FALSE(form);
  EXPECT_EQ(form.error().offset, GetParam().offset) << form.error().describe();
}

INSTANTIATE_TEST_SUITE_P(Cases, FormRefuses,
                         ::testing::Values(BadForm{"a=1&b=%4", 6}, BadForm{"a=%zz", 2}, BadForm{"a=1&b=%FF", 4},
                                           BadForm{"a=%C0%AF", 0}, BadForm{"a=%ED%A0%80", 0}, BadForm{"x=%01", 0}));

TEST(Form, RefusesTooManyFields) {
  std::string text;
  for (std::size_t i = 0; i <= svc::http::kMaxFormFields; ++i) text += "a=1&";
  EXPECT_FALSE(decodeForm(text));
}

TEST(Form, EncodeRoundTrips) {
  const std::string original = "https://127.0.0.1:8443/pelm/stamp/ 01:きもち-9,&=+%";
  const std::string encoded = svc::http::percentEncode(original);
  EXPECT_EQ(encoded.find_first_of(" :/&=+,"), std::string::npos);
  auto back = svc::http::percentDecode(encoded, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, original);
}

}  // namespace
