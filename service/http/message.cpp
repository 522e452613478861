/*
 * Reads headers from a parsed request, builds the common kinds of response and turns a response
 * into HTTP/1.1 wire text. The factories set only what differs from Response's defaults, so
 * delivery stays Answer. serialize does not look at delivery, so its caller has to deal with Hold
 * and Close itself.
 */
#include "service/http/message.h"

#include <algorithm>
#include <cctype>

namespace svc::http {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because std::equal reads as many characters of b as a has.
  // The casts are needed since tolower is undefined for negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string Request::header(std::string_view name) const {
  for (const auto& h : headers)
    if (sameName(h.name, name)) return h.value;
  return {};
}

bool Request::wantsClose() const {
  const std::string connection = header("Connection");
  if (sameName(connection, "close")) return true;
  // HTTP/1.0 closes unless the client asks for keep-alive, while HTTP/1.1 stays open unless it
  // asks for close, which is handled above.
  return minorVersion == 0 && !sameName(connection, "keep-alive");
}

Response Response::text(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Response Response::html(std::string body) {
  Response r;
  r.contentType = "text/html; charset=utf-8";
  r.body = std::move(body);
  return r;
}

Response Response::bytes(std::string contentType, std::string body) {
  Response r;
  r.contentType = std::move(contentType);
  r.body = std::move(body);
  return r;
}

Response Response::redirect(std::string location) {
  Response r;
  // 303 makes the client fetch the location with GET, even after a POST.
  r.status = 303;
  r.headers.push_back({"Location", std::move(location)});
  return r;
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

std::string serialize(const Response& response, bool keepAlive) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reasonPhrase(response.status)) + "\r\n";
  out += "Content-Type: " + response.contentType + "\r\n";
  // The length counts bytes, not characters, so UTF-8 text needs no special care. An empty body
  // still gets a length of 0, which lets a client on a kept connection see where the answer ends.
  out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  out += "X-Content-Type-Options: nosniff\r\n";
  for (const auto& h : response.headers) out += h.name + ": " + h.value + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  out += response.body;
  return out;
}

}  // namespace svc::http
