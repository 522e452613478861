// Design files as the loader reads them: the bytes up to the first NUL are "fuzz.json",
// the rest "part.json", which the first may include; the palette is the shipped one. A
// file the loader takes must build a tree it can check requirements on.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/display/design_loader.h"

namespace {

class MemorySource final : public rt::display::DesignSource {
 public:
  rt::Result<std::string> read(std::string_view name) const override {
    if (name == rt::display::DesignLoader::kPaletteFile) return palette;
    if (name == "fuzz.json") return main;
    if (name == "part.json") return part;
    return rt::makeError("no design file " + std::string(name));
  }
  std::string palette, main, part;
};

std::string shippedPalette() {
  std::ifstream in(LUMO_DESIGN_DIR "/palette.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string palette = shippedPalette();
  MemorySource source;
  source.palette = palette;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto nul = bytes.find('\0');
  source.main = std::string(bytes.substr(0, nul));
  if (nul != std::string_view::npos) source.part = std::string(bytes.substr(nul + 1));
  rt::display::DesignLoader loader(source);
  const rt::display::Requirement needs[] = {{"a_mc", rt::display::ElementKind::Clip, 2},
                                            {"a_mc.b_txt", rt::display::ElementKind::Text, 1}};
  if (auto root = loader.load("fuzz.json")) (void)rt::display::checkRequirements(**root, needs);
  return 0;
}
