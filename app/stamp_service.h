#pragma once
// The stamp service the application object keeps for the whole run: it loads the stamp
// catalogue once, hands the pictures' base address to the chat display when it arrives,
// and sends a picked stamp through the member's stay.
//
// A stamp name reaches the stay or a picture address only when it is letters, digits and
// "_" (ChatLineMarkup::isStampName): the names come from the catalogue, which the service
// writes, and must not change the address they are put into.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/stamp_catalogue.h"

namespace app {

struct StampServiceOutcomes {
  // The catalogue has loaded: its `domain` for the renderers' setStampDomain.
  std::function<void(const std::string& domain)> domainReady;
  // A picked stamp, to be sent as the line "*stamp*" + name.
  std::function<void(std::string_view name)> sendStamp;
};

class StampService {
 public:
  // Requests the catalogue at once (StampCatalogueLoader); no retry.
  StampService(rt::http::Client& http, std::string_view gatewayUrl, StampServiceOutcomes outcomes,
               UnitRandom random = systemUnitRandom());

  const std::optional<StampCatalogue>& catalogue() const { return loader_.catalogue(); }
  // Empty while the catalogue is absent.
  std::string getStampDomain() const { return loader_.getStampDomain(); }

  // The stamp list's tap: sends the stamp; false (and nothing sent) for a refused name.
  bool sendCallbackFunc(std::string_view name);
  // The address of a stamp's picture; absent while the catalogue is absent or for a refused name.
  std::optional<std::string> pictureAddressOf(std::string_view name, const UnitRandom& random) const;

 private:
  StampServiceOutcomes outcomes_;
  StampCatalogueLoader loader_;
};

}  // namespace app
