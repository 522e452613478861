/*
 * Exercises a byte-capped queue of log lines: append stores a line with its time, and take returns
 * the joined text and empties the buffer. Overflow drops the oldest lines, and the next take
 * reports their number in a leading notice.
 */
#include "app/utils/log_buffer.h"

#include <gtest/gtest.h>

namespace {

// The LF counts towards bytes, so bytes must be at least 1; zero would wrap the unsigned
// subtraction.
std::string line(char fill, std::size_t bytes) { return std::string(bytes - 1, fill) + "\n"; }

TEST(LogBuffer, KeepsLinesInOrderAndEmptiesOnTake) {
  app::LogBuffer buffer(1024);
  EXPECT_TRUE(buffer.empty());
  buffer.append("\t[ERROR]\ta\n", 10);
  buffer.append("\t[ERROR]\tb\n", 20);
  EXPECT_EQ(buffer.oldestAt(), 10);
  // Two lines of 11 bytes, tabs and LF included.
  EXPECT_EQ(buffer.bytes(), 22u);
  EXPECT_EQ(buffer.take(), "\t[ERROR]\ta\n\t[ERROR]\tb\n");
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.take(), "");
}

TEST(LogBuffer, DropsOldestLinesAtTheCapAndCountsThem) {
  const std::size_t cap = 1000;
  app::LogBuffer buffer(cap);
  for (int i = 0; i < 30; ++i) {
    buffer.append(line(static_cast<char>('A' + i % 26), 100), i);
    EXPECT_LE(buffer.bytes(), cap);
  }
  // (1000 - 64) / 100 = 9 lines fit: the last nine, 21 dropped.
  EXPECT_EQ(buffer.droppedLines(), 21u);
  EXPECT_EQ(buffer.oldestAt(), 21);
  const std::string body = buffer.take();
  const std::string notice = "\t[WARN]\tlog lines dropped\t21\n";
  ASSERT_EQ(body.substr(0, notice.size()), notice);
  EXPECT_EQ(body.size(), notice.size() + 900);
  EXPECT_EQ(body[notice.size()], 'A' + 21 % 26) << "the oldest kept line comes right after the notice";
  EXPECT_EQ(buffer.droppedLines(), 0u) << "the count starts again";
}

TEST(LogBuffer, CutsALineLongerThanTheCapAtACharacterBoundary) {
  app::LogBuffer buffer(100);
  // 36 bytes of room (35 and the LF) would end inside the second three-byte character.
  const std::string sun = "\xE6\x97\xA5";
  // 31 + 3 = 34 bytes fit within 35, but a second character would reach 37; the cut falls after
  // the first and the LF is put back.
  buffer.append(std::string(31, 'x') + sun + sun + sun + "\n", 0);
  EXPECT_EQ(buffer.take(), std::string(31, 'x') + sun + "\n");
}

}  // namespace
