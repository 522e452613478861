// The "memberIsPeep" registration: sequence numbers from 1, each member the next, and
// what other clients wrote there read with care.

#include <gtest/gtest.h>

#include "app/room/member_is_peep.h"

namespace {

using rt::amf0::Value;

// slot is what the room already holds for the registration and expected the whole value after the
// call, so a key dropped or added by mistake shows up too.
struct PeepCase {
  const char* name;
  Value slot;
  bool peeping;
  Value expected;
};
void PrintTo(const PeepCase& c, std::ostream* os) { *os << c.name; }
class MemberIsPeep : public ::testing::TestWithParam<PeepCase> {};

TEST_P(MemberIsPeep, TakesTheNextNumber) {
  EXPECT_EQ(app::registerInMemberIsPeep(GetParam().slot, 2001, GetParam().peeping), GetParam().expected);
}

// The counter "no" is raised and copied to "2001_no": in "second" 1 becomes 2, and the entries of
// 2000 stay as they were. Without a numeric "no" the counting starts at 1, so the string "9" gives
// 1 and not 10. A slot that is no object is replaced by a fresh one.
INSTANTIATE_TEST_SUITE_P(
    Slots, MemberIsPeep,
    ::testing::Values(
        PeepCase{"absent", Value(), false, Value::object({{"no", Value(1)}, {"2001_no", Value(1)}, {"2001", Value(false)}})},
        PeepCase{"second", Value::object({{"2000", Value(true)}, {"no", Value(1)}, {"2000_no", Value(1)}}), true,
                 Value::object({{"2000", Value(true)}, {"no", Value(2)}, {"2000_no", Value(1)}, {"2001_no", Value(2)},
                                {"2001", Value(true)}})},
        PeepCase{"withoutNo", Value::object({{"2000", Value(false)}}), false,
                 Value::object({{"2000", Value(false)}, {"no", Value(1)}, {"2001_no", Value(1)}, {"2001", Value(false)}})},
        PeepCase{"noNotANumber", Value::object({{"no", Value("9")}}), false,
                 Value::object({{"no", Value(1)}, {"2001_no", Value(1)}, {"2001", Value(false)}})},
        PeepCase{"notAnObject", Value("x"), false,
                 Value::object({{"no", Value(1)}, {"2001_no", Value(1)}, {"2001", Value(false)}})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
