#pragma once
// The certificate authorities every TLS client of the desktop trusts: the system's store
// plus the CA certificates of the settings' trust file.

#include <QList>
#include <QSslCertificate>
#include <string>
#include <string_view>

namespace desk {

// `trustFile` empty: the system's store alone. A file that holds no certificate leaves a
// debug line ("<who>: the trust file … holds no certificate") and the system's store.
QList<QSslCertificate> trustedAuthorities(const std::string& trustFile, std::string_view who);

}  // namespace desk
