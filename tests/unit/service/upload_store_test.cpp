/*
 * Checks the upload store from both ends: the static helpers that judge a snapshot name and decode
 * base64 text, and the save calls that write into a temporary folder. A table of names drives the
 * first part. The save test then compares the returned names with the files found on disk.
 */
#include "service/upload_store.h"

#include <gtest/gtest.h>

#include "runtime/text/base64.h"

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

using svc::UploadStore;

std::string base64(std::string_view bytes) { return rt::text::base64Encode(bytes); }

// JPEG start and end markers around plain text. decodeJpeg has to accept it, so it must not
// require a picture that really decodes.
const std::string kJpeg = std::string("\xff\xd8\xff\xe0", 4) + "picture" + std::string("\xff\xd9", 2);

struct NameCase {
  const char* name;
  std::optional<std::int64_t> code;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SnapshotName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SnapshotName, OnlyUpCodeJpgNamesAPerformer) {
  EXPECT_EQ(UploadStore::performerCodeOfSnapshotName(GetParam().name), GetParam().code);
}

// The match covers the whole name, so a path before or after it is refused. The number may have
// nine digits but not ten, and no leading zero: 101 passes, 0101 does not.
INSTANTIATE_TEST_SUITE_P(Cases, SnapshotName,
                         ::testing::Values(NameCase{"up-101.jpg", 101}, NameCase{"up-123456789.jpg", 123456789},
                                           NameCase{"up-../../etc/passwd.jpg", std::nullopt},
                                           NameCase{"../up-101.jpg", std::nullopt}, NameCase{"up-101.jpg/..", std::nullopt},
                                           NameCase{"up-0101.jpg", std::nullopt}, NameCase{"up-101.png", std::nullopt},
                                           NameCase{"up-.jpg", std::nullopt}, NameCase{"up-1234567890.jpg", std::nullopt},
                                           NameCase{"up-1%2F2.jpg", std::nullopt}));

TEST(UploadStore, DecodesOnlyBase64Jpegs) {
  auto ok = UploadStore::decodeJpeg(base64(kJpeg));
  ASSERT_TRUE(ok) << ok.error().describe();
  EXPECT_EQ(*ok, kJpeg);
  std::string broken = base64(kJpeg);
  // The 13 bytes encode to 20 characters, so position 8 lies between two groups of four.
  broken.insert(8, "\r\n");  // line breaks are allowed
  EXPECT_TRUE(UploadStore::decodeJpeg(broken));
  EXPECT_FALSE(UploadStore::decodeJpeg(base64("GIF89a not a jpeg")));
  EXPECT_FALSE(UploadStore::decodeJpeg("not*base64"));
  EXPECT_FALSE(UploadStore::decodeJpeg(""));
  // Well-formed base64 for 3 MiB of zero bytes, so the alphabet is not what gets it refused.
  EXPECT_FALSE(UploadStore::decodeJpeg(std::string(4 * 1024 * 1024, 'A')));
}

TEST(UploadStore, FilesAreNamedByTheServerInsideTheirFolder) {
  testing_support::TempFolder dir;
  UploadStore store(dir.path().string());
  auto idle = store.saveIdleSnapshot(101, kJpeg);
  ASSERT_TRUE(idle) << idle.error().describe();
  EXPECT_EQ(*idle, "performer-101.jpg");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "idle/performer-101.jpg"));
  EXPECT_EQ(store.idleSnapshot(101), kJpeg);
  EXPECT_FALSE(store.idleSnapshot(102));

  // Same member, same number and same bytes twice: the names must still differ, or the second
  // photo would replace the first.
  auto a = store.saveMemberPhoto(2001, kJpeg, 77);
  auto b = store.saveMemberPhoto(2001, kJpeg, 77);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(a->rfind("member-2001-77-", 0), 0u);
  EXPECT_EQ(a->find('/'), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "photos" / *a));
}

}  // namespace
