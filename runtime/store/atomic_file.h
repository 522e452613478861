#pragma once
// Whole-file reads and crash-safe replacement for the store files.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::store {

// Replaces `file` with `bytes` so that a crash at any moment leaves either the old or
// the new contents: a temp file beside it (mode 0600) is written and fsynced, renamed
// over `file`, and the folder is fsynced so the rename itself is durable.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole file, nullopt when it does not exist, an error when it cannot be read or
// is larger than `maxBytes`.
Result<std::optional<std::string>> readWholeFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace rt::store
