/*
 * Checks the stamp catalogue from its form-encoded answer to the cells and picture addresses built
 * from it. The answer gives a domain and a category list; each category has an optional code, a
 * label and a count, from which keys such as "ct01" and stamp names such as "ct01_3" are made. The
 * pure functions are tested directly with literal lists. The loader tests run on a fake HTTP
 * client and a virtual loop, where a reply takes effect once the loop has run.
 */
#include "app/stamp_catalogue.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::StampCategory;

struct ListCase {
  const char* name;
  const char* list;
  std::vector<StampCategory> categories;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
class CategoryList : public ::testing::TestWithParam<ListCase> {};

TEST_P(CategoryList, SplitsEntriesIntoCodeLabelAndCount) {
  EXPECT_EQ(app::parseCategoryList(GetParam().list), GetParam().categories);
}

// Entries split at commas, codes and labels at colons, counts at dashes, and surplus parts are
// ignored. A count must be numeric throughout, so "9x" gives 0 and not 9. An empty entry between
// commas is kept, which preserves the positions of those after it, while an empty list gives no
// entries.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryList,
    ::testing::Values(
        ListCase{"TwoCoded", "01:A-12,02:B-9", {{"01", "A", 12}, {"02", "B", 9}}},
        ListCase{"WithoutCode", "A-5", {{std::nullopt, "A", 5}}},
        ListCase{"CountMissing", "01:A", {{"01", "A", 0}}},
        ListCase{"CountNotANumber", "01:A-x,02:B-9x", {{"01", "A", 0}, {"02", "B", 0}}},
        ListCase{"LabelEndsAtTheSecondColon", "01:A:rest-3", {{"01", "A", 3}}},
        ListCase{"CountEndsAtTheSecondDash", "03:C-4-9", {{"03", "C", 4}}},
        ListCase{"EmptyEntryKept", "01:A-1,,02:B-2", {{"01", "A", 1}, {std::nullopt, "", 0}, {"02", "B", 2}}},
        ListCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StampCatalogue, ParsesTheFormAnswer) {
  auto catalogue = app::StampCatalogue::parse("domain=https%3A%2F%2Fs.test%2Fst%2F&category=01%3AA-12%2C02%3AB-9");
  ASSERT_TRUE(catalogue) << catalogue.error().describe();
  EXPECT_EQ(catalogue->domain, "https://s.test/st/");
  EXPECT_EQ(catalogue->categories, (std::vector<StampCategory>{{"01", "A", 12}, {"02", "B", 9}}));

  // Both fields are required: either one alone is no catalogue.
  EXPECT_FALSE(app::StampCatalogue::parse("category=01:A-1"));
  EXPECT_FALSE(app::StampCatalogue::parse("domain=D"));
  const auto bad = app::StampCatalogue::parse("domain=D&category=%G1");
  ASSERT_FALSE(bad);
  // The offset counts in the whole answer, not in the field's value: "domain=D&" takes 9
  // characters and "category=" another 9.
  EXPECT_EQ(bad.error().offset, 18u);
}

TEST(StampCatalogue, CategoryKeysHaveTwoDigits) {
  EXPECT_EQ(app::categoryKey(3), "ct03");
  EXPECT_EQ(app::categoryKey(12), "ct12");
  EXPECT_EQ(app::categoryKey(1), "ct01");
}

TEST(StampCatalogue, ATapSelectsTheCodeAsANumberElseThePosition) {
  EXPECT_EQ(app::selectionNumber({"3", "C", 1}, 0), 3);
  EXPECT_EQ(app::selectionNumber({"12", "L", 1}, 0), 12);
  // Positions are passed from zero but numbered from one, so index 4 selects 5.
  EXPECT_EQ(app::selectionNumber({std::nullopt, "N", 1}, 4), 5);
  EXPECT_EQ(app::categoryKey(app::selectionNumber({"3", "C", 1}, 0)), "ct03");
}

// These keys use the code's text unpadded, so code "3" is counted under "ct3", whereas
// categoryKey(3) gives "ct03".
TEST(StampCatalogue, TheCountTableKeysByCodeTextAndAnEntryWithoutCodeByCt) {
  const std::vector<StampCategory> list{{"01", "A", 12}, {std::nullopt, "N", 4}, {"3", "C", 2}};
  EXPECT_EQ(app::countTable(list), (std::map<std::string, int>{{"ct01", 12}, {"ct", 4}, {"ct3", 2}}));
}

TEST(StampCatalogue, TheShownCategoryIsTheFirstOrTheStoredOne) {
  const std::vector<StampCategory> list{{"01", "A", 12}, {"02", "B", 9}, {std::nullopt, "N", 4}};
  EXPECT_EQ(app::categoryToShow(list, std::nullopt), (app::ShownCategory{"ct01", 12}));
  EXPECT_EQ(app::categoryToShow(list, "ct02"), (app::ShownCategory{"ct02", 9}));
  // The entry without code was chosen by its position ("ct03"), but counted under "ct".
  EXPECT_EQ(app::categoryToShow(list, "ct03"), (app::ShownCategory{"ct03", 0}));
  // With nothing stored, the count comes from the first entry itself, so an entry without a code
  // still shows its 4 under the key for position 1.
  EXPECT_EQ(app::categoryToShow({{std::nullopt, "N", 4}}, std::nullopt), (app::ShownCategory{"ct01", 4}));
  // An empty list still yields a usable key, with no stamps to show.
  EXPECT_EQ(app::categoryToShow({}, std::nullopt), (app::ShownCategory{"ct01", 0}));
}

// Twenty rows of three cells lie 352 apart in both directions. From the seventh row on, y has 2
// added: 6 * 352 + 2 = 2114, and the last row is 19 * 352 + 2 = 6690.
TEST(StampCatalogue, TheGridHasSixtyCellsWithTheLowerRowsTwoPixelsDown) {
  const auto& cells = app::POSITION_LIST;
  ASSERT_EQ(cells.size(), 60u);
  EXPECT_EQ(cells[0], (app::StampCell{0, 0}));
  EXPECT_EQ(cells[1], (app::StampCell{352, 0}));
  EXPECT_EQ(cells[17], (app::StampCell{704, 1760})) << "stamp 18";
  EXPECT_EQ(cells[18], (app::StampCell{0, 2114})) << "stamp 19";
  EXPECT_EQ(cells[59], (app::StampCell{704, 6690}));
  const std::vector<int> rows{0,    352,  704,  1056, 1408, 1760, 2114, 2466, 2818, 3170,
                              3522, 3874, 4226, 4578, 4930, 5282, 5634, 5986, 6338, 6690};
  // Dividing the index by three gives the row, so all three cells of a row are checked against one
  // y.
  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].y, rows[i / 3]) << i;
}

TEST(StampCatalogue, ACategoryPlacesItsStampsInTheirCells) {
  const auto stamps = app::categoryStamps("ct02", 9);
  ASSERT_EQ(stamps.size(), 9u);
  EXPECT_EQ(stamps[0].name, "ct02_1");
  EXPECT_EQ(stamps[8].name, "ct02_9");
  // Stamp numbers start at one and cells at zero: stamp 9 is cell 8, in row 2 and column 2, so
  // both coordinates are 2 * 352 = 704.
  EXPECT_EQ(stamps[8].cell, (app::StampCell{704, 704}));
  const auto twelve = app::categoryStamps("ct01", 12);
  EXPECT_EQ(twelve.back().cell.y, 1056) << "rows 0 to 3";
  EXPECT_EQ(app::categoryStamps("ct01", 75).size(), 60u) << "the grid holds 60";
  EXPECT_TRUE(app::categoryStamps("ct01", 0).empty());
}

TEST(StampCatalogue, APictureAddressIsDomainNamePngAndACacheBreaker) {
  EXPECT_EQ(app::pictureName("ct01", 3), "ct01_3");
  // The random source is passed in to make the address predictable; 0.5 becomes 5000, a factor of
  // 10000.
  EXPECT_EQ(app::pictureAddress("https://s.test/st/", "ct01_3", [] { return 0.5; }),
            "https://s.test/st/ct01_3.png?d=5000");
}

class StampCatalogueLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Discards debug output during the test; TearDown restores the previous sink, which is global.
    previous_ = rt::setDebugSink([](std::string_view) {});
  }
  void TearDown() override { rt::setDebugSink(std::move(previous_)); }
  // Replies to the one request sent so far, then runs the loop so that the loader sees the reply
  // before the test goes on.
  void answer(rt::Result<rt::http::Response> result) {
    ASSERT_EQ(http_.sent().size(), 1u);
    ASSERT_TRUE(http_.answer(http_.sent()[0].id, std::move(result)));
    loop_.runPending();
  }

  // Declared before the client, which is built on it, so that the loop is also destroyed after the
  // client.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  rt::DebugSink previous_;
};

TEST_F(StampCatalogueLoaderTest, RequestsTheGatewayHostsCatalogueOnceAndKeepsTheAnswer) {
  app::StampCatalogueLoader loader(http_, "https://gw.test:8443/pelm/gateway", [] { return 0.25; });
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.method, "GET");
  // The scheme, host, port and first path segment come from the gateway address, and the rest of
  // the path is replaced. The number here is the random value times 1000, not 10000 as for
  // pictures: 0.25 gives 250.
  EXPECT_EQ(http_.sent()[0].request.url, "https://gw.test:8443/pelm/fss/16605/asStampInfo?d=250");
  EXPECT_FALSE(loader.catalogue());
  EXPECT_EQ(loader.getStampDomain(), "");
  answer(testing_support::httpResponse(200, "domain=D&category=01:A-12,02:B-9"));
  ASSERT_TRUE(loader.catalogue());
  EXPECT_EQ(loader.getStampDomain(), "D");
  EXPECT_EQ(loader.catalogue()->categories.size(), 2u);
}

struct LoaderFailure {
  const char* name;
  int status;  // 0: transport failure
  const char* body;
};
void PrintTo(const LoaderFailure& c, std::ostream* os) { *os << c.name; }
class StampCatalogueLoaderFailure : public StampCatalogueLoaderTest,
                                    public ::testing::WithParamInterface<LoaderFailure> {};

TEST_P(StampCatalogueLoaderFailure, LeavesTheCatalogueAbsentWithoutRetry) {
  const auto& c = GetParam();
  app::StampCatalogueLoader loader(http_, "https://gw.test/pelm/gateway");
  if (c.status == 0)
    answer(rt::makeError("connection refused"));
  else
    answer(testing_support::httpResponse(c.status, c.body));
  // Ten minutes of virtual time, assuming nothing about when a retry might come, must bring no
  // second request.
  loop_.advance(600'000);
  EXPECT_EQ(http_.sent().size(), 1u);
  EXPECT_FALSE(loader.catalogue());
  EXPECT_EQ(loader.getStampDomain(), "");
}

// The 500 row has a well-formed catalogue as its body, so it is the status that makes it fail.
INSTANTIATE_TEST_SUITE_P(Table, StampCatalogueLoaderFailure,
                         ::testing::Values(LoaderFailure{"TransportFailure", 0, ""},
                                           LoaderFailure{"ErrorStatus", 500, "domain=D&category=01:A-1"},
                                           LoaderFailure{"NotAForm", 200, "<html>"},
                                           LoaderFailure{"NoDomain", 200, "category=01:A-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StampCatalogueLoaderTest, DroppingTheLoaderCancelsItsRequest) {
  { app::StampCatalogueLoader loader(http_, "https://gw.test/pelm/gateway"); }
  EXPECT_EQ(http_.openCount(), 0u);
}

}  // namespace
