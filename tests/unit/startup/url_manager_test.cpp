/*
 * Checks how the process-wide URL manager gets its fourteen addresses: from a complete cache
 * during getInstance, or by downloading the document and taking one section of it. The fixture
 * configures the manager with a temporary store folder before each test and resets it afterwards,
 * so every test begins without an instance. Counting callbacks separate success from failure, and
 * the fake client's request list shows whether a download took place.
 */
#include "app/startup/url_manager.h"

#include "tests/unit/startup/startup_fixture.h"

namespace {

using app::URLManager;
using startup_test::kURLSetAddress;
using startup_test::StartupTest;

class URLManagerTest : public StartupTest {
 protected:
  // getInstance with a counting callback.
  URLManager& start(bool force, std::optional<std::string> filePath = kURLSetAddress, std::string key = "nira") {
    // The arguments matter when this call creates the instance; once one is loaded or loading, it
    // is returned as it is. The callbacks capture the fixture, and TearDown resets the manager
    // before the counters go away.
    return URLManager::getInstance([this] { ++initRuns_; }, force, std::move(filePath), std::move(key),
                                   [this] { ++failures_; });
  }
  int initRuns_ = 0;
  int failures_ = 0;
};

// Fourteen entries with a stored count of 14 make the cache complete. The callback has already run
// when getInstance returns, so callers must be ready for it before they have the reference. An
// unknown key gives an empty result, not an error.
TEST_F(URLManagerTest, ACompleteCacheIsServedAtOnceWithoutADownload) {
  seedURLCache(14, 14);
  start(false);
  EXPECT_EQ(initRuns_, 1) << "initCallback runs during getInstance";
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://cache.test/call_topPage");
  EXPECT_EQ(URLManager::getURL(URLManager::notify_logoutMem), "https://cache.test/notify_logoutMem");
  EXPECT_EQ(URLManager::getURL("no_such_key"), std::nullopt);
  EXPECT_TRUE(debugHas("[LOG]\turl local data1:https://cache.test/"));
  EXPECT_TRUE(debugHas("[LOG]\turl local count14:14"));
}

// The state of the cache before the start and whether the download is forced; each case must end
// in the same download.
struct DownloadCase {
  const char* name;
  std::size_t cachedEntries;  // SIZE_MAX: no cache at all
  double urlNum;
  bool force;
};
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class URLManagerDownload : public URLManagerTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(URLManagerDownload, DownloadsTheSectionAndWritesTheCacheWithItsCount) {
  const auto& c = GetParam();
  // SIZE_MAX skips the seeding altogether, so not even the count is stored.
  if (c.cachedEntries != SIZE_MAX) seedURLCache(c.cachedEntries, c.urlNum);
  start(c.force);
  // With a download, the callback waits for the answer, in contrast to the cached case.
  EXPECT_EQ(initRuns_, 0);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].request.url, kURLSetAddress);
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(initRuns_, 1);
  for (const auto key : URLManager::URL_KEYS)
    EXPECT_EQ(URLManager::getURL(key), "https://web.test/nira/" + std::string(key)) << key;
  EXPECT_TRUE(debugHas("[LOG]\turl json loaded2"));
  EXPECT_TRUE(debugHas("[LOG]\turl json loadedhttps://web.test/nira/notify_buyPoint"));

  auto cache = urlCache();
  EXPECT_EQ(cache.number("urlNum"), 14.0);
  // Fourteen addresses plus the "urlNum" entry make fifteen keys.
  EXPECT_EQ(cache.keys().size(), 15u);
  EXPECT_EQ(cache.text("notify_uploadImg"), "https://web.test/nira/notify_uploadImg");
}

// The second case stores a count of 14 but leaves out the last address, so the count alone must
// not make a cache complete. The third shows that force overrides a complete cache.
INSTANTIATE_TEST_SUITE_P(Table, URLManagerDownload,
                         ::testing::Values(DownloadCase{"NoCache", SIZE_MAX, 0, false},
                                           DownloadCase{"ThirteenEntriesOfFourteen", 13, 14, false},
                                           DownloadCase{"ForcedWithACompleteCache", 14, 14, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sections are in the document, so the tavi address can only come from choosing by key.
TEST_F(URLManagerTest, TheTaviKeySelectsTheTaviSection) {
  start(true, kURLSetAddress, "tavi");
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(initRuns_, 1);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://web.test/tavi/call_topPage");
}

// The download itself succeeds with status 200; the failure comes from looking up the section. The
// cache must be written after that lookup, or the old addresses would be lost here.
TEST_F(URLManagerTest, AMissingSectionFailsAndKeepsThePreviousCache) {
  seedURLCache(14, 14);
  start(true, kURLSetAddress, "tavi");
  answerLast(200, rt::text::writeJson({{"nira", startup_test::fullSection("https://web.test/nira/")}}));
  EXPECT_EQ(initRuns_, 0);
  ASSERT_EQ(globalErrors().size(), 1u);
  EXPECT_NE(globalErrors()[0].find("config key: tavi is not exists."), std::string::npos);
  EXPECT_EQ(urlCache().text("call_topPage"), "https://cache.test/call_topPage");
}

// The second call asks for a forced load from another address, yet sends nothing. Its callback
// does not run either, even though the first load is complete.
TEST_F(URLManagerTest, ALaterGetInstanceReturnsTheFirstAndIgnoresItsArguments) {
  seedURLCache(14, 14);
  URLManager& first = start(false);
  bool secondRan = false;
  URLManager& second = URLManager::getInstance([&] { secondRan = true; }, true, "https://other.test/x.json", "tavi");
  EXPECT_EQ(&first, &second);
  EXPECT_FALSE(secondRan);
  EXPECT_TRUE(sent().empty());
}

// Members are looked up with a leading underscore, so the plain "call_topPage" is ignored in
// favour of "_call_topPage". The erased member becomes a null entry that still counts, which keeps
// the total at 14; without it, the cache would look incomplete at the next start.
TEST_F(URLManagerTest, AMissingMemberIsANullAddressStillCachedAndCounted) {
  auto section = startup_test::fullSection("https://web.test/nira/");
  section.erase("_notify_registerMem");
  section["call_topPage"] = "not taken";
  start(false);
  answerLast(200, rt::text::writeJson({{"nira", section}}));
  EXPECT_EQ(URLManager::getURL(URLManager::notify_registerMem), std::nullopt);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://web.test/nira/call_topPage");
  EXPECT_EQ(urlCache().number("urlNum"), 14.0);

  // The next start serves the same set from the cache, the null address included.
  URLManager::resetForTest();
  // Same store folder, new instance: this plays the next run of the program, so the request count
  // stays at 1 while the callback total rises to 2.
  URLManager::configure(stores_, startup_test::kWebHost);
  start(false);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(initRuns_, 2);
  EXPECT_EQ(URLManager::getURL(URLManager::notify_registerMem), std::nullopt);
  EXPECT_EQ(URLManager::getURL(URLManager::notify_loginMem), "https://web.test/nira/notify_loginMem");
}

// The address is built from the web host given to configure. An empty callback is accepted here.
TEST_F(URLManagerTest, WithoutAFilePathTheWebHostsDocumentIsLoaded) {
  URLManager::getInstance({}, false);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].request.url, kURLSetAddress);
}

// The failed download must leave no count behind, as a stored count belongs to a written set.
TEST_F(URLManagerTest, ADownloadThatFailsRunsTheFailureCallbackNeverTheInitCallback) {
  start(false);
  failLast();
  EXPECT_EQ(initRuns_, 0);
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(globalErrors().size(), 1u);
  EXPECT_FALSE(urlCache().has("urlNum"));
}

// A failed instance must not block later calls, so the next getInstance creates another with its
// own key. The first is compared by address alone. After the retry has loaded, even a forced call
// returns the same instance and the requests stay at two.
TEST_F(URLManagerTest, AfterAFailedLoadTheNextGetInstanceStartsAgainWithItsOwnArguments) {
  URLManager& failed = start(false);
  answerLast(503, "busy");
  ASSERT_EQ(failures_, 1);
  URLManager& retried = start(false, kURLSetAddress, "tavi");
  EXPECT_NE(&failed, &retried);
  ASSERT_EQ(sent().size(), 2u);
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(initRuns_, 1);
  EXPECT_EQ(failures_, 1);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://web.test/tavi/call_topPage");
  // Loaded, it is the only instance again.
  EXPECT_EQ(&start(true), &retried);
  EXPECT_EQ(sent().size(), 2u);
}

}  // namespace
