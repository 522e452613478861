/*
 * Reads design files from a folder on disk as raw bytes; a refused name or a file that will not
 * open comes back as an error result.
 */
#include "runtime/display/design_source.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace rt::display {

bool isDesignFileName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

Result<std::string> DesignDirectory::read(std::string_view name) const {
  if (!isDesignFileName(name)) return makeError("\"" + std::string(name) + "\" is not a design file name");
  std::ifstream in(folder_ + "/" + std::string(name), std::ios::binary);
  if (!in) return makeError("cannot open design file " + folder_ + "/" + std::string(name));
  std::ostringstream all;
  // An empty file inserts nothing and sets a fail bit on this local stream only, so the caller
  // gets an empty string.
  all << in.rdbuf();
  return all.str();
}

}  // namespace rt::display
