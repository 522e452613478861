#pragma once
// One HTTP request as the site's handlers see it, and the answer they give.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method;
  std::string path;   // the target before "?", still percent-encoded
  std::string query;  // the target after the first "?", without it
  int minorVersion = 1;
  std::vector<Header> headers;
  std::string body;

  // The first header of that name (case-insensitive), or the empty text.
  std::string header(std::string_view name) const;
  bool wantsClose() const;
};

struct Response {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<Header> headers;
  std::string body;
  // Only an injected fault sends nothing: Hold keeps the connection open and answers
  // nothing more on it, Close closes it.
  enum class Delivery { Answer, Hold, Close } delivery = Delivery::Answer;

  static Response text(int status, std::string body);
  static Response html(std::string body);
  static Response bytes(std::string contentType, std::string body);
  static Response redirect(std::string location);
};

// "200 OK", "404 Not Found", ...
std::string_view reasonPhrase(int status);
// The whole answer on the wire, with Content-Length and the given Connection header.
std::string serialize(const Response& response, bool keepAlive);

}  // namespace svc::http
