#pragma once
// rt::http::Client on QNetworkAccessManager. TLS peers are verified against the system
// store plus the certificate authorities of a trust file; certificate errors are never
// ignored. Redirects are followed only within the same origin or to HTTPS, so an answer
// never comes from a plain-text downgrade. Completions are posted to the event loop.

#include <map>
#include <memory>
#include <string>

#include <QNetworkAccessManager>
#include <QSslConfiguration>

#include "runtime/core/event_loop.h"
#include "runtime/net/http/http_client.h"

namespace desk {

class QtHttpClient final : public rt::http::Client {
 public:
  // `trustFile`: a PEM file of authorities trusted besides the system store (the
  // settings' trust file); empty for the system store alone. A file that holds no
  // certificate is reported on the debug output and adds nothing.
  QtHttpClient(rt::EventLoop& loop, const std::string& trustFile);
  ~QtHttpClient() override;
  QtHttpClient(const QtHttpClient&) = delete;
  QtHttpClient& operator=(const QtHttpClient&) = delete;

  rt::http::RequestId send(rt::http::Request request, rt::http::Completion done) override;
  void cancel(rt::http::RequestId id) override;

 private:
  struct Pending;

  void start(rt::http::RequestId id, const rt::http::Request& request);
  void onRedirected(rt::http::RequestId id, const QUrl& target);
  void onTimedOut(rt::http::RequestId id);
  void onFinished(rt::http::RequestId id);
  // Posts the completion; it runs unless the request is cancelled first.
  void complete(rt::http::RequestId id, rt::Result<rt::http::Response> result);
  void deliver(rt::http::RequestId id, rt::Result<rt::http::Response> result);
  static void detach(Pending& pending);

  rt::EventLoop& loop_;
  QSslConfiguration tls_;
  QNetworkAccessManager manager_;
  rt::http::RequestId nextId_ = 1;
  std::map<rt::http::RequestId, std::unique_ptr<Pending>> pending_;
};

}  // namespace desk
