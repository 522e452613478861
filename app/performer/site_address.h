#pragma once
// Addresses of the service's small performer endpoints: a host from the settings, a
// path and a query whose values are percent-encoded as UTF-8, in the order given.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/text/form_coding.h"

namespace app::performer {

// host (trailing "/" dropped) + path, then "?" + the encoded query when it has fields.
std::string siteUrl(std::string_view host, std::string_view path, const rt::text::FormFields& query = {});

// A random whole number in [0, bound), the "d" that keeps caches from answering.
std::int64_t cacheBreaker(std::int64_t bound);

}  // namespace app::performer
