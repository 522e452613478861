// The store file reader on arbitrary bytes, as a plain store file or the opened seal of
// a protected one holds them: it must refuse with an offset inside the file or read
// values that write and read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/store/store_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto values = rt::store::decodeStoreDocument(text);
  if (!values) {
    if (values.error().offset != rt::Error::kNoOffset && values.error().offset > size) std::abort();
    return 0;
  }
  auto again = rt::store::decodeStoreDocument(rt::store::encodeStoreDocument(*values));
  if (!again || *again != *values) std::abort();
  return 0;
}
