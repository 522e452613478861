/*
 * Builds page addresses and splits their queries into pairs that keep order and repeated names.
 * Writing escapes values so that a separator inside one cannot start a new pair; reading cuts the
 * query out before decoding it as a form.
 */
#include "app/web/page_address.h"

#include "app/utils/external_logger.h"
#include "app/utils/password_redaction.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/percent_coding.h"

namespace app::web {

std::string encodeQueryValue(std::string_view value) {
  const std::string kept = rt::text::percentEncode(value, rt::text::PercentSet::Escape);
  std::string out;
  out.reserve(kept.size());
  for (char c : kept) {
    // The Escape set leaves "+" as it is, and form decoding would turn it into a space.
    if (c == '+')
      out += "%2B";
    else
      out.push_back(c);
  }
  return out;
}

std::string generateUrl(std::string_view address, const QueryPairs& parameters) {
  std::string url = std::string(address) + "?webview=1";
  // This build takes the Android pages.
  constexpr std::string_view kMarker = "?webview=1";
  // The search cannot fail, as the marker was appended just above.
  url.replace(url.find(kMarker), kMarker.size(), "?webview=android");
  // Names go in unencoded. "/a" with the pair q, "1+2" gives "/a?webview=android&q=1%2B2".
  for (const auto& [name, value] : parameters) url += "&" + name + "=" + encodeQueryValue(value);
  return url;
}

QueryPairs parseQuery(std::string_view address) {
  const auto question = address.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = address.substr(question + 1);
  // "/p?&a=1#top" is cut to "&a=1" here and to "a=1" by the next step.
  if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  if (!query.empty() && query.front() == '&') query.remove_prefix(1);
  auto fields = rt::text::decodeForm(query);
  if (!fields) {
    ExternalLogger::log(loggableAddress(address));
    ExternalLogger::log(fields.error().message);
    ExternalLogger::log(fields.error().describe());
    return {};
  }
  QueryPairs pairs;
  pairs.reserve(fields->size());
  for (auto& f : *fields) pairs.emplace_back(std::move(f.name), std::move(f.value));
  return pairs;
}

// A missing name and an empty value look the same to the caller.
std::string queryValue(const QueryPairs& pairs, std::string_view name) {
  for (const auto& [n, v] : pairs)
    if (n == name) return v;
  return {};
}

std::string loggableAddress(std::string_view address) { return stripPasswords(address); }

}  // namespace app::web
