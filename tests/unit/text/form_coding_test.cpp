/*
 * Checks form decoding, encoding and lookup on a list of name and value pairs. The decode table
 * mixes good and bad text: a row with ok set is compared by its fields, any other row by its error
 * offset. The list keeps order and duplicates, which is why the lookup test has to settle which of
 * two equal names wins.
 */
#include "runtime/text/form_coding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using rt::text::FormFields;

struct DecodeCase {
  const char* name;
  std::string text;
  FormFields fields;  // expected when ok
  bool ok;
  std::size_t errorOffset;  // expected when not ok
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class FormDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FormDecode, DecodesPairsInOrderOrRefusesAtTheOffset) {
  const auto& c = GetParam();
  auto decoded = rt::text::decodeForm(c.text);
  // The result must match ok before either branch reads a value or an error. The message makes the
  // same choice, so it asks for an error only when there is one.
  ASSERT_EQ(decoded.ok(), c.ok) << (decoded.ok() ? "decoded" : decoded.error().describe());
  if (c.ok)
    EXPECT_EQ(*decoded, c.fields);
  else
    EXPECT_EQ(decoded.error().offset, c.errorOffset) << decoded.error().describe();
}

// Error offsets are positions in the whole encoded text, not within a pair. A pair with no "=" is
// reported at its start, so "a=1&b" gives 4, while a bad escape is reported at its percent sign,
// so "a=1&b=x%" gives 7. After a trailing "&" an empty pair is still expected to be refused, here
// at 4, the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Table, FormDecode,
    ::testing::Values(
        DecodeCase{"empty", "", {}, true, 0},
        DecodeCase{"launchQuery",
                   "mode=m&id=taro&pass=p%40ss+word&code=123&p=true",
                   {{"mode", "m"}, {"id", "taro"}, {"pass", "p@ss word"}, {"code", "123"}, {"p", "true"}},
                   true, 0},
        DecodeCase{"duplicatesKeptInOrder", "a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, true, 0},
        DecodeCase{"emptyValueAndName", "a=&=x", {{"a", ""}, {"", "x"}}, true, 0},
        DecodeCase{"equalsInsideValue", "url=http://h/?x=1", {{"url", "http://h/?x=1"}}, true, 0},
        DecodeCase{"encodedSeparators", "a%26b=c%3Dd%2Be", {{"a&b", "c=d+e"}}, true, 0},
        DecodeCase{"utf8Value", "category=%E3%81%82:%E3%81%84-3", {{"category", "あ:い-3"}}, true, 0},
        DecodeCase{"pairWithoutEquals", "a=1&b", {}, false, 4},
        DecodeCase{"emptyPairInTheMiddle", "a=1&&b=2", {}, false, 4},
        DecodeCase{"trailingAmpersand", "a=1&", {}, false, 4},
        DecodeCase{"percentAtEndOfValue", "a=1&b=x%", {}, false, 7},
        DecodeCase{"badHexInName", "ok=1&n%zz=2", {}, false, 6},
        DecodeCase{"invalidUtf8InValue", "a=%FF", {}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormEncode, EncodesNamesAndValuesAsUtf8AndRoundTrips) {
  const FormFields fields{{"imageFile", "ab+/c=="}, {"fileName", "up-123.jpg"}, {"名前", "a b&c"}};
  const std::string encoded = rt::text::encodeForm(fields);
  // A literal plus has to become %2B, because the decoder turns a bare plus into a space. The
  // encoder writes a space as %20, and the decoder takes either form.
  EXPECT_EQ(encoded, "imageFile=ab%2B%2Fc%3D%3D&fileName=up-123.jpg&%E5%90%8D%E5%89%8D=a%20b%26c");
  auto decoded = rt::text::decodeForm(encoded);
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  EXPECT_EQ(*decoded, fields);
  EXPECT_EQ(rt::text::encodeForm({}), "");
}

TEST(FormLookup, FindsTheFirstValueOrNothing) {
  const FormFields fields{{"success", "1"}, {"success", "0"}, {"empty", ""}};
  ASSERT_NE(rt::text::findFormValue(fields, "success"), nullptr);
  EXPECT_EQ(*rt::text::findFormValue(fields, "success"), "1");
  // The lookup returns a pointer so that a field with an empty value can be told from a missing
  // one, which gives null.
  ASSERT_NE(rt::text::findFormValue(fields, "empty"), nullptr);
  EXPECT_EQ(*rt::text::findFormValue(fields, "empty"), "");
  EXPECT_EQ(rt::text::findFormValue(fields, "missing"), nullptr);
}

}  // namespace
