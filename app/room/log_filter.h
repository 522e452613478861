#pragma once
// The member's blocked handles, kept in the local store "filter_items" under
// "handle_names". Emptied at each room entry, so a block lasts one stay. A store that
// cannot be opened or written leaves the list as it was, with a debug line.

#include <string>
#include <string_view>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "runtime/store/store.h"

namespace app {

class LogFilter {
 public:
  explicit LogFilter(const rt::store::StoreFolder& stores) : stores_(stores) {}

  // Appends the handle unless it is listed already (exact text).
  void addFilterItems(std::string_view handle);
  // Empties the list when one exists.
  void clearFilterItems();
  std::vector<std::string> items() const;
  // The log without the entries whose handle is listed; the log itself with none listed.
  ChatLog execute(const ChatLog& log) const;

 private:
  const rt::store::StoreFolder& stores_;
};

}  // namespace app
