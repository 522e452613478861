/*
 * Pins down which parts of a text stripPasswords replaces with "***" and which it must leave byte
 * for byte. A single parameterised test compares the whole output with the expected string, so a
 * row catches both a leaked value and damage to the text around it.
 */
#include "app/utils/password_redaction.h"

#include <gtest/gtest.h>

namespace {

struct RedactionCase {
  std::string label;
  std::string text;
  std::string expected;
};

void PrintTo(const RedactionCase& c, std::ostream* out) { *out << c.label; }

class StripPasswords : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(StripPasswords, RemovesEveryPasswordValueAndKeepsTheRest) {
  EXPECT_EQ(app::stripPasswords(GetParam().text), GetParam().expected);
}

// Where a value ends depends on how its key was written. After a plain "=", "p%26w" is one value
// and goes whole; after "%3D", the value stops at "%26". In JSON an escaped quote does not end the
// value, and an unterminated one runs to the closing brace. In prose the comma after "hunter2"
// goes with it. A prefix joined by "_" or "-" still makes a password key, while "bypass" and
// "passwords" do not. Empty values gain no "***".
INSTANTIATE_TEST_SUITE_P(
    Cases, StripPasswords,
    ::testing::Values(
        RedactionCase{"query pass", "changing: https://h/account/login?id=m1&pass=s3cret&url=x",
                      "changing: https://h/account/login?id=m1&pass=***&url=x"},
        RedactionCase{"mpass first", "https://h/?mpass=abc", "https://h/?mpass=***"},
        RedactionCase{"ppass before fragment", "https://h/p?ppass=abc#top", "https://h/p?ppass=***#top"},
        RedactionCase{"all three", "a?pass=1&mpass=2&ppass=3&id=4", "a?pass=***&mpass=***&ppass=***&id=4"},
        RedactionCase{"any case", "?PASS=Abc&Mpass=x", "?PASS=***&Mpass=***"},
        RedactionCase{"launch string", "orvencast://open?mode=m&id=m1&pass=p%26w&code=5",
                      "orvencast://open?mode=m&id=m1&pass=***&code=5"},
        RedactionCase{"password in prose", "login failed password=hunter2 retry", "login failed password=*** retry"},
        RedactionCase{"spaces around =", "passwd = hunter2, then", "passwd = *** then"},
        RedactionCase{"snake and kebab keys", "user_pass=a&login-password=b", "user_pass=***&login-password=***"},
        RedactionCase{"log line tabs", "\t[LOG]\tpass=abc\tnext\n", "\t[LOG]\tpass=***\tnext\n"},
        RedactionCase{"to the end", "x pass=abc", "x pass=***"},
        RedactionCase{"non-ASCII value", "pass=\xE6\x97\xA5\xE6\x9C\xAC&x=1", "pass=***&x=1"},
        RedactionCase{"percent-encoded address inside a query",
                      "url=https%3A%2F%2Fh%2Fl%3Fid%3Dm%26pass%3Dsecret%26x%3D1",
                      "url=https%3A%2F%2Fh%2Fl%3Fid%3Dm%26pass%3D***%26x%3D1"},
        RedactionCase{"lower-case escapes", "u%3fmpass%3dsecret%26y", "u%3fmpass%3d***%26y"},
        RedactionCase{"JSON", R"({"id":"m1","pass":"se\"cr\\et","x":1})", R"({"id":"m1","pass":"***","x":1})"},
        RedactionCase{"JSON with spaces", R"("password" : "abc", "n": 2)", R"("password" : "***", "n": 2)"},
        RedactionCase{"unterminated JSON value", R"({"ppass":"abc)", R"({"ppass":"***)"},
        RedactionCase{"quoted query", R"(href="/l?pass=abc")", R"(href="/l?pass=***")"},
        RedactionCase{"empty values stay", "pass=&mpass=", "pass=&mpass="},
        RedactionCase{"look-alike keys untouched", "bypass=1&compass=2&passage=3&passwords=4&pass",
                      "bypass=1&compass=2&passage=3&passwords=4&pass"},
        RedactionCase{"key at the very end", "id=1&pass=", "id=1&pass="},
        RedactionCase{"nothing to do", "getPerformerStatusErr=timeout", "getPerformerStatusErr=timeout"},
        RedactionCase{"empty", "", ""}),
    [](const auto& info) {
      // gtest accepts letters, digits and underscores in these names and requires them to be
      // unique, so labels must still differ after the replacement: "any case" becomes "any_case".
      std::string name;
      // std::isalnum is undefined for negative values, which a plain char can hold, hence the
      // cast.
      for (char ch : info.param.label) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
