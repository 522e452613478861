/*
 * Assembles endpoint addresses and draws random numbers for their queries.
 */
#include "app/performer/site_address.h"

#include <random>

#include "app/platform/deployment_settings.h"

namespace app::performer {

std::string siteUrl(std::string_view host, std::string_view path, const rt::text::FormFields& query) {
  std::string url = addressOn(host, path);
  if (!query.empty()) url += "?" + rt::text::encodeForm(query);
  return url;
}

std::int64_t cacheBreaker(std::int64_t bound) {
  // Seeded once per thread, so concurrent callers share no generator state.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  // The distribution includes both ends, hence bound - 1: 10000 gives 0 to 9999. The bound must be
  // at least 1.
  return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(generator);
}

}  // namespace app::performer
