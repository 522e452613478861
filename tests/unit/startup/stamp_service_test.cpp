/*
 * Checks the service that loads the stamp catalogue and passes on picked stamps. Constructing it
 * sends the catalogue request; a good answer reports the domain once through one callback, and
 * from then on stamp names can be turned into picture addresses. A picked name goes out through a
 * second callback after it has been checked. The fixture records both callbacks in vectors, so a
 * test can also show that nothing was reported.
 */
#include "app/stamp_service.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

constexpr const char* kGateway = "https://gw.test:8443/pelm/gateway";
constexpr const char* kCatalogue = "domain=https://img.test/st/&category=01:A-12,02:B-9";

class StampServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = rt::setDebugSink([](std::string_view) {}); }
  void TearDown() override { rt::setDebugSink(std::move(previous_)); }

  // Kept out of SetUp because construction already sends the request, and each test decides when
  // that happens. The callbacks write into the fixture, and the fixed 0.5 makes the request
  // address predictable.
  void makeService() {
    service_ = std::make_unique<app::StampService>(
        http_, kGateway,
        app::StampServiceOutcomes{.domainReady = [this](const std::string& domain) { domains_.push_back(domain); },
                                  .sendStamp = [this](std::string_view name) { sent_.emplace_back(name); }},
        [] { return 0.5; });
  }
  void answer(rt::Result<rt::http::Response> result) {
    ASSERT_EQ(http_.sent().size(), 1u);
    ASSERT_TRUE(http_.answer(http_.sent()[0].id, std::move(result)));
    loop_.runPending();
  }

  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  rt::DebugSink previous_;
  std::unique_ptr<app::StampService> service_;
  std::vector<std::string> domains_;
  std::vector<std::string> sent_;
};

TEST_F(StampServiceTest, HandsTheDomainOverOnceTheCatalogueHasLoadedAndSendsAPickedStamp) {
  makeService();
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.url, "https://gw.test:8443/pelm/fss/16605/asStampInfo?d=500");
  EXPECT_TRUE(domains_.empty()) << "nothing before the answer";
  // Without a domain there is nothing to build on, so even a well-formed name gives no address.
  EXPECT_FALSE(service_->pictureAddressOf("ct01_1", [] { return 0.5; }));

  answer(testing_support::httpResponse(200, kCatalogue));
  EXPECT_EQ(domains_, std::vector<std::string>{"https://img.test/st/"});
  EXPECT_EQ(service_->getStampDomain(), "https://img.test/st/");
  // The random source given to this call is used, not the 0.5 given at construction: 0.25 becomes
  // 2500.
  EXPECT_EQ(service_->pictureAddressOf("ct02_9", [] { return 0.25; }), "https://img.test/st/ct02_9.png?d=2500");
  EXPECT_TRUE(service_->sendCallbackFunc("ct01_3"));
  EXPECT_EQ(sent_, std::vector<std::string>{"ct01_3"});
  loop_.advance(600'000);
  EXPECT_EQ(http_.sent().size(), 1u) << "the catalogue loads once";
  // The later virtual time must not report the domain a second time either.
  EXPECT_EQ(domains_.size(), 1u);
}

struct FailedLoad {
  const char* name;
  int status;  // 0: transport failure
  const char* body;
};
void PrintTo(const FailedLoad& c, std::ostream* os) { *os << c.name; }
class StampServiceFailedLoad : public StampServiceTest, public ::testing::WithParamInterface<FailedLoad> {};

// A failed load is final: no retry follows, the domain callback stays silent, and picture
// addresses remain unavailable.
TEST_P(StampServiceFailedLoad, LeavesStampsAbsentForTheRun) {
  const auto& c = GetParam();
  makeService();
  if (c.status == 0)
    answer(rt::makeError("connection refused"));
  else
    answer(testing_support::httpResponse(c.status, c.body));
  loop_.advance(600'000);
  EXPECT_EQ(http_.sent().size(), 1u);
  EXPECT_TRUE(domains_.empty());
  EXPECT_EQ(service_->getStampDomain(), "");
  EXPECT_FALSE(service_->pictureAddressOf("ct01_1", [] { return 0.5; }));
}

// The 500 row sends the same body that succeeds with status 200, so only the status can cause the
// failure.
INSTANTIATE_TEST_SUITE_P(Table, StampServiceFailedLoad,
                         ::testing::Values(FailedLoad{"TransportFailure", 0, ""},
                                           FailedLoad{"ErrorStatus", 500, kCatalogue},
                                           FailedLoad{"Unreadable", 200, "<html>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StampServiceTest, DroppedBeforeTheAnswerCancelsTheRequest) {
  makeService();
  service_.reset();
  EXPECT_EQ(http_.openCount(), 0u);
  // Runs whatever is still queued, to show that no callback arrives after the service is gone.
  loop_.runPending();
  EXPECT_TRUE(domains_.empty());
}

class StampServiceHostileName : public StampServiceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StampServiceHostileName, NeverBecomesAnAddressNorASentLine) {
  makeService();
  // The catalogue is loaded first, so a refusal below is due to the name and not to a missing
  // domain.
  answer(testing_support::httpResponse(200, kCatalogue));
  EXPECT_FALSE(service_->pictureAddressOf(GetParam(), [] { return 0.5; }));
  EXPECT_FALSE(service_->sendCallbackFunc(GetParam()));
  EXPECT_TRUE(sent_.empty());
}

// The names try to alter the address by path steps, a query, a slash, a space, a fragment, percent
// escapes or a complete address, and one holds non-ASCII bytes. The last consists of ordinary
// letters only, so its length is what gets it refused.
INSTANTIATE_TEST_SUITE_P(Table, StampServiceHostileName,
                         ::testing::Values("", "../secret", "ct01_1.png?x=", "ct01/1", "a b", "ct01_1#", "%2e%2e",
                                           "https://evil.test/x", "ct01_\xE3\x81\x82",
                                           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));

}  // namespace
