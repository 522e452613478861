#pragma once
// "lumo-service admin ...": asks the running service, over its loopback HTTPS admin
// endpoint, to send a system message to a room, ban a member, end a room, ring a room's
// chime or push a notification to a member's devices, to inject or clear a fault or to set
// a performer's stamp card, or lists the install-attribution reports, the members' reports
// or the granted stamp-card bonuses it stored.

#include <QStringList>

namespace svc {

// `arguments` are those after "admin"; returns the process exit code.
int runAdminCommand(const QStringList& arguments);

}  // namespace svc
