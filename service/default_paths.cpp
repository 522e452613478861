/*
 * Chooses the service's default folders when it is built: LUMO_SOURCE_DIR decides between source
 * tree and installed layout.
 */
#include "service/default_paths.h"

#include <QString>
#include <QtGlobal>

#include "desktop/runtime/install_paths.h"

namespace svc {

DefaultPaths buildDefaultPaths() {
  // Empty both when the variable is unset and when it is set to nothing, so either way the build's
  // own default folder is used.
  const QString certsFromEnvironment = qEnvironmentVariable("LUMO_CERTS");
#ifdef LUMO_SOURCE_DIR
  const std::string source = LUMO_SOURCE_DIR;
  return sourceTreePaths(certsFromEnvironment.isEmpty() ? source + "/.local/certs" : certsFromEnvironment.toStdString(),
                         source);
#else
  const auto share = desk::installedDataDir();
  return {certsFromEnvironment.isEmpty() ? (desk::userConfigDir("lumo-service") / "certs").string()
                                          : certsFromEnvironment.toStdString(),
          desk::userDataDir("lumo-service").string(), (share / "site").string(), (share / "demo_seed.json").string()};
#endif
}

}  // namespace svc
