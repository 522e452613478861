#pragma once
// The addresses the app builds for its pages and reads back from them: the app's query
// ("?webview=android" and percent-encoded pairs), the query of an address as ordered pairs,
// and the form of an address that may be written to a log (no password in it).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::web {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes `value` as UTF-8, keeping ASCII letters, digits and @ - _ . * /; "+" is
// written as %2B so that no reader takes it for a space.
std::string encodeQueryValue(std::string_view value);

// `address` + "?webview=android", then "&name=value" for each pair in order (values
// encoded as encodeQueryValue does). An address holding a "?" already gets a second one.
std::string generateUrl(std::string_view address, const QueryPairs& parameters = {});

// The form-encoded query of `address` (after its first "?", up to any "#"; a "?&" start is
// read as "?"). No query gives no pairs; a query that does not decode gives no pairs and
// three log lines: the address (without passwords), the error and where it lies.
QueryPairs parseQuery(std::string_view address);
// The value of the first pair named `name`, or the empty text.
std::string queryValue(const QueryPairs& pairs, std::string_view name);

// `address` with every password value replaced, for log lines.
std::string loggableAddress(std::string_view address);

}  // namespace app::web
