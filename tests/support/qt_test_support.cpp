/*
 * Drives Qt's events from tests through waitUntil, which makes sure of the application object and
 * then alternates short event loops with checks of the condition; runEventsFor is the same wait on
 * a clock.
 */
#include "tests/support/qt_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace desk_test {

QCoreApplication& application() {
  // A program that also links the service's test support may have made it there: one per process.
  if (auto* existing = QCoreApplication::instance()) return *existing;
  // QCoreApplication keeps references to argc and argv, so these must live as long as it does.
  static int argc = 1;
  static char name[] = "lumo_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

bool waitUntil(const std::function<bool()>& done, int limitMs) {
  application();
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

void runEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  // The spare second leaves the condition, not the limit, to end the wait.
  waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

QString certificateDir() {
  const QString fromEnv = qEnvironmentVariable("LUMO_CERTS");
  if (!fromEnv.isEmpty()) return fromEnv;
  return qEnvironmentVariable("LUMO_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/.local/certs");
}

}  // namespace desk_test
