#pragma once
// The service's state in a test's own folder, seeded from JSON, with the cheapest
// password hashing so that tests stay fast.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "service/state/seed.h"
#include "service/state/service_state.h"
#include "tests/support/temp_folder.h"

namespace service_test {

// Nullptr (and a test failure saying why) when the state cannot be opened or seeded.
inline std::unique_ptr<svc::ServiceState> seededState(const testing_support::TempFolder& dir, std::string_view seedJson) {
  auto opened = svc::ServiceState::open((dir.path() / "s.sqlite").string(), svc::PasswordHasher(svc::PasswordHasher::Cost::Minimum));
  if (!opened) {
    ADD_FAILURE() << "state: " << opened.error().describe();
    return nullptr;
  }
  auto seed = svc::parseSeed(seedJson);
  if (!seed) {
    ADD_FAILURE() << "seed: " << seed.error().describe();
    return nullptr;
  }
  if (!(*opened)->seed(*seed)) {
    ADD_FAILURE() << "seeding failed";
    return nullptr;
  }
  return std::move(*opened);
}

}  // namespace service_test
