#pragma once
// The default places of the service's files for this build: the source tree for a
// developer's build, the installed layout for a package (templates and demo accounts in
// <prefix>/share/lumo, the state in the user's data folder, the certificates that
// `lumo-service setup-certs` makes in the user's config folder). $LUMO_CERTS names the
// certificate folder in both.

#include "service/settings.h"

namespace svc {

DefaultPaths buildDefaultPaths();

}  // namespace svc
