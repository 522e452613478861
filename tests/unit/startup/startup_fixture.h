#pragma once
// What the start-up tests share: a virtual loop, the fake HTTP client bound to the JSON
// loader, a temp store folder bound to the URL manager, the debug lines, and the global
// error handler registered (so load failures show as its lines). Process-wide state is
// reset after each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "app/startup/url_manager.h"
#include "app/utils/external_logger.h"
#include "app/utils/json_config.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/store/store.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/temp_folder.h"

namespace startup_test {

inline constexpr const char* kWebHost = "https://web.test";
inline constexpr const char* kURLSetAddress = "https://web.test/apk/QuonURLSet.json";

// A URL-set section with every field: "_call_topPage" -> "<prefix>call_topPage", ...
inline rt::text::Json fullSection(const std::string& prefix) {
  rt::text::Json section = rt::text::Json::object();
  for (const auto key : app::URLManager::URL_KEYS) section["_" + std::string(key)] = prefix + std::string(key);
  return section;
}

inline std::string urlSetDocument() {
  return rt::text::writeJson({{"nira", fullSection("https://web.test/nira/")}, {"tavi", fullSection("https://web.test/tavi/")}});
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
    app::ExternalLogger::registerGlobalErrorHandler();
    app::JsonConfig::configure(http_);
    app::URLManager::configure(stores_, kWebHost);
  }
  void TearDown() override {
    app::URLManager::resetForTest();
    app::JsonConfig::resetForTest();
    app::ExternalLogger::shutdown();
    rt::setDebugSink(std::move(previousSink_));
  }

  const std::vector<testing_support::FakeHttpClient::Sent>& sent() const { return http_.sent(); }
  // Answers the latest request and runs the loop.
  void answerLast(int status, std::string body) {
    ASSERT_FALSE(sent().empty());
    ASSERT_TRUE(http_.answer(sent().back().id, status, std::move(body)));
    loop_.runPending();
  }
  void failLast() {
    ASSERT_FALSE(sent().empty());
    ASSERT_TRUE(http_.answer(sent().back().id, rt::makeError("connection refused")));
    loop_.runPending();
  }

  bool debugHas(const std::string& text) const {
    return std::any_of(debug_.begin(), debug_.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }
  // The lines the global error handler wrote for load failures.
  std::vector<std::string> globalErrors() const {
    std::vector<std::string> out;
    for (const auto& line : debug_)
      if (line.rfind("[ERROR]\tapp::UnhandledLoadError\t", 0) == 0) out.push_back(line);
    return out;
  }

  rt::store::Store urlCache() { return std::move(stores_.open(app::StoreNames::urlCache(app::PelmResources::OWNER_CODE)).value()); }
  rt::store::Store memberStore() { return std::move(stores_.open(app::StoreNames::member(app::PelmResources::OWNER_CODE)).value()); }
  // Fills the URL cache with `entries` of the fourteen keys and the given "urlNum".
  void seedURLCache(std::size_t entries, double urlNum, const std::string& prefix = "https://cache.test/") {
    auto store = urlCache();
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string key(app::URLManager::URL_KEYS[i]);
      store.setText(key, prefix + key);
    }
    store.setNumber(std::string(app::StoreNames::URL_CACHE_URL_NUM), urlNum);
    ASSERT_TRUE(store.close());
  }

  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  testing_support::TempFolder dir_;
  rt::store::StoreFolder stores_{dir_.path()};
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

}  // namespace startup_test
