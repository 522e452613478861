// The text fields' HTML subset on arbitrary bytes (chat lines and profiles carry it):
// never crash, and no run is empty or longer than the input could make it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/display/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const rt::display::TextRuns runs = rt::display::parseHtmlSubset(html, rt::display::TextFormat{});
  std::size_t length = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].text.empty()) std::abort();
    // Adjacent runs of the same look are joined.
    if (i > 0 && runs[i].format == runs[i - 1].format && runs[i].href == runs[i - 1].href) std::abort();
    length += runs[i].text.size();
  }
  // No entity or tag is shorter than what it stands for ("&nbsp;" gives 2 bytes, "<br>"
  // one line break), so the runs never hold more bytes than the input.
  if (length > size) std::abort();
  return 0;
}
