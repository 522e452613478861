#pragma once
// A record filled from one section of a JSON document (or the whole document) fetched
// over HTTP. Documents are cached for the process by address, so a second record for the
// same address fills synchronously, during its construction.
//
// A record either takes every member of its section or, when it names its fields, only
// the members with exactly those names. When the section is missing ("config key: <key>
// is not exists."), the document cannot be fetched or is not JSON, the error goes to the
// global error handler and the record stays unfilled: its callback never runs, its
// failure callback (onFailure) does. A section that is missing drops the cached document,
// so that a record made again later fetches it afresh.
//
// The HTTP client is bound once with configure(); the record cancels its fetch when it is
// dropped, so a late answer never reaches a record that is gone.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/http/http_client.h"
#include "runtime/text/json.h"

namespace app {

class JsonConfig {
 public:
  using Callback = std::function<void(const JsonConfig&)>;
  using FailureCallback = std::function<void(const rt::Error&)>;

  // `configKey` nullopt: the whole document. `fields` nullopt: every member is taken.
  JsonConfig(std::string jsonUrl, std::optional<std::string> configKey,
             std::optional<std::vector<std::string>> fields = std::nullopt);
  virtual ~JsonConfig();
  JsonConfig(const JsonConfig&) = delete;
  JsonConfig& operator=(const JsonConfig&) = delete;

  // The one callback to run with the filled record: at once when it is filled already,
  // else when it is. An empty callback is ignored; a callback runs at most once.
  void refer(Callback callback);

  // The one callback to run when the record cannot be filled: at once when it failed
  // already, else when it does. Runs at most once.
  void onFailure(FailureCallback callback);

  bool loaded() const { return loaded_; }
  bool failed() const { return failure_.has_value(); }
  // The members taken (an object; empty until filled).
  const rt::text::Json& members() const { return members_; }
  // A member's text, nullopt when it is missing or not a text.
  std::optional<std::string> text(std::string_view name) const;

  // Binds the client every record fetches with; it must outlive the records.
  static void configure(rt::http::Client& client);
  // For tests only: forgets the client and every cached document.
  static void resetForTest();

 private:
  void fill(const rt::text::Json& document);
  void onFetched(rt::Result<rt::http::Response> answer);
  void fail(rt::Error error);

  std::string jsonUrl_;
  std::optional<std::string> configKey_;
  std::optional<std::vector<std::string>> fields_;
  rt::text::Json members_ = rt::text::Json::object();
  bool loaded_ = false;
  Callback callback_;
  FailureCallback failureCallback_;
  std::optional<rt::Error> failure_;
  std::optional<rt::http::RequestId> fetch_;
};

}  // namespace app
