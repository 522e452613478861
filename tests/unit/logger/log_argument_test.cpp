/*
 * Checks how LogArgument turns the kinds of value a log call may pass into text. Nulls and empty
 * optionals must report absent and read as "(null)"; a table of present values must report the
 * opposite and give an exact string.
 */
#include "app/utils/log_argument.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/resource/authentication_data.h"
#include "app/resource/user.h"

namespace {

using app::LogArgument;

TEST(LogArgument, AbsentValuesReadAsNull) {
  const char* nothing = nullptr;
  // A null const char* variable selects its constructor by type, so it needs its own entry beside
  // the nullptr literal.
  for (const LogArgument& arg : {LogArgument(nullptr), LogArgument(std::nullopt), LogArgument(nothing),
                                 LogArgument(std::optional<int>()), LogArgument(app::AuthPtr())}) {
    EXPECT_TRUE(arg.absent());
    EXPECT_EQ(arg.text(), "(null)");
  }
}

struct TextCase {
  LogArgument arg;
  std::string text;
};

// gtest finds this by argument-dependent lookup and prints the expected text in failure messages
// instead of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.text; }

class LogArgumentText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LogArgumentText, IsTheValuesTextForm) {
  EXPECT_FALSE(GetParam().arg.absent());
  EXPECT_EQ(GetParam().arg.text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LogArgumentText,
    ::testing::Values(TextCase{LogArgument("text"), "text"}, TextCase{LogArgument(std::string("")), ""},
                      TextCase{LogArgument(std::string_view("view")), "view"}, TextCase{LogArgument(21), "21"},
                      TextCase{LogArgument(-3L), "-3"}, TextCase{LogArgument(21.0), "21"},
                      TextCase{LogArgument(1.5), "1.5"}, TextCase{LogArgument(0.1), "0.1"},
                      TextCase{LogArgument(std::numeric_limits<double>::quiet_NaN()), "NaN"},
                      TextCase{LogArgument(-std::numeric_limits<double>::infinity()), "-Infinity"},
                      TextCase{LogArgument(true), "true"}, TextCase{LogArgument('x'), "x"},
                      TextCase{LogArgument(std::optional<int>(7)), "7"},
                      TextCase{LogArgument(app::AuthenticationData(app::User::MEMBER, "m1", "hunter2")),
                               "AuthenticationData(user_type=1, id=\"m1\")"},
                      TextCase{LogArgument(app::AuthenticationData::GUEST()),
                               "AuthenticationData(user_type=2, id=\"\", guest)"}));

}  // namespace
