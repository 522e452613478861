/*
 * Paints stamps and profile pictures with QPainter and keeps them as PNG bytes in memory.
 * drawPictures() walks the stamp categories and then the performers, draws with stamp() or
 * profile(), and encodes through pngBytes(). Colours follow from category order or performer code,
 * so the same input gives the same colours.
 */
#include "service/picture_maker.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "service/web/catalogue.h"

namespace svc {

namespace {

constexpr int kStampSide = 352;

std::string pngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // The length is passed explicitly because PNG data contains zero bytes.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The largest font size at which `text` fits in `width`.
QFont fittedFont(const QString& text, int width, int maxPixels) {
  QFont font("Noto Sans CJK JP");
  font.setBold(true);
  // Sizes go down in steps of 4. From 150 the last one tried is 14, and text still too wide then
  // keeps that size.
  for (int px = maxPixels; px > 12; px -= 4) {
    font.setPixelSize(px);
    if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
  }
  return font;
}

QImage stamp(const QColor& colour, const QString& face, int number) {
  QImage image(kStampSide, kStampSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; clearing also leaves the corners outside the rounded
  // shape transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(140), 10));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(12, 12, kStampSide - 24, kStampSide - 24), 60, 60);
  p.setPen(Qt::white);
  p.setFont(fittedFont(face, kStampSide - 80, 150));
  p.drawText(QRect(0, 0, kStampSide, kStampSide - 30), Qt::AlignCenter, face);
  QFont small("Noto Sans CJK JP");
  small.setPixelSize(36);
  p.setFont(small);
  p.drawText(QRect(0, kStampSide - 100, kStampSide, 60), Qt::AlignCenter, QString::number(number));
  return image;
}

QImage profile(const Performer& performer) {
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Code 10 gives 470 % 360 = 110, and the gradient then ends at hue 150.
  const int hue = static_cast<int>((performer.code * 47) % 360);
  QLinearGradient gradient(0, 0, 320, 240);
  gradient.setColorAt(0, QColor::fromHsv(hue, 90, 250));
  gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 200));
  p.fillRect(image.rect(), gradient);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(QPointF(160, 120), 90, 90);
  const QString initial = QString::fromStdString(performer.handle).left(1);
  p.setPen(QColor::fromHsv(hue, 200, 140));
  p.setFont(fittedFont(initial, 150, 120));
  p.drawText(image.rect(), Qt::AlignCenter, initial);
  return image;
}

}  // namespace

web::Pictures drawPictures(const std::vector<Performer>& performers) {
  web::Pictures pictures;
  const QColor colours[] = {QColor("#e86a92"), QColor("#f2a541"), QColor("#4fb3a9"), QColor("#7a6ad8")};
  int c = 0;
  for (const auto& category : web::stampCategories()) {
    const QColor colour = colours[c++ % 4];
    for (int n = 1; n <= category.count; ++n) {
      // Faces repeat when there are more stamps than faces: with 4 faces, stamp 5 takes the first
      // again. A category with stamps needs at least one face, or the remainder would divide by
      // zero.
      const auto& face = category.faces[static_cast<std::size_t>(n - 1) % category.faces.size()];
      pictures.stamps["ct" + category.code + "_" + std::to_string(n)] =
          pngBytes(stamp(colour, QString::fromStdString(face), n));
    }
  }
  for (const auto& performer : performers) pictures.profiles[performer.code] = pngBytes(profile(performer));
  return pictures;
}

}  // namespace svc
