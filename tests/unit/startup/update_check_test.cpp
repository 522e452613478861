/*
 * Drives the start-up update check from its first request to one of its outcomes, with the fake
 * HTTP client standing in for the server. The update document's answer is compared with the build
 * number first; a build that is current goes on to the URL set load, which is planned from the
 * member store and served from the URL cache or a download. Each outcome callback bumps a counter
 * in the fixture, so a test reads off which state was reached and how often. The small tables
 * before the fixture cover the parsing of the document and the query that defeats caching.
 */
#include "app/startup/update_check.h"

#include "app/startup/update_document.h"
#include "app/utils/cache_breaker.h"
#include "tests/unit/startup/startup_fixture.h"

namespace {

using app::UpdateCheck;
using app::UpdateDocument;
using app::URLManager;
using startup_test::kURLSetAddress;
using startup_test::StartupTest;

constexpr const char* kUpdateAddress = "https://web.test/apk/updateQuon.xml";

// The iOS URL-set version is fixed at 7, unlike the Android values the tests pass, so a reader of
// the wrong element is noticed. The root element's name is arbitrary on purpose: the parser finds
// the elements without depending on it.
std::string updateXml(int version, int urlSetVersion, const std::string& urlType, int versionIos = 0) {
  return "<?xml version=\"1.0\"?><anything><versionNumber>" + std::to_string(version) + "</versionNumber>" +
         "<versionNumberiOS>" + std::to_string(versionIos) + "</versionNumberiOS>" + "<versionURLSet>" +
         std::to_string(urlSetVersion) + "</versionURLSet><versionURLSetiOS>7</versionURLSetiOS>" + "<urlSet>" +
         kURLSetAddress + "</urlSet><performerURLType>" + urlType + "</performerURLType></anything>";
}

TEST(UpdateDocument, ReadsEveryElementWithZeroAndEmptyForMissingOrBadOnes) {
  auto full = UpdateDocument::parse(updateXml(22, 3, "tavi", 11));
  ASSERT_TRUE(full) << full.error().describe();
  EXPECT_EQ(full->versionNumber, 22);
  EXPECT_EQ(full->versionNumberiOS, 11);
  EXPECT_EQ(full->versionURLSet, 3);
  EXPECT_EQ(full->versionURLSetiOS, 7);
  EXPECT_EQ(full->urlSet, kURLSetAddress);
  EXPECT_EQ(full->performerURLType, "tavi");
  EXPECT_EQ(full->newestVersion("Android"), 22);
  EXPECT_EQ(full->newestVersion("iOS"), 11);
  EXPECT_EQ(full->urlSetVersion("Android"), 3);
  // An OS name that is neither Android nor iOS gets the iOS URL-set version here, 7 and not 3.
  EXPECT_EQ(full->urlSetVersion("test"), 7);

  // Text that is not a number reads as 0, while blanks around a number are tolerated, so " 4 "
  // gives 4. Elements that are absent give 0 or an empty string and do not fail the parse.
  auto sparse = UpdateDocument::parse("<u><versionNumber>new</versionNumber><versionURLSet> 4 </versionURLSet></u>");
  ASSERT_TRUE(sparse);
  EXPECT_EQ(sparse->versionNumber, 0);
  EXPECT_EQ(sparse->versionNumberiOS, 0);
  EXPECT_EQ(sparse->versionURLSet, 4);
  EXPECT_EQ(sparse->urlSet, "");
  EXPECT_EQ(sparse->performerURLType, "");

  // Malformed XML is the case that fails as a whole, and its error carries the position where
  // parsing stopped.
  auto broken = UpdateDocument::parse("<u><versionNumber>1</u>");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().offset, rt::Error::kNoOffset);
}

// One value from the random source and the exact query text it must produce for a limit of 1000.
struct QueryCase {
  double random;
  const char* query;
};
// GoogleTest finds this by argument-dependent lookup and prints the result in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.random; }
class CacheBreakingQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(CacheBreakingQuery, IsARealBelowTheLimitInPlainDecimal) {
  EXPECT_EQ(app::cacheBreakingQuery(1000, [] { return GetParam().random; }), GetParam().query);
}

// The query is the random value times 1000: 0.5 gives 500 and 0.000244140625 gives 0.244140625.
// The 2^-30 case would print with an exponent in default formatting, so it pins plain decimals. A
// source that returns 1.0 or a negative number is outside the half-open unit range and yields 0.
INSTANTIATE_TEST_SUITE_P(Table, CacheBreakingQuery,
                         ::testing::Values(QueryCase{0.5, "?d=500"}, QueryCase{0.000244140625, "?d=0.244140625"},
                                           QueryCase{0x1p-30, "?d=0.0000009313225746154785"}, QueryCase{0, "?d=0"},
                                           QueryCase{1.0, "?d=0"}, QueryCase{-0.5, "?d=0"}));

TEST(CacheBreakingQuery, TheSystemSourceStaysInRange) {
  const auto random = app::systemUnitRandom();
  for (int i = 0; i < 1000; ++i) {
    // Dropping the first three characters removes "?d=" and leaves the number for stod.
    const double value = std::stod(app::cacheBreakingQuery(1000, random).substr(3));
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 1000);
  }
}

class UpdateCheckTest : public StartupTest {
 protected:
  // Builds a check whose random source is fixed at 0.5, so its requests end in "?d=500". The
  // callbacks capture the fixture, which outlives the check because tests hold it in a local
  // variable. The default build, 21, matches the version most tests put in the document, so no
  // update is due.
  std::unique_ptr<UpdateCheck> makeCheck(app::VersionDefinition build = {"Android", 21}) {
    app::UpdateCheckOutcomes outcomes;
    outcomes.showUpdateState = [this] { ++updateStates_; };
    outcomes.showRetryState = [this] { ++retryStates_; };
    // Reads the flag at the time of the call, so a test can change it after the check is built.
    outcomes.webViewHasLoaded = [this] { return webViewLoaded_; };
    outcomes.startApplication = [this] {
      ++starts_;
      // What the member store holds when the application starts.
      auto store = memberStore();
      // Reading inside the callback proves the order: the version and type must be in the store
      // before the application starts, not merely by the end of the test.
      versionAtStart_ = store.number("versionURLSet");
      typeAtStart_ = store.text("performerURLType");
    };
    return std::make_unique<UpdateCheck>(http_, stores_, std::move(build), UpdateCheck::documentAddress("https://web.test/"),
                                         std::move(outcomes), [] { return 0.5; });
  }
  // An empty optional leaves its key absent, which the load plan treats differently from a stored
  // value. Seed before the check is built, since it reports the stored type before it has sent a
  // request.
  void seedMemberStore(std::optional<double> version, std::optional<std::string> type) {
    auto store = memberStore();
    if (version) store.setNumber("versionURLSet", *version);
    if (type) store.setText("performerURLType", *type);
    ASSERT_TRUE(store.close());
  }

  int updateStates_ = 0;
  int retryStates_ = 0;
  int starts_ = 0;
  bool webViewLoaded_ = false;
  // These stay empty until the start callback has run, so comparing them with a value also proves
  // that it ran.
  std::optional<double> versionAtStart_;
  std::optional<std::string> typeAtStart_;
};

// Half of the limit 1000 gives the 500 in the expected address.
TEST_F(UpdateCheckTest, FetchesTheDocumentWithACacheBreakingQuery) {
  auto check = makeCheck();
  check->checkUpdate();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].request.method, "GET");
  EXPECT_EQ(sent()[0].request.url, std::string(kUpdateAddress) + "?d=500");
}

// A running build set against both version numbers of the document, with the expected decision.
struct VersionCase {
  const char* name;
  const char* os;
  double build;
  int documentVersion;
  int documentVersionIos;
  bool update;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
// The base is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class UpdateCheckVersions : public UpdateCheckTest, public ::testing::WithParamInterface<VersionCase> {};

// An update ends the chain after the one request for the document. Without one, a second request
// for the URL set follows, because the temporary stores start empty.
TEST_P(UpdateCheckVersions, ANewerBuildStopsOnTheUpdateState) {
  const auto& c = GetParam();
  auto check = makeCheck({c.os, c.build});
  check->checkUpdate();
  answerLast(200, updateXml(c.documentVersion, 1, "nira", c.documentVersionIos));
  EXPECT_EQ(updateStates_, c.update ? 1 : 0);
  // Without an update the URL set load starts: a download, as nothing is cached.
  ASSERT_EQ(sent().size(), c.update ? 1u : 2u);
  if (!c.update) {
    EXPECT_EQ(sent()[1].request.url, kURLSetAddress);
  }
  EXPECT_EQ(retryStates_, 0);
}

// The number for the other platform is chosen to give the opposite result, so reading the wrong
// element fails the case. For example, an Android build 21 with document version 21 needs no
// update, yet the 99 in the iOS element would demand one. Equal versions do not count as newer.
INSTANTIATE_TEST_SUITE_P(Table, UpdateCheckVersions,
                         ::testing::Values(VersionCase{"AndroidEqual", "Android", 21, 21, 99, false},
                                           VersionCase{"AndroidOneNewer", "Android", 21, 22, 0, true},
                                           VersionCase{"AndroidOlder", "Android", 21, 20, 99, false},
                                           VersionCase{"IosReadsItsOwnNumber", "iOS", 10, 99, 10, false},
                                           VersionCase{"IosNewer", "iOS", 10, 0, 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the member store holds beforehand and the plan that must come out of it; an empty optional
// means the key is absent.
struct PlanCase {
  const char* name;
  std::optional<double> storedVersion;
  std::optional<std::string> storedType;
  app::URLSetLoadPlan plan;  // for document version 5 and type "tavi"
};
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }
class URLSetLoadPlanTable : public UpdateCheckTest, public ::testing::WithParamInterface<PlanCase> {};

// Calls the planning function directly, without HTTP, so each combination of stored version and
// type is checked on its own.
TEST_P(URLSetLoadPlanTable, FollowsTheMemberStore) {
  const auto& c = GetParam();
  seedMemberStore(c.storedVersion, c.storedType);
  EXPECT_EQ(app::planURLSetLoad(memberStore(), 5, "tavi"), c.plan);
}

// The plan starts with true when the stored version or type does not match the document. The two
// values after it are empty where nothing new has to be stored: with version 5 already stored and
// type "nira", only "tavi" is carried. A differing version carries the type along even when the
// type is equal.
INSTANTIATE_TEST_SUITE_P(
    Table, URLSetLoadPlanTable,
    ::testing::Values(PlanCase{"VersionAbsent", std::nullopt, "tavi", {true, 5, "tavi"}},
                      PlanCase{"VersionDiffers", 4, "tavi", {true, 5, "tavi"}},
                      PlanCase{"EqualAndTypeEqual", 5, "tavi", {false, std::nullopt, std::nullopt}},
                      PlanCase{"EqualAndTypeAbsent", 5, std::nullopt, {true, std::nullopt, "tavi"}},
                      PlanCase{"EqualAndTypeDiffers", 5, "nira", {true, std::nullopt, "tavi"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Version 1 and type "nira" match the document and all fourteen addresses are cached with a count
// of 14, so the application starts within the answer to the first request.
TEST_F(UpdateCheckTest, ACurrentCachedSetStartsTheApplicationWithoutADownload) {
  seedMemberStore(1, "nira");
  seedURLCache(14, 14);
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(200, updateXml(21, 1, "nira"));
  EXPECT_EQ(sent().size(), 1u) << "only the update document";
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(check->performerURLType(), "nira");
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://cache.test/call_topPage");
}

// The version stays at 1, so the type alone has to force the download. The start must wait for the
// second answer, and the address then comes from the tavi section and no longer from the complete
// cache.
TEST_F(UpdateCheckTest, AChangedURLTypeForcesADownloadOfThatSection) {
  seedMemberStore(1, "nira");
  seedURLCache(14, 14);
  auto check = makeCheck();
  EXPECT_EQ(check->performerURLType(), "nira");
  check->checkUpdate();
  answerLast(200, updateXml(21, 1, "tavi"));
  EXPECT_EQ(check->performerURLType(), "tavi");
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(starts_, 0);
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://web.test/tavi/call_topPage");
  EXPECT_EQ(versionAtStart_, 1.0);
  EXPECT_EQ(typeAtStart_, "tavi");
}

// The store is read between the two answers, which shows that version 2 is written before the
// download has succeeded. The retry tests build on this order.
TEST_F(UpdateCheckTest, TheMemberStoreTakesTheNewVersionWhenTheURLSetLoadStarts) {
  seedMemberStore(1, "nira");
  seedURLCache(14, 14);
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(200, updateXml(21, 2, "nira"));
  ASSERT_EQ(sent().size(), 2u) << "a new URL-set version forces the download";
  EXPECT_EQ(memberStore().number("versionURLSet"), 2.0) << "taken over as the load starts";
  EXPECT_EQ(memberStore().text("performerURLType"), "nira");
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(versionAtStart_, 2.0);
}

// Traces a failure after the store was updated: 1 and "nira" become 2 and "tavi" when the load
// starts, then the 503 arrives. The failed download leaves the cached addresses untouched, so the
// retry needs one request, making three in total.
TEST_F(UpdateCheckTest, AFailedURLSetDownloadShowsRetryAndTheRetryServesThePreviousCompleteSet) {
  seedMemberStore(1, "nira");
  seedURLCache(14, 14);
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(200, updateXml(21, 2, "tavi"));
  answerLast(503, "busy");
  EXPECT_EQ(starts_, 0);
  EXPECT_EQ(retryStates_, 1);
  // A failed URL set load is reported through the global error handler as well as the retry state,
  // unlike a failed load of the update document.
  EXPECT_EQ(globalErrors().size(), 1u);
  EXPECT_EQ(memberStore().number("versionURLSet"), 2.0);
  EXPECT_EQ(memberStore().text("performerURLType"), "tavi");
  EXPECT_EQ(urlCache().text("call_topPage"), "https://cache.test/call_topPage") << "the cache keeps its set";

  // The retry runs the whole check; the versions are equal now, so the cached set serves.
  check->checkUpdate();
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(sent()[2].request.url, std::string(kUpdateAddress) + "?d=500");
  answerLast(200, updateXml(21, 2, "tavi"));
  EXPECT_EQ(sent().size(), 3u) << "no download";
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://cache.test/call_topPage");
}

// Matching versions do not spare the download when the cache is empty. The four requests are
// document, URL set, document, URL set, so index 3 must be the second try at the set.
TEST_F(UpdateCheckTest, WithNoCacheTheRetryDownloadsTheURLSetAgain) {
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(200, updateXml(21, 1, "nira"));
  failLast();
  ASSERT_EQ(retryStates_, 1);
  check->checkUpdate();
  answerLast(200, updateXml(21, 1, "nira"));
  ASSERT_EQ(sent().size(), 4u);
  EXPECT_EQ(sent()[3].request.url, kURLSetAddress);
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(retryStates_, 1);
  EXPECT_EQ(URLManager::getURL(URLManager::call_topPage), "https://web.test/nira/call_topPage");
}

// A transport failure of the update document leaves the member store and the cache as they were,
// so the second check finds matching versions and starts from the cache.
TEST_F(UpdateCheckTest, ALoadErrorShowsTheRetryStateAndRetryRunsTheWholeCheck) {
  seedMemberStore(1, "nira");
  seedURLCache(14, 14);
  auto check = makeCheck();
  check->checkUpdate();
  failLast();
  EXPECT_EQ(retryStates_, 1);
  EXPECT_EQ(starts_, 0);
  check->checkUpdate();
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].request.url, std::string(kUpdateAddress) + "?d=500");
  answerLast(200, updateXml(21, 1, "nira"));
  EXPECT_EQ(starts_, 1);
  EXPECT_EQ(retryStates_, 1);
}

// The body is well-formed XML, so only the status can make this a failure; if it were parsed, its
// missing version would read as 0 and the URL set load would begin.
TEST_F(UpdateCheckTest, AnErrorStatusIsALoadError) {
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(500, "<html>oops</html>");
  EXPECT_EQ(retryStates_, 1);
  EXPECT_TRUE(globalErrors().empty());
}

// Once a page is showing, a failed check must not replace it, so neither state is entered and no
// further request goes out.
TEST_F(UpdateCheckTest, ALoadErrorAfterAPageHasLoadedIsIgnored) {
  webViewLoaded_ = true;
  auto check = makeCheck();
  check->checkUpdate();
  failLast();
  EXPECT_EQ(retryStates_, 0);
  EXPECT_EQ(updateStates_, 0);
  EXPECT_EQ(sent().size(), 1u);
}

// A document that arrives but cannot be parsed reports a global error line in addition to the
// retry state. Nothing is taken into the member store, since the failure comes before the load is
// planned.
TEST_F(UpdateCheckTest, ADocumentThatIsNotXmlGoesToTheGlobalErrorHandlerAndShowsTheRetryState) {
  auto check = makeCheck();
  check->checkUpdate();
  answerLast(200, "{\"not\":\"xml\"}");
  ASSERT_EQ(globalErrors().size(), 1u);
  EXPECT_NE(globalErrors()[0].find("update document: invalid XML"), std::string::npos);
  EXPECT_EQ(retryStates_, 1);
  EXPECT_EQ(updateStates_ + starts_, 0);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_FALSE(memberStore().has("versionURLSet"));
}

// Destroying the check must close its open request; otherwise a late answer could reach callbacks
// of an object that is gone.
TEST_F(UpdateCheckTest, DroppingTheCheckCancelsItsRequest) {
  auto check = makeCheck();
  check->checkUpdate();
  check.reset();
  EXPECT_EQ(http_.openCount(), 0u);
}

}  // namespace
