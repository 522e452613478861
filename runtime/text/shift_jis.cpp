#include "runtime/text/shift_jis.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/text/utf8.h"

namespace rt::text {
namespace {

constexpr std::size_t kReplacementBytes = 1;  // "?"

class Converter {
 public:
  Converter() : handle_(iconv_open("CP932", "UTF-8")) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t handle() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

Result<std::size_t> shiftJisByteCount(std::string_view utf8) {
  Converter converter;
  if (!converter.ok()) return makeError(std::string("iconv cannot convert UTF-8 to CP932: ") + std::strerror(errno));

  // iconv's interface takes a non-const input pointer but only reads through it.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  std::size_t count = 0;
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(converter.handle(), &in, &inLeft, &out, &outLeft);
    count += sizeof buffer - outLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL)
      return makeError(std::string("iconv failed: ") + std::strerror(errno),
                       utf8.size() - inLeft);
    // Not in the code page (EILSEQ) or not UTF-8 (EILSEQ, or EINVAL when cut short at the
    // end): one replacement character for the whole sequence, or for one broken byte.
    std::size_t skipped = utf8SequenceLength(std::string_view(in, inLeft));
    if (skipped == 0) skipped = 1;
    in += skipped;
    inLeft -= skipped;
    count += kReplacementBytes;
  }
  return count;
}

}  // namespace rt::text
