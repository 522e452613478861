// The in-place reading of AMF0 on arbitrary bytes: it must refuse or decode, never
// crash; every text it gives lies inside the input, walking, keyed and indexed access
// agree, and the owning copy encodes and decodes back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkWithin(std::string_view text, const std::uint8_t* data, std::size_t size) {
  if (text.empty()) return;
  const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
  check(begin >= data && begin + text.size() <= data + size);
}

void walk(rt::amf0::ValueView v, const std::uint8_t* data, std::size_t size) {
  checkWithin(v.text(), data, size);
  checkWithin(v.className(), data, size);
  checkWithin(v.key(), data, size);
  std::size_t index = 0;
  for (rt::amf0::ValueView child : v) {
    const rt::amf0::ValueView byIndex = v[index];
    check(byIndex.type() == child.type() && byIndex.key().data() == child.key().data());
    if (v.hasProperties()) check(v.has(child.key()) && v[child.key()].key() == child.key());  // the first of that name
    walk(child, data, size);
    ++index;
  }
  check(index == v.size());
  check(v[index].isUndefined());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::amf0::DecodeLimits limits;
  limits.maxNodes = 20'000;  // keeps each run fast; the bound itself is what is tested
  rt::amf0::Reader reader(rt::amf0::Bytes(data, size), limits);
  rt::amf0::Document document, again;
  while (!reader.atEnd()) {
    auto view = reader.nextView(document);
    if (!view.ok()) {
      check(view.error().offset <= size);
      check(document.root().isUndefined());
      break;
    }
    walk(*view, data, size);
    const rt::amf0::Value value = view->toValue();
    auto bytes = rt::amf0::encode(value);
    if (!bytes.ok()) continue;  // e.g. a copy made by references nests deeper than the encoder allows
    auto reread = rt::amf0::decodeView(*bytes, again, limits);
    check(reread.ok() && reread->toValue() == value);
  }
  return 0;
}
