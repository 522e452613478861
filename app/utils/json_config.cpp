/*
 * Settles each record once, as loaded or as failed. The constructor fills from the process-wide
 * cache or sends a request, whose answer is parsed, cached and passed to fill(); failures on the
 * way end in fail(). A cached document or an unbound client settles the record before the
 * constructor returns, so refer() and onFailure() replay an outcome that came before their
 * callback.
 */
#include "app/utils/json_config.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/utils/global_error.h"

namespace app {
namespace {

struct JsonConfigState {
  rt::http::Client* client = nullptr;
  std::map<std::string, rt::text::Json, std::less<>> documents;  // by address, for the process
};

JsonConfigState& state() {
  static JsonConfigState instance;
  return instance;
}

}  // namespace

JsonConfig::JsonConfig(std::string jsonUrl, std::optional<std::string> configKey,
                       std::optional<std::vector<std::string>> fields)
    : jsonUrl_(std::move(jsonUrl)), configKey_(std::move(configKey)), fields_(std::move(fields)) {
  JsonConfigState& s = state();
  if (const auto cached = s.documents.find(jsonUrl_); cached != s.documents.end()) {
    fill(cached->second);
    return;
  }
  if (!s.client) {
    fail(rt::makeError("JSON document " + jsonUrl_ + " requested before configure()"));
    return;
  }
  // The handler holds a raw `this`, which relies on the record being non-copyable and on the
  // destructor cancelling a request still pending.
  fetch_ = s.client->send(rt::http::get(jsonUrl_), [this](rt::Result<rt::http::Response> answer) {
    // The request is answered, so the destructor must no longer cancel it.
    fetch_.reset();
    onFetched(std::move(answer));
  });
}

JsonConfig::~JsonConfig() {
  if (fetch_ && state().client) state().client->cancel(*fetch_);
}

void JsonConfig::refer(Callback callback) {
  if (!callback) return;
  if (loaded_) {
    callback(*this);
    return;
  }
  callback_ = std::move(callback);
}

void JsonConfig::onFailure(FailureCallback callback) {
  if (!callback) return;
  if (failure_) {
    callback(*failure_);
    return;
  }
  failureCallback_ = std::move(callback);
}

void JsonConfig::fail(rt::Error error) {
  reportToGlobalErrorHandler(error);
  failure_ = std::move(error);
  callback_ = nullptr;
  // The member is emptied before the call, so the callback cannot run twice; `failure_` is already
  // set, so an onFailure() made inside it answers at once.
  if (auto callback = std::exchange(failureCallback_, nullptr)) callback(*failure_);
}

std::optional<std::string> JsonConfig::text(std::string_view name) const {
  const rt::text::Json* member = rt::text::jsonMember(members_, name);
  if (!member || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

void JsonConfig::configure(rt::http::Client& client) { state().client = &client; }

void JsonConfig::resetForTest() { state() = JsonConfigState(); }

void JsonConfig::onFetched(rt::Result<rt::http::Response> answer) {
  if (!answer) {
    fail(rt::makeError("JSON document " + jsonUrl_ + " not loaded: " + answer.error().describe()));
    return;
  }
  if (!answer->isSuccess()) {
    fail(rt::makeError("JSON document " + jsonUrl_ + " not loaded: HTTP status " + std::to_string(answer->status)));
    return;
  }
  auto document = rt::text::parseJson(answer->body);
  if (!document) {
    fail(rt::makeError("JSON document " + jsonUrl_ + ": " + document.error().message, document.error().offset));
    return;
  }
  // Two records for one address may both be fetching: the later answer replaces the cached
  // document, and the first record keeps its own copied members.
  const auto [cached, inserted] = state().documents.insert_or_assign(jsonUrl_, std::move(*document));
  (void)inserted;
  fill(cached->second);
}

void JsonConfig::fill(const rt::text::Json& document) {
  // Without a key the document itself must be an object: an array fails below as "config key: null
  // is not exists."
  const rt::text::Json* section = configKey_ ? rt::text::jsonMember(document, *configKey_) : &document;
  if (!section || !section->is_object()) {
    // A section that is there but no object has no members to take: as good as missing.
    // The document goes from the cache (`document` may be that entry: copy the key first).
    const std::string key = configKey_.value_or("null");
    state().documents.erase(jsonUrl_);
    fail(rt::makeError("config key: " + key + " is not exists."));
    return;
  }
  for (const auto& [name, value] : section->items()) {
    // With fields {"a", "c"} and a section {"a":1,"b":2} only "a" is taken; the absent "c" is no
    // error.
    if (fields_ && std::find(fields_->begin(), fields_->end(), name) == fields_->end()) continue;
    members_[name] = value;
  }
  loaded_ = true;
  if (auto callback = std::exchange(callback_, nullptr)) callback(*this);
}

}  // namespace app
