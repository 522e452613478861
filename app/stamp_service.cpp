/*
 * Links the catalogue loader to the application's callbacks: a finished load is passed on as the
 * pictures' base address, and a stamp name is checked before it goes out to the chat or into an
 * address.
 */
#include "app/stamp_service.h"

#include "app/chat/chat_line_markup.h"
#include "app/utils/external_logger.h"

namespace app {

// The loader sends its request from its own constructor, so outcomes_ is declared, and therefore
// built, before loader_.
StampService::StampService(rt::http::Client& http, std::string_view gatewayUrl, StampServiceOutcomes outcomes,
                           UnitRandom random)
    : outcomes_(std::move(outcomes)), loader_(http, gatewayUrl, std::move(random), [this] {
        if (outcomes_.domainReady) outcomes_.domainReady(loader_.getStampDomain());
      }) {}

bool StampService::sendCallbackFunc(std::string_view name) {
  if (!ChatLineMarkup::isStampName(name)) {
    ExternalLogger::warn("stamp not sent: not a stamp name");
    return false;
  }
  if (outcomes_.sendStamp) outcomes_.sendStamp(name);
  return true;
}

std::optional<std::string> StampService::pictureAddressOf(std::string_view name, const UnitRandom& random) const {
  if (!catalogue() || !ChatLineMarkup::isStampName(name)) return std::nullopt;
  return pictureAddress(catalogue()->domain, name, random);
}

}  // namespace app
