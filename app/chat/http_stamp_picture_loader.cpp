/*
 * Fetches a stamp picture with a GET request and decodes the body, keeping each open request under
 * its ticket so that it can be cancelled.
 */
#include "app/chat/http_stamp_picture_loader.h"

namespace app {

HttpStampPictureLoader::~HttpStampPictureLoader() {
  for (const auto& [ticket, request] : open_) http_.cancel(request);
}

StampPictureLoader::Ticket HttpStampPictureLoader::load(const std::string& address, Done done) {
  const Ticket ticket = next_++;
  open_[ticket] = http_.send(rt::http::get(address), [this, ticket, done = std::move(done)](auto result) {
    // Taken out before `done` runs, so cancelling this ticket from there finds nothing and does
    // nothing.
    open_.erase(ticket);
    if (!result.ok()) return done(result.error());
    if (!result->isSuccess()) return done(rt::makeError("stamp picture: status " + std::to_string(result->status)));
    done(decoder_.decode(result->body, kMaxSide));
  });
  return ticket;
}

void HttpStampPictureLoader::cancel(Ticket ticket) {
  if (auto it = open_.find(ticket); it != open_.end()) {
    http_.cancel(it->second);
    open_.erase(it);
  }
}

}  // namespace app
