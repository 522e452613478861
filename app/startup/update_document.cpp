/*
 * Turns the update document's XML into a plain record in one pass; the two selectors then pick a
 * build number or a URL-set number from it by platform name.
 */
#include "app/startup/update_document.h"

#include "runtime/text/xml.h"

namespace app {
namespace {

constexpr std::string_view kAndroid = "Android";

}  // namespace

rt::Result<UpdateDocument> UpdateDocument::parse(std::string_view text) {
  auto xml = rt::text::parseXml(text);
  if (!xml) return xml.error();
  const pugi::xml_node root = xml->root();
  UpdateDocument d;
  d.versionNumber = rt::text::xmlInt(root, "versionNumber");
  d.versionNumberiOS = rt::text::xmlInt(root, "versionNumberiOS");
  d.versionURLSet = rt::text::xmlInt(root, "versionURLSet");
  d.versionURLSetiOS = rt::text::xmlInt(root, "versionURLSetiOS");
  d.urlSet = rt::text::xmlText(root, "urlSet");
  d.performerURLType = rt::text::xmlText(root, "performerURLType");
  return d;
}

std::int64_t UpdateDocument::newestVersion(std::string_view os) const {
  // The comparison is exact and case-sensitive, so "android" or an empty name gets
  // versionNumberiOS.
  return os == kAndroid ? versionNumber : versionNumberiOS;
}

std::int64_t UpdateDocument::urlSetVersion(std::string_view os) const {
  return os == kAndroid ? versionURLSet : versionURLSetiOS;
}

}  // namespace app
