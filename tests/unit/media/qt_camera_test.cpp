// A real camera's picture cut to the capture mode: its middle at the mode's shape, scaled.

#include "desktop/media/qt_camera.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A landscape picture: its left third red, its middle third green, its right third blue.
QImage thirds(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, x < width / 3 ? 0xffff0000 : x < 2 * width / 3 ? 0xff00ff00 : 0xff0000ff);
  return picture;
}

TEST(QtCameraPicture, APortraitModeTakesTheMiddleOfALandscapePicture) {
  const auto picture = desk::media::cutToMode(thirds(640, 480), 240, 320);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width, 240);
  ASSERT_EQ(picture->height, 320);
  // 480 high scaled to 320 makes the picture 427 wide; its middle 240 lie within the green
  // third but for about 22 pixels of red and blue at the edges.
  EXPECT_EQ(picture->pixel(120, 160), 0xff00ff00u);
  EXPECT_EQ(picture->pixel(2, 10), 0xffff0000u);
  EXPECT_EQ(picture->pixel(237, 300), 0xff0000ffu);
}

TEST(QtCameraPicture, ALandscapeModeKeepsTheWholeWidth) {
  const auto picture = desk::media::cutToMode(thirds(640, 480), 320, 240);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixel(20, 120), 0xffff0000u);
  EXPECT_EQ(picture->pixel(160, 120), 0xff00ff00u);
  EXPECT_EQ(picture->pixel(300, 120), 0xff0000ffu);
}

TEST(QtCameraPicture, AnEmptyPictureGivesNone) {
  EXPECT_EQ(desk::media::cutToMode(QImage(), 240, 320), nullptr);
}

}  // namespace
