/*
 * Checks that the decoder turns PNG and JPEG bytes into premultiplied pixels and refuses other
 * input with a telling error. Pictures are painted in memory and encoded by Qt, so no sample files
 * are needed and the expected pixels are known exactly. For the size limit, a small PNG has its
 * header rewritten and its checksum recomputed, which makes it claim dimensions that its pixel
 * data doesn't have. Refusals are told apart by a part of the error text, so rewording an error in
 * the decoder means changing the table here too.
 */
#include "desktop/render/qt_image_decoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <array>
#include <cstdlib>

#include "tests/support/offscreen_gui_app.h"

namespace {

// Saves through a QBuffer that writes into bytes, and returns the finished file as a string. The
// copy goes by length, so zero bytes inside the file survive.
std::string encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes.toStdString();
}

// The CRC-32 that PNG uses, worked out bit by bit from the lowest bit up, without a table.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites four existing bytes, highest first, with shifts of 24, 16, 8 and 0. For example,
// 60000 is 0xEA60 and becomes 00 00 EA 60. The string must already reach at + 4 bytes.
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A real small PNG whose header (with a valid checksum) announces another size.
std::string pngAnnouncing(std::uint32_t width, std::uint32_t height) {
  QImage small(4, 4, QImage::Format_RGB32);
  small.fill(Qt::red);
  std::string png = encoded(small, "PNG");
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
  putBigEndian(png, 16, width);
  putBigEndian(png, 20, height);
  // The checksum covers the chunk type and its 13 data bytes, which is 17 bytes from offset 12 to
  // 28, and is stored right after them at 29. It has to be computed after both sizes are written,
  // or it would belong to the old header.
  putBigEndian(png, 29, crc32(std::string_view(png).substr(12, 17)));
  return png;
}

struct ImageDecoderTest : ::testing::Test {
  // The binary's other suites may have made the application object already.
  static void SetUpTestSuite() { test_support::offscreenGuiApp(); }
  desk::QtImageDecoder decoder;
};

TEST_F(ImageDecoderTest, DecodesAPngToItsPremultipliedPixels) {
  QImage source(3, 2, QImage::Format_ARGB32);
  const std::array<QRgb, 6> colours = {qRgba(255, 0, 0, 255),   qRgba(0, 255, 0, 255),   qRgba(0, 0, 255, 255),
                                       qRgba(200, 100, 50, 128), qRgba(255, 255, 255, 0), qRgba(10, 20, 30, 255)};
  for (int i = 0; i < 6; ++i) source.setPixel(i % 3, i / 3, colours[static_cast<std::size_t>(i)]);

  auto image = decoder.decode(encoded(source, "PNG"));
  ASSERT_TRUE(image) << image.error().describe();
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 2);
  ASSERT_EQ(image->pixels.size(), 6u);
  // A half-transparent pixel shows the premultiplying: (200, 100, 50) at alpha 128 becomes about
  // (100, 50, 25). White at alpha 0 becomes all zeros.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(image->pixel(i % 3, i / 3), qPremultiply(colours[static_cast<std::size_t>(i)])) << "pixel " << i;
}

TEST_F(ImageDecoderTest, DecodesAJpegOpaqueAndCloseToItsColour) {
  QImage source(32, 16, QImage::Format_RGB32);
  source.fill(QColor(40, 120, 200));
  auto image = decoder.decode(encoded(source, "JPEG"));
  ASSERT_TRUE(image) << image.error().describe();
  ASSERT_EQ(image->width, 32);
  ASSERT_EQ(image->height, 16);
  const std::uint32_t p = image->pixel(20, 9);
  EXPECT_EQ(p >> 24, 0xFFu);
  // JPEG is lossy, so each channel may be off by up to 6. Alpha has to be exact, as the format
  // carries none.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 40, 6);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 120, 6);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 200, 6);
}

TEST_F(ImageDecoderTest, RefusesWhatIsNoJpegOrPngAndPicturesOverTheSize) {
  QImage square(20, 10, QImage::Format_RGB32);
  square.fill(Qt::blue);
  const std::string png = encoded(square, "PNG");
  struct Case {
    const char* what;
    std::string bytes;
    int maxSide;
    const char* reason;  // part of the error
  };
  const std::vector<Case> cases = {
      {"nothing", "", 8192, "no picture"},
      {"text", "hello, this is not a picture at all", 8192, "not a JPEG or PNG"},
      {"a BMP", encoded(square, "BMP"), 8192, "not a JPEG or PNG"},
      {"a PNG cut inside its pixel data", png.substr(0, png.find("IDAT") + 8), 8192, "not decoded"},
      {"a PNG over the size", png, 16, "over 16 pixels"},
      {"a PNG header announcing 60000 x 60000", pngAnnouncing(60000, 60000), 8192, "60000x60000 is over 8192"},
      {"a limit of zero", png, 0, "must be positive"},
  };
  for (const auto& c : cases) {
    auto image = decoder.decode(c.bytes, c.maxSide);
    // Stops the test when a picture was returned, because error() is read on the next line.
    ASSERT_FALSE(image) << c.what;
    EXPECT_NE(image.error().describe().find(c.reason), std::string::npos) << c.what << ": " << image.error().describe();
  }
  // The picture is 20 x 10, so its longer side meets the limit exactly, while the limit of 16 in
  // the table refuses the same bytes.
  EXPECT_TRUE(decoder.decode(png, 20)) << "a side equal to the limit is allowed";
}

}  // namespace
