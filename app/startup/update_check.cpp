/*
 * Fetches the update document and decides how start-up goes on. checkUpdate sends the request,
 * onLoaded sorts out failed answers, and decide compares versions: a newer one ends in the update
 * state, otherwise the member store is brought in line and URLManager receives the URL set with
 * the start callback. A failed request, document or store opening goes to onLoadError.
 */
#include "app/startup/update_check.h"

#include <utility>

#include "app/platform/deployment_settings.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/service_paths.h"
#include "app/resource/store_names.h"
#include "app/startup/update_document.h"
#include "app/startup/url_manager.h"
#include "app/utils/external_logger.h"
#include "app/utils/global_error.h"

namespace app {
namespace {

constexpr double kQueryLimit = 1000;

// Writes what the URL-set load takes over into the member store.
void takeOver(rt::store::Store& memberStore, const URLSetLoadPlan& plan) {
  if (plan.takeVersion)
    memberStore.setNumber(std::string(StoreNames::MEMBER_VERSION_URL_SET), static_cast<double>(*plan.takeVersion));
  if (plan.takeURLType) memberStore.setText(std::string(StoreNames::MEMBER_PERFORMER_URL_TYPE), *plan.takeURLType);
}

}  // namespace

// Only compares and returns a plan; takeOver does the writing. With version 4 stored and 5 in the
// document, or no number stored, the load is forced and both version and type are taken. Equal
// versions with another type force it too, but only the type needs writing. When both match,
// nothing is forced or written.
URLSetLoadPlan planURLSetLoad(const rt::store::Store& memberStore, std::int64_t documentVersion,
                              const std::string& urlType) {
  const auto storedVersion = memberStore.number(StoreNames::MEMBER_VERSION_URL_SET);
  if (!memberStore.has(StoreNames::MEMBER_VERSION_URL_SET) || !storedVersion ||
      *storedVersion != static_cast<double>(documentVersion))
    return {true, documentVersion, urlType};
  if (memberStore.text(StoreNames::MEMBER_PERFORMER_URL_TYPE) == urlType) return {false, std::nullopt, std::nullopt};
  return {true, std::nullopt, urlType};
}

UpdateCheck::UpdateCheck(rt::http::Client& http, const rt::store::StoreFolder& stores, VersionDefinition build,
                         std::string documentAddress, UpdateCheckOutcomes outcomes, UnitRandom random)
    : http_(http),
      stores_(stores),
      build_(std::move(build)),
      documentAddress_(std::move(documentAddress)),
      outcomes_(std::move(outcomes)),
      random_(std::move(random)) {}

// The request's callback captures this, so a request still under way must not outlive the object.
UpdateCheck::~UpdateCheck() {
  if (request_) http_.cancel(*request_);
}

std::string UpdateCheck::documentAddress(std::string_view webHost) {
  return addressOn(webHost, ServicePaths::UPDATE_DOCUMENT);
}

void UpdateCheck::checkUpdate() {
  if (request_) http_.cancel(*request_);
  request_ = http_.send(rt::http::get(documentAddress_ + cacheBreakingQuery(kQueryLimit, random_)),
                        [this](rt::Result<rt::http::Response> answer) {
                          // Cleared before the answer is handled, so that a new check started from
                          // within onLoaded neither cancels this finished request nor loses its
                          // own id.
                          request_.reset();
                          onLoaded(std::move(answer));
                        });
}

void UpdateCheck::onLoaded(rt::Result<rt::http::Response> answer) {
  // An error status is as unreachable a document as a transport failure.
  if (!answer || !answer->isSuccess()) {
    onLoadError();
    return;
  }
  decide(answer->body);
}

void UpdateCheck::onLoadError() {
  // Pages already on screen are left alone and the failure stays silent; an unset webViewHasLoaded
  // counts as not loaded.
  if (outcomes_.webViewHasLoaded && outcomes_.webViewHasLoaded()) return;
  if (outcomes_.showRetryState) outcomes_.showRetryState();
}

void UpdateCheck::decide(std::string_view text) {
  auto document = UpdateDocument::parse(text);
  if (!document) {
    reportToGlobalErrorHandler(rt::makeError("update document: " + document.error().message, document.error().offset));
    onLoadError();
    return;
  }
  // Strictly newer: with build version 3, a newest version of 3 goes on and 4 stops here, before
  // the store is touched.
  if (static_cast<double>(document->newestVersion(build_.os)) > build_.version) {
    if (outcomes_.showUpdateState) outcomes_.showUpdateState();
    return;
  }
  performerURLType_ = document->performerURLType;

  auto memberStore = stores_.open(StoreNames::member(PelmResources::OWNER_CODE));
  if (!memberStore) {
    reportToGlobalErrorHandler(memberStore.error());
    onLoadError();
    return;
  }
  // The plan has to be made before takeOver, which overwrites the stored values it compares.
  const URLSetLoadPlan plan = planURLSetLoad(*memberStore, document->urlSetVersion(build_.os), performerURLType_);
  takeOver(*memberStore, plan);
  // A failed write costs only a warning, as the plan in hand still drives the load below.
  if (const auto closed = memberStore->close(); !closed)
    ExternalLogger::warn("member store not written: " + closed.error().describe());

  // The failure callback may run after this object is gone. The weak pointer then locks to null
  // and onLoadError is not called.
  URLManager::getInstance(outcomes_.startApplication, plan.forced, document->urlSet, performerURLType_,
                          [this, alive = std::weak_ptr<bool>(alive_)] {
                            if (alive.lock()) onLoadError();
                          });
}

}  // namespace app
