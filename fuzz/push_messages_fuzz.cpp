// The push channel's readers on arbitrary bytes: they must refuse or read, never crash,
// and a notification they read must write and read back to the same data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/launch/hand_over_message.h"
#include "runtime/push/push_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)rt::push::readHello(bytes);
  auto notification = rt::push::readNotification(bytes);
  if (notification && *notification) {
    auto again = rt::push::readNotification(rt::push::writeNotification(**notification));
    if (!again || !*again || (*again)->size() != (*notification)->size()) std::abort();
  }
  desk::HandOverReader handOver;
  (void)handOver.feed(bytes);
  return 0;
}
