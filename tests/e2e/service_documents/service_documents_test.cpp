// The app's start-up loaders against the real service over HTTPS (TLS verified against
// the local test CA): the update check, the URL set with its cache, and the stamp catalogue.

#include <optional>
#include <string>
#include <vector>

#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "app/stamp_catalogue.h"
#include "app/startup/update_check.h"
#include "app/startup/url_manager.h"
#include "app/utils/json_config.h"
#include "runtime/store/store.h"
#include "tests/e2e/service_support/service_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using app::URLManager;

// Passes requests on to the real client and remembers their addresses.
class RecordingClient final : public rt::http::Client {
 public:
  explicit RecordingClient(rt::http::Client& inner) : inner_(inner) {}
  rt::http::RequestId send(rt::http::Request request, rt::http::Completion done) override {
    // The address is copied before the request is moved on below; afterwards it could be empty.
    // Requests that later fail are listed too.
    urls.push_back(request.url);
    return inner_.send(std::move(request), std::move(done));
  }
  void cancel(rt::http::RequestId id) override { inner_.cancel(id); }

  std::vector<std::string> urls;

 private:
  rt::http::Client& inner_;
};

// Gives each test an empty store folder and loaders whose requests are recorded. The loaders keep
// static state, so both SetUp and TearDown reset them to stop one test's addresses reaching the
// next.
class ServiceDocuments : public service_e2e::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before http_ is dereferenced.
    if (HasFatalFailure()) return;
    recording_.emplace(*http_);
    bindLoaders();
  }
  void TearDown() override {
    // The loaders go first: JsonConfig was configured with recording_, which in turn refers to the
    // base fixture's client.
    URLManager::resetForTest();
    app::JsonConfig::resetForTest();
    ServiceTest::TearDown();
  }
  // As at the start of a process: nothing in memory, the stores on disk kept.
  void bindLoaders() {
    // Resetting comes before configuring, or the new client and stores would be wiped again.
    // stores_ itself is untouched, which lets a test play a second start on the same disk
    // contents.
    URLManager::resetForTest();
    app::JsonConfig::resetForTest();
    app::JsonConfig::configure(*recording_);
    URLManager::configure(stores_, service_->web());
  }

  struct Run {
    bool started = false;
    bool updateState = false;
    bool retryState = false;
  };
  // One update check of build `version` until it has reached an outcome.
  Run runUpdateCheck(double version) {
    // The callbacks write into this local by reference; the check is a local too, so it does not
    // outlive the call.
    Run run;
    app::UpdateCheckOutcomes outcomes;
    outcomes.showUpdateState = [&] { run.updateState = true; };
    outcomes.showRetryState = [&] { run.retryState = true; };
    outcomes.webViewHasLoaded = [] { return false; };
    outcomes.startApplication = [&] { run.started = true; };
    app::UpdateCheck check(*recording_, stores_, {"Android", version},
                           app::UpdateCheck::documentAddress(service_->web()), std::move(outcomes));
    check.checkUpdate();
    // Any one of the three outcomes ends the wait. With none reached all flags stay false, which
    // the callers see as a failed assertion.
    spinUntil([&] { return run.started || run.updateState || run.retryState; });
    return run;
  }
  void expectEveryKeyOnTheService() {
    for (const auto key : URLManager::URL_KEYS) {
      const auto address = URLManager::getURL(key);
      // A failed ASSERT leaves only this helper: the remaining keys are skipped but the calling
      // test goes on.
      ASSERT_TRUE(address && !address->empty()) << key;
      // Pages are full addresses on the service; the others are fragments of its addresses.
      if (key.rfind("call_", 0) == 0) {
        EXPECT_EQ(address->rfind(service_->web() + "/", 0), 0u) << key << ": " << *address;
      }
    }
    const auto top = fetch(rt::http::get(*URLManager::getURL(URLManager::call_topPage) + "?webview=android"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
  }
  rt::store::Store open(const std::string& name) { return std::move(stores_.open(name).value()); }

  // Must stay declared before stores_, whose initializer reads this folder's path.
  testing_support::TempFolder storeDir_;
  rt::store::StoreFolder stores_{storeDir_.path()};
  std::optional<RecordingClient> recording_;
};

TEST_F(ServiceDocuments, Build21NeedsNoUpdateAndDownloadsTheNiraSet) {
  const Run run = runUpdateCheck(21);
  EXPECT_FALSE(run.updateState);
  EXPECT_FALSE(run.retryState);
  ASSERT_TRUE(run.started);
  // Fatal because the next lines index both entries. The order counts as well: the update document
  // has to come first, since it names the URL set.
  ASSERT_EQ(recording_->urls.size(), 2u);
  // Only the part up to "d=" is compared, as the value after it is not fixed.
  EXPECT_EQ(recording_->urls[0].rfind(service_->web() + "/apk/updateQuon.xml?d=", 0), 0u) << recording_->urls[0];
  EXPECT_EQ(recording_->urls[1], service_->web() + "/apk/QuonURLSet.json");
  expectEveryKeyOnTheService();

  auto member = open(app::StoreNames::member(app::PelmResources::OWNER_CODE));
  EXPECT_EQ(member.number("versionURLSet"), 1.0);
  EXPECT_EQ(member.text("performerURLType"), "nira");
  EXPECT_EQ(open(app::StoreNames::urlCache(app::PelmResources::OWNER_CODE)).number("urlNum"), 14.0);
}

// 20 is below the 21 in the update document, so the check ends there and the URL set is never
// requested.
TEST_F(ServiceDocuments, AnOlderBuildStopsOnTheUpdateState) {
  const Run run = runUpdateCheck(20);
  EXPECT_TRUE(run.updateState);
  EXPECT_FALSE(run.started);
  EXPECT_EQ(recording_->urls.size(), 1u);
}

TEST_F(ServiceDocuments, TheNextStartIsServedFromTheCacheWithoutADownload) {
  ASSERT_TRUE(runUpdateCheck(21).started);
  const auto firstTopPage = URLManager::getURL(URLManager::call_topPage);

  bindLoaders();
  // The recorder survives bindLoaders, so without clearing it the count would include the two
  // requests of the first start.
  recording_->urls.clear();
  ASSERT_TRUE(runUpdateCheck(21).started);
  ASSERT_EQ(recording_->urls.size(), 1u) << "only the update document";
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), firstTopPage);
  expectEveryKeyOnTheService();
}

TEST_F(ServiceDocuments, TheTaviSetLoadsToo) {
  bool ready = false;
  // Called directly because the update document names "nira"; going through the update check would
  // not reach this section.
  URLManager::getInstance([&] { ready = true; }, true, service_->web() + "/apk/QuonURLSet.json", "tavi");
  spinUntil([&] { return ready; });
  ASSERT_TRUE(ready);
  expectEveryKeyOnTheService();
}

TEST_F(ServiceDocuments, TheStampCatalogueHasTheDemoCategoriesAndItsPicturesArePngs) {
  app::StampCatalogueLoader loader(*http_, service_->web() + "/pelm/gateway");
  spinUntil([&] { return loader.catalogue().has_value(); });
  ASSERT_TRUE(loader.catalogue());
  const auto& catalogue = *loader.catalogue();
  EXPECT_EQ(catalogue.categories,
            (std::vector<app::StampCategory>{{"01", "きもち", 9}, {"02", "あいさつ", 6}, {"03", "どうぶつ", 6},
                                             {"04", "たべもの", 8}, {"05", "きせつ", 6}, {"06", "いろいろ", 60}}));
  EXPECT_EQ(loader.getStampDomain().rfind(service_->web() + "/", 0), 0u) << loader.getStampDomain();

  const auto shown = app::categoryToShow(catalogue.categories, std::nullopt);
  // With no earlier choice given, the first category is shown: "01" with 9 stamps becomes key
  // "ct01" and count 9.
  EXPECT_EQ(shown, (app::ShownCategory{"ct01", 9}));
  const auto random = app::systemUnitRandom();
  // Takes the first stamp of one category and the last of two others, so a count or numbering that
  // is off by one asks for a missing picture. The braces copy each stamp, which therefore outlives
  // the temporary list it came from.
  for (const auto& stamp : {app::categoryStamps(shown.key, shown.count).front(),
                            app::categoryStamps(app::categoryKey(3), 6).back(),
                            app::categoryStamps(app::categoryKey(6), 60).back()}) {
    auto picture = fetch(rt::http::get(app::pictureAddress(loader.getStampDomain(), stamp.name, random)));
    ASSERT_TRUE(picture) << stamp.name;
    EXPECT_EQ(picture->status, 200) << stamp.name;
    EXPECT_EQ(picture->header("Content-Type"), "image/png");
    // Compares the eight-byte PNG signature, so an error page sent with an image content type
    // still fails.
    EXPECT_EQ(picture->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << stamp.name;
  }
}

}  // namespace
