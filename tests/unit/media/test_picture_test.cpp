// The synthetic camera's picture: bars and marker where they belong, and a clock that
// shows minutes, seconds and tenths of the hour.

#include <gtest/gtest.h>

#include "desktop/media/test_picture.h"

namespace {

using rt::display::Image;

// Pixels that differ between two pictures inside a box.
int differing(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

TEST(TestPicture, BarsAndMarkerSitWhereTheyBelong) {
  const Image picture = desk::media::drawTestPicture(640, 480, 0, 0xff123456);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  EXPECT_EQ(picture.pixel(5, 5), 0xff123456u);
  for (int bar = 1; bar < 8; ++bar) EXPECT_EQ(picture.pixel(80 * bar + 40, 60), desk::media::kTestBarColours[bar]);
}

TEST(TestPicture, ClockDigitsChangeWithTheirPlaceAndRepeatEveryHour) {
  const std::int64_t at = ((12 * 60) + 34) * 1000 + 500;  // 12:34.5
  const Image now = desk::media::drawTestPicture(640, 480, at, 0xff123456);
  // The clock strip is the bottom third; its five digits sit side by side, tens of minutes first.
  const int top = 320;
  const auto digitBoxes = [](int digit) {
    const int left[] = {0, 190, 268, 347, 425};  // boxes around each digit and its neighbouring gaps
    const int right[] = {190, 268, 347, 425, 640};
    return std::pair{left[digit], right[digit]};
  };
  const std::int64_t steps[] = {10 * 60'000, 60'000, 10'000, 1'000, 100};
  for (int digit = 0; digit < 5; ++digit) {
    const Image later = desk::media::drawTestPicture(640, 480, at + steps[digit], 0xff123456);
    const auto [x0, x1] = digitBoxes(digit);
    EXPECT_GT(differing(now, later, x0, top, x1, 480), 0) << "digit " << digit;
  }
  EXPECT_EQ(differing(now, desk::media::drawTestPicture(640, 480, at + 3'600'000, 0xff123456), 0, 0, 640, 480), 0);
}

}  // namespace
