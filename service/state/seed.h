#pragma once
// Seed files: the accounts a fresh state starts with (JSON, clear demo passwords that
// are hashed when seeded and never stored).

#include <string_view>

#include "runtime/core/result.h"
#include "service/state/records.h"

namespace svc {

rt::Result<SeedData> parseSeed(std::string_view json);

}  // namespace svc
