#pragma once
// A local certificate authority and a loopback server certificate signed by it, for a user
// who runs the service outside the source tree (`lumo-service setup-certs DIR`). The app
// trusts only that CA, through its trustFile setting; nothing enters the system's store.

#include <filesystem>
#include <string>

#include "runtime/core/result.h"

namespace svc::certs {

struct LocalCertificates {
  std::filesystem::path caFile;    // ca.pem: what the app's trustFile names
  std::filesystem::path certFile;  // server.pem: the service's certFile
  std::filesystem::path keyFile;   // server.key (mode 0600): the service's keyFile
};

// Makes DIR (mode 0700) with ca.pem, server.pem and server.key for 127.0.0.1, ::1 and
// localhost, valid for ten years. Existing files are replaced only when `replace` is set.
rt::Result<LocalCertificates> makeLocalCertificates(const std::filesystem::path& dir, bool replace = false);

}  // namespace svc::certs
