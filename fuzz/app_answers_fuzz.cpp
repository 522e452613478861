// The app's readers of what the service's web host and a browser hand it: the update
// document, launch strings, the stamp catalogue, the product list, the stamp card's
// answers, a section of the URL-set document, the profile line's answer and the
// deployment settings file. The first byte picks the reader, the rest is its input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/startup/launch_parameters.h"
#include "app/performer/stamp_card_requests.h"
#include "app/platform/purchase_item_list.h"
#include "app/stamp_catalogue.h"
#include "app/performer/profile_line_save.h"
#include "app/platform/deployment_settings.h"
#include "app/startup/update_document.h"
#include "app/startup/url_json.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

rt::http::Response answer(std::string_view body) {
  rt::http::Response r;
  r.status = 200;
  r.body = std::string(body);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rt::setDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 9) {
    case 0:
      (void)app::UpdateDocument::parse(text);
      break;
    case 1:
      (void)app::processInvokeParameter({std::string(text)});
      break;
    case 2:
      if (auto catalogue = app::StampCatalogue::parse(text)) {
        const auto table = app::countTable(catalogue->categories);
        const auto shown = app::categoryToShow(catalogue->categories, std::nullopt);
        (void)table;
        (void)app::categoryStamps(shown.key, shown.count);
        for (std::size_t i = 0; i < catalogue->categories.size(); ++i)
          (void)app::categoryKey(app::selectionNumber(catalogue->categories[i], i));
      }
      break;
    case 3:
      (void)app::parsePurchaseItemList(text);
      break;
    case 4:
      (void)app::performer::readStampState(answer(text));
      (void)app::performer::readStampAdd(answer(text));
      break;
    case 5:
      (void)app::performer::readStampBonus(answer(text));
      break;
    case 6: {
      // The URL set's document as the web host answers it, one section filled from it.
      rt::VirtualLoop loop;
      testing_support::FakeHttpClient http(loop);
      app::JsonConfig::resetForTest();
      app::JsonConfig::configure(http);
      {
        app::URLJson urls("https://127.0.0.1:8443/apk/QuonURLSet.json", size > 1 && data[1] % 2 ? "tavi" : "nira");
        if (!http.sent().empty()) http.answer(http.sent()[0].id, 200, std::string(text));
        loop.runPending();
        for (const auto& field : app::URLJson::FIELDS) (void)urls.field(field.substr(1));
      }
      app::JsonConfig::resetForTest();
      break;
    }
    case 7:
      (void)app::performer::readProfileLineAnswer(answer(text));
      break;
    default:
      (void)app::parseDeploymentSettings(text, app::DeploymentSettings{});
      break;
  }
  return 0;
}
