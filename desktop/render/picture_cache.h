#pragma once
// Pictures of the design folder, decoded once.

#include <QImage>
#include <QString>
#include <map>
#include <string>

namespace desk {

class PictureCache {
 public:
  explicit PictureCache(std::string folder) : folder_(std::move(folder)) {}
  // The picture, or a null image when the file cannot be decoded (reported once).
  const QImage& get(const std::string& name);

 private:
  std::string folder_;
  std::map<std::string, QImage> pictures_;
};

}  // namespace desk
