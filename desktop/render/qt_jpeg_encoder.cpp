/*
 * Checks the picture and the quality, views the pixels as a QImage without copying them, and has
 * Qt write the JPEG into memory.
 */
#include "desktop/render/qt_jpeg_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace desk {

rt::Result<std::string> QtJpegEncoder::encode(const rt::display::Image& picture, int quality) {
  if (picture.isNull()) return rt::makeError("no picture to encode");
  // The view below reads width times height pixels on trust, so a shorter buffer would be read
  // past its end.
  if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return rt::makeError("picture pixels do not match its size");
  if (quality < 0 || quality > 100) return rt::makeError("JPEG quality must be 0 to 100");

  const QImage view(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                    picture.width * 4, QImage::Format_ARGB32_Premultiplied);
  // JPEG has no alpha: the picture is made opaque first.
  const QImage opaque = view.convertToFormat(QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named outright, since a memory buffer has no file suffix to derive it from.
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  if (!writer.write(opaque)) return rt::makeError("JPEG not written: " + writer.errorString().toStdString());
  return bytes.toStdString();
}

}  // namespace desk
