#pragma once
// What the tests on Qt share: one QCoreApplication for the whole binary, bounded waits
// that keep Qt's events flowing, and the local test certificates.

#include <functional>

#include <QCoreApplication>
#include <QString>

namespace desk_test {

// The application object, created on first use and kept for the life of the process.
QCoreApplication& application();

// Runs Qt's events until `done` holds or `limitMs` has passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int limitMs = 5000);
// Runs Qt's events for `ms` milliseconds.
void runEventsFor(int ms);

// The directory of the local test CA and server certificate (ca.pem, server.pem,
// server.key): $LUMO_CERTS, else .local/certs in the source tree.
QString certificateDir();

}  // namespace desk_test
