// Reads when the synthetic camera drew the picture a screenshot shows: its white block
// sweeps across the colour bars once every 4000 ms (desktop/media/test_picture.h), so the
// block's place along the bars is the drawing's wall time modulo 4000. For each PNG given it
// prints that time in ms, or "none" when the screenshot shows no test picture, and then the
// ms it took to load the file (the app reads each screenshot back once it is written, which
// the measure takes off the app's grab-to-written time).
//   glass_frame_reader shot.png...
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The test picture's geometry, in its own pixels at 640 x 480 (the quality "high").
constexpr double kWidth = 640, kHeight = 480, kBlock = kWidth / 16;
constexpr double kSweepMs = 4000;

bool near(QRgb c, int r, int g, int b) {
  return std::abs(qRed(c) - r) < 36 && std::abs(qGreen(c) - g) < 36 && std::abs(qBlue(c) - b) < 36;
}

std::optional<double> sweepMs(const QImage& shot) {
  // Along a row of the bars, the yellow (second) and cyan (third) bars give the picture's
  // scale and left edge (the first bar may be covered by the marker or a button); the
  // yellow bar's top gives its top.
  for (int y = 0; y < shot.height(); y += 4) {
    int yellow = -1, cyan = -1;
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      if (yellow < 0 && near(c, 0xc0, 0xc0, 0x00)) yellow = x;
      if (yellow >= 0 && near(c, 0x00, 0xc0, 0xc0)) {
        cyan = x;
        break;
      }
    }
    if (yellow < 0 || cyan <= yellow + 8) continue;
    const double scale = (cyan - yellow) / (kWidth / 8);
    const double left = yellow - (cyan - yellow);
    const int column = yellow + (cyan - yellow) / 2;
    int top = y;
    while (top > 0 && near(shot.pixel(column, top - 1), 0xc0, 0xc0, 0x00)) --top;
    // The block's band is the middle third of the bars (the top two thirds of the picture).
    const int row = static_cast<int>(top + scale * kHeight * 2 / 3 / 2);
    const int right = static_cast<int>(left + scale * kWidth);
    if (row >= shot.height()) return std::nullopt;
    for (int x = std::max(0, static_cast<int>(left)); x < std::min(right, shot.width()); ++x) {
      const QRgb c = shot.pixel(x, row);
      if (qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230) return (x - left) / scale * kSweepMs / (kWidth - kBlock);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  for (int i = 1; i < argc; ++i) {
    QElapsedTimer clock;
    clock.start();
    const QImage shot(QString::fromLocal8Bit(argv[i]));
    const auto loadMs = clock.elapsed();
    const auto ms = shot.isNull() ? std::nullopt : sweepMs(shot);
    if (ms)
      std::printf("%.0f %lld\n", *ms, static_cast<long long>(loadMs));
    else
      std::printf("none %lld\n", static_cast<long long>(loadMs));
  }
  return 0;
}
