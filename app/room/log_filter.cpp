/*
 * Keeps a list of handles in a local store and drops their lines from a copy of the chat log. The
 * list is not held in memory: each call opens the store anew, so a handle added by one call is
 * seen by the next filtering. Both changes to the list go through one helper that writes, flushes
 * and closes.
 */
#include "app/room/log_filter.h"

#include <algorithm>

#include "app/chat/string_util.h"
#include "app/resource/store_names.h"
#include "app/utils/external_logger.h"

namespace app {

namespace {

// Replaces the whole stored list, so callers pass the complete new one. A failed flush is only
// logged; the store is closed either way.
void save(rt::store::Store& store, std::vector<std::string> items) {
  store.setTextList(std::string(StoreNames::FILTER_HANDLE_NAMES), std::move(items));
  if (auto flushed = store.flush(); !flushed) ExternalLogger::warn("blocked handles not stored: " + flushed.error().describe());
  (void)store.close();
}

}  // namespace

std::vector<std::string> LogFilter::items() const {
  auto store = stores_.open(StoreNames::FILTER);
  if (!store) return {};
  auto list = store->textList(StoreNames::FILTER_HANDLE_NAMES);
  return list ? std::vector<std::string>(list->begin(), list->end()) : std::vector<std::string>{};
}

void LogFilter::addFilterItems(std::string_view handle) {
  auto store = stores_.open(StoreNames::FILTER);
  if (!store) return ExternalLogger::warn("blocked handles not opened: " + store.error().describe());
  auto list = store->textList(StoreNames::FILTER_HANDLE_NAMES);
  std::vector<std::string> items = list ? std::vector<std::string>(list->begin(), list->end()) : std::vector<std::string>{};
  // A handle already listed returns here, before anything is written, which keeps the list free of
  // duplicates.
  if (std::find(items.begin(), items.end(), handle) != items.end()) return;
  items.emplace_back(handle);
  save(*store, std::move(items));
}

void LogFilter::clearFilterItems() {
  auto store = stores_.open(StoreNames::FILTER);
  if (!store || !store->has(StoreNames::FILTER_HANDLE_NAMES)) return;
  save(*store, {});
}

ChatLog LogFilter::execute(const ChatLog& log) const {
  const auto blocked = items();
  if (blocked.empty()) return log;
  ChatLog shown;
  for (const auto& entry : log) {
    // Entries keep their handle escaped; a listed handle is compared in the same form.
    const bool listed = std::any_of(blocked.begin(), blocked.end(), [&](const std::string& handle) {
      return entry.handle == handle || entry.handle == StringUtil::escape(handle);
    });
    if (!listed) shown.push_back(entry);
  }
  return shown;
}

}  // namespace app
