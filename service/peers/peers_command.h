#pragma once
// "lumo-service peers ...": runs a scripted performer and scripted members against a
// running service, with the accounts (and their demo passwords) taken from a seed file,
// until they are done or Ctrl-C.

#include <QStringList>

namespace svc {

int runPeersCommand(const QStringList& arguments);

}  // namespace svc
