#pragma once
// Store names come from the app ("pelm.member.16605") and become file names in the data
// folder. The mapping is injective and can never leave the folder: bytes other than
// letters, digits, '-', '_' and a non-leading '.' are written as %XX, so "/", "..",
// NUL and '%' itself never reach the file system unescaped.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::store {

// Longest accepted name after escaping; leaves room for suffixes under the usual
// 255-byte file name limit.
inline constexpr std::size_t kMaxEscapedNameBytes = 200;

// The escaped base file name of a store (no suffix); an error for an empty name or one
// too long once escaped.
Result<std::string> escapeStoreName(std::string_view name);

}  // namespace rt::store
