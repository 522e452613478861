/*
 * Builds GET and POST requests and looks up response headers by name, leaving the sending to
 * implementations of Client.
 */
#include "runtime/net/http/http_client.h"

#include <algorithm>
#include <cctype>

namespace rt::http {

std::string Response::header(const std::string& name) const {
  auto same = [](const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has; the
    // casts keep negative chars out of tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const auto& h : headers)
    if (same(h.name, name)) return h.value;
  return {};
}

Request get(std::string url) {
  Request r;
  r.url = std::move(url);
  return r;
}

Request post(std::string url, std::string contentType, std::string body) {
  Request r;
  r.method = "POST";
  r.url = std::move(url);
  r.contentType = std::move(contentType);
  r.body = std::move(body);
  return r;
}

}  // namespace rt::http
