#pragma once
// The URL set: the addresses of the service's pages and the address fragments that hand
// control from a page to the app, by URL key. One instance per process; the set is kept
// in the URL cache store so that a later start needs no download.
//
// Binding: the application object calls configure() once with the store folder and the
// web host (the default document address is the web host + "/apk/QuonURLSet.json");
// downloads go through JsonConfig's client (JsonConfig::configure). Both bindings are
// explicit so that tests hand in a temp folder and a fake client.
//
// getInstance() builds and starts the instance on the first call; later calls return it
// and ignore their arguments. Start: with a complete cache ("urlNum" equal to the number
// of entries) and no forced update, the set comes from the cache and `initCallback` runs
// before getInstance() returns; otherwise the section `urlTypeKey` of the document at
// `filePath` is downloaded, written to the cache with its count, and `initCallback` runs
// then. A failed download goes to the global error handler and `initCallback` never runs;
// `loadFailed` runs instead, and the instance counts as failed: the next getInstance()
// builds and starts a new one with its own arguments (the retry of the start-up chain). An
// instance that loaded or is loading stays the only one. (`loadFailed` must not call
// getInstance() itself: that would release the instance whose callback is running.)

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup/url_json.h"
#include "runtime/store/store.h"

namespace app {

class URLManager {
 public:
  // URL keys; each constant's name is its value.
  static constexpr std::string_view call_topPage = "call_topPage";
  static constexpr std::string_view call_LoginAuthPer = "call_LoginAuthPer";
  static constexpr std::string_view call_LoginAuthMem = "call_LoginAuthMem";
  static constexpr std::string_view notify_chatLoginPer = "notify_chatLoginPer";
  static constexpr std::string_view notify_chatLoginMem = "notify_chatLoginMem";
  static constexpr std::string_view notify_chatLoginNiraPerPart1 = "notify_chatLoginNiraPerPart1";
  static constexpr std::string_view notify_chatLoginNiraPerPart2 = "notify_chatLoginNiraPerPart2";
  static constexpr std::string_view notify_buyPoint = "notify_buyPoint";
  static constexpr std::string_view notify_uploadImg = "notify_uploadImg";
  static constexpr std::string_view notify_loginPer = "notify_loginPer";
  static constexpr std::string_view notify_loginMem = "notify_loginMem";
  static constexpr std::string_view notify_registerMem = "notify_registerMem";
  static constexpr std::string_view notify_logoutPer = "notify_logoutPer";
  static constexpr std::string_view notify_logoutMem = "notify_logoutMem";
  static constexpr std::array<std::string_view, 14> URL_KEYS = {
      call_topPage,        call_LoginAuthPer,   call_LoginAuthMem,
      notify_chatLoginPer, notify_chatLoginMem, notify_chatLoginNiraPerPart1,
      notify_chatLoginNiraPerPart2,             notify_buyPoint,
      notify_uploadImg,    notify_loginPer,     notify_loginMem,
      notify_registerMem,  notify_logoutPer,    notify_logoutMem,
  };

  // URL types: the document's section keys.
  static constexpr std::string_view URLTYPE_NIRA = "nira";
  static constexpr std::string_view URLTYPE_OLD = "tavi";

  using InitCallback = std::function<void()>;
  using LoadFailedCallback = std::function<void()>;

  // `stores` must outlive every use of the URL manager.
  static void configure(const rt::store::StoreFolder& stores, std::string_view webHost);

  // `filePath` nullopt: the default document address.
  static URLManager& getInstance(InitCallback initCallback = {}, bool isForceUpdate = false,
                                 std::optional<std::string> filePath = std::nullopt,
                                 std::string urlTypeKey = std::string(URLTYPE_NIRA),
                                 LoadFailedCallback loadFailed = {});
  // The address for a URL key; nullopt when the set has none.
  static std::optional<std::string> getURL(std::string_view key);

  // For tests only: forgets the instance, the URL map and the binding, as at process start.
  static void resetForTest();

  URLManager(const URLManager&) = delete;
  URLManager& operator=(const URLManager&) = delete;
  ~URLManager();

 private:
  URLManager(InitCallback initCallback, LoadFailedCallback loadFailed, std::string filePath, std::string urlTypeKey);

  void start(bool isForceUpdate);
  // True when the cache was complete and the map now holds it.
  bool takeCache(rt::store::Store& store);
  void loadDocument();
  void onDocumentLoaded();
  void finish();
  void fail();

  InitCallback initCallback_;
  LoadFailedCallback loadFailed_;
  bool failed_ = false;
  std::string filePath_;
  std::string urlTypeKey_;
  std::unique_ptr<URLJson> document_;
};

}  // namespace app
