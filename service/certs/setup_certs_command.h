#pragma once
// `lumo-service setup-certs [--replace] [DIR]`: makes the local CA and the loopback
// server certificate in DIR (default: the service's certificate folder) and prints the
// settings line the app needs to trust them.

#include <QStringList>

namespace svc {

// `args` are the words after "setup-certs"; returns the process's exit code.
int runSetupCertsCommand(const QStringList& args);

}  // namespace svc
