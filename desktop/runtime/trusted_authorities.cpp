/*
 * Builds a certificate list from the system store and appends the PEM certificates read from the
 * trust file.
 */
#include "desktop/runtime/trusted_authorities.h"

#include <QSslConfiguration>

#include "runtime/core/debug_output.h"

namespace desk {

QList<QSslCertificate> trustedAuthorities(const std::string& trustFile, std::string_view who) {
  QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
  if (trustFile.empty()) return authorities;
  // FixedString takes the path literally, so a * or [ in it is no pattern. A missing file also
  // gives an empty list.
  const auto extra = QSslCertificate::fromPath(QString::fromStdString(trustFile), QSsl::Pem,
                                               QSslCertificate::PatternSyntax::FixedString);
  if (extra.isEmpty())
    rt::debugOut(std::string(who) + ": the trust file " + trustFile + " holds no certificate; only the system store is trusted");
  return authorities + extra;
}

}  // namespace desk
