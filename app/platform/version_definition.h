#pragma once
// The build's version record: the platform name ("Android", "iOS", or "test" for the
// platform-neutral application object) and the build version compared with the
// update document.

#include <string>

namespace app {

struct VersionDefinition {
  VersionDefinition(std::string os, double version) : os(std::move(os)), version(version) {}

  std::string os;
  double version;

  bool operator==(const VersionDefinition& other) const = default;
};

}  // namespace app
