#pragma once
// The update check of the start-up chain: fetch the update document, stop on the update
// state when a newer build exists, else load the URL set (from its cache when the member
// store says the cached set is current) and start the application when it is ready.
//
// The outcomes are callbacks the application object wires to its screens:
//   showUpdateState   a newer build exists; the chain stops for the process
//   showRetryState    the check failed and the web view has loaded no page yet (after a
//                     page has loaded failures are ignored); the retry button calls
//                     checkUpdate() again, which runs the whole check, URL set included
//   webViewHasLoaded  whether the web view has completed a page load
//   startApplication  the URL set is ready
// The check fails when the document cannot be fetched (an HTTP error status included),
// is not XML (also reported to the global error handler), or the URL set cannot be
// loaded: a dead start screen would leave the user nothing to do.
//
// The member store takes the document's "versionURLSet" and "performerURLType" as the
// URL-set load starts (the writes planURLSetLoad names). The URL cache keeps its old set
// until a download completes, so after a failed download a later start, or the retry,
// finds the versions equal and serves the previous complete cached set.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/version_definition.h"
#include "app/utils/cache_breaker.h"
#include "runtime/net/http/http_client.h"
#include "runtime/store/store.h"

namespace app {

struct UpdateCheckOutcomes {
  std::function<void()> showUpdateState;
  std::function<void()> showRetryState;
  std::function<bool()> webViewHasLoaded;
  std::function<void()> startApplication;
};

// How the URL set is to be loaded, decided from the member store and the update document,
// and what the member store takes over when the load starts.
struct URLSetLoadPlan {
  bool forced = true;
  std::optional<std::int64_t> takeVersion;  // new "versionURLSet", when it changes
  std::optional<std::string> takeURLType;   // new "performerURLType", when it changes

  bool operator==(const URLSetLoadPlan&) const = default;
};

// `memberStore` is the store "pelm.member." + owner code.
URLSetLoadPlan planURLSetLoad(const rt::store::Store& memberStore, std::int64_t documentVersion,
                              const std::string& urlType);

class UpdateCheck {
 public:
  // `documentAddress`: the update document's address without its query. `stores` must
  // outlive the check; the URL manager must be configured (URLManager::configure).
  UpdateCheck(rt::http::Client& http, const rt::store::StoreFolder& stores, VersionDefinition build,
              std::string documentAddress, UpdateCheckOutcomes outcomes, UnitRandom random = systemUnitRandom());
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // Starts the check; a call while one is under way drops the earlier one.
  void checkUpdate();

  // The URL type, "nira" until an update document names one.
  const std::string& performerURLType() const { return performerURLType_; }

  // The web host's update document address.
  static std::string documentAddress(std::string_view webHost);

 private:
  void onLoaded(rt::Result<rt::http::Response> answer);
  void onLoadError();
  void decide(std::string_view text);

  rt::http::Client& http_;
  rt::store::StoreFolder stores_;
  VersionDefinition build_;
  std::string documentAddress_;
  UpdateCheckOutcomes outcomes_;
  UnitRandom random_;
  std::string performerURLType_ = "nira";
  std::optional<rt::http::RequestId> request_;
  // The URL manager outlives the check; its failure callback finds out whether the check is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
