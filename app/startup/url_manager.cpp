/*
 * Keeps one process-wide URL map and fills it from the cache store or from a downloaded document.
 * getInstance() starts the work: start() takes a complete cached set unless the update is forced,
 * else loadDocument() requests the document and onDocumentLoaded() fills the map and rewrites the
 * cache. Both routes lead to finish() or fail(), and each of these drops the callback it does not
 * run. The map sits in static state beside the instance, so getURL() only reads it and never
 * starts a load.
 */
#include "app/startup/url_manager.h"

#include <map>
#include <utility>

#include "app/platform/deployment_settings.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/service_paths.h"
#include "app/resource/store_names.h"
#include "app/utils/external_logger.h"
#include "app/utils/global_error.h"
#include "app/utils/log_argument.h"

namespace app {
namespace {

struct URLManagerState {
  std::optional<rt::store::StoreFolder> stores;
  std::string defaultDocumentAddress;
  std::unique_ptr<URLManager> instance;
  // std::less<> lets getURL() search by string_view without building a std::string for the key.
  std::map<std::string, std::optional<std::string>, std::less<>> urls;  // key -> address (null when absent)
};

URLManagerState& state() {
  static URLManagerState instance;
  return instance;
}

std::string shown(const std::optional<std::string>& address) { return address.value_or("null"); }

// The store cannot hold a null address; it keeps the empty text, read back as absent.
std::optional<std::string> cachedAddress(const rt::store::Store& store, const std::string& key) {
  auto text = store.text(key);
  // An absent address still occupies an entry in the store, so it counts towards the total that
  // takeCache() checks.
  if (!text || text->empty()) return std::nullopt;
  return text;
}

rt::Result<rt::store::Store> openCache() {
  if (!state().stores) return rt::makeError("URL set used before URLManager::configure()");
  return state().stores->open(StoreNames::urlCache(PelmResources::OWNER_CODE));
}

}  // namespace

void URLManager::configure(const rt::store::StoreFolder& stores, std::string_view webHost) {
  URLManagerState& s = state();
  s.stores = stores;
  s.defaultDocumentAddress = addressOn(webHost, ServicePaths::URL_SET_DOCUMENT);
}

URLManager& URLManager::getInstance(InitCallback initCallback, bool isForceUpdate, std::optional<std::string> filePath,
                                    std::string urlTypeKey, LoadFailedCallback loadFailed) {
  URLManagerState& s = state();
  if (!s.instance || s.instance->failed_) {
    // The instance is stored before start() runs, because a cached set calls initCallback inside
    // start(); a getInstance() call from there finds this instance instead of building a second
    // one.
    s.instance.reset(new URLManager(std::move(initCallback), std::move(loadFailed),
                                    filePath.value_or(s.defaultDocumentAddress), std::move(urlTypeKey)));
    s.instance->start(isForceUpdate);
  }
  return *s.instance;
}

std::optional<std::string> URLManager::getURL(std::string_view key) {
  const auto& urls = state().urls;
  const auto it = urls.find(key);
  return it == urls.end() ? std::nullopt : it->second;
}

void URLManager::resetForTest() { state() = URLManagerState(); }

URLManager::URLManager(InitCallback initCallback, LoadFailedCallback loadFailed, std::string filePath,
                       std::string urlTypeKey)
    : initCallback_(std::move(initCallback)),
      loadFailed_(std::move(loadFailed)),
      filePath_(std::move(filePath)),
      urlTypeKey_(std::move(urlTypeKey)) {}

URLManager::~URLManager() = default;

void URLManager::start(bool isForceUpdate) {
  state().urls.clear();
  auto store = openCache();
  if (!store) {
    reportToGlobalErrorHandler(store.error());
    fail();
    return;
  }
  // The conditions run left to right: without a stored count, or on a forced update, takeCache()
  // is skipped and the map stays empty until the download.
  const bool fromCache = store->has(StoreNames::URL_CACHE_URL_NUM) && !isForceUpdate && takeCache(*store);
  (void)store->close();
  if (fromCache) {
    finish();
    return;
  }
  loadDocument();
}

bool URLManager::takeCache(rt::store::Store& store) {
  auto& urls = state().urls;
  int count = 0;
  for (const auto& key : store.keys()) {
    if (key == StoreNames::URL_CACHE_URL_NUM) continue;
    ++count;
    auto address = cachedAddress(store, key);
    ExternalLogger::log("url local data" + std::to_string(count) + ":" + shown(address));
    urls.insert_or_assign(key, std::move(address));
  }
  const auto urlNum = store.number(StoreNames::URL_CACHE_URL_NUM);
  ExternalLogger::log("url local count" + std::to_string(count) + ":" +
                      (urlNum ? std::string(LogArgument(*urlNum).text()) : std::string("null")));
  // With 14 entries and a stored count of 14 the cache is used; with 13 entries, or no readable
  // count, start() goes on to the download.
  return urlNum && *urlNum == count;
}

void URLManager::loadDocument() {
  // Held as a member because onDocumentLoaded() reads the fields from it after this method has
  // returned.
  document_ = std::make_unique<URLJson>(filePath_, urlTypeKey_);
  document_->refer([this](const JsonConfig&) { onDocumentLoaded(); });
  document_->onFailure([this](const rt::Error&) { fail(); });
}

void URLManager::onDocumentLoaded() {
  ExternalLogger::log("url json loaded2");
  auto& urls = state().urls;
  for (const auto key : URL_KEYS) urls.insert_or_assign(std::string(key), document_->field(key));
  auto store = openCache();
  if (!store) {
    reportToGlobalErrorHandler(store.error());
    fail();
    return;
  }
  int count = 0;
  for (const auto& [key, address] : urls) {
    store->setText(key, address.value_or(""));
    ++count;
    ExternalLogger::log("url json loaded" + shown(address));
  }
  store->setNumber(std::string(StoreNames::URL_CACHE_URL_NUM), count);
  // The map already holds the new set, so a failed cache write costs a warning and the start
  // continues.
  if (const auto closed = store->close(); !closed)
    ExternalLogger::warn("url cache not written: " + closed.error().describe());
  finish();
}

void URLManager::finish() {
  loadFailed_ = nullptr;
  // The exchange empties the member before the call, so the callback cannot run twice.
  if (auto callback = std::exchange(initCallback_, nullptr)) callback();
}

void URLManager::fail() {
  // Set before loadFailed runs, so that a later getInstance() replaces this instance.
  failed_ = true;
  initCallback_ = nullptr;
  if (auto callback = std::exchange(loadFailed_, nullptr)) callback();
}

}  // namespace app
