/*
 * Turns a signal into a byte on a socket pair, which a notifier reads on the Qt loop, where
 * ordinary code may run. The QCoreApplication must exist before quitOnSignal() is called, because
 * it owns the notifier.
 */
#include "service/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace svc {

namespace {

int signalPipe[2] = {-1, -1};

// Does nothing but write(), which is allowed inside a signal handler; Qt calls and allocation are
// not.
void onSignal(int) {
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
}

}  // namespace

bool quitOnSignal(std::function<void()> beforeQuit) {
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                   [beforeQuit = std::move(beforeQuit)] {
                     char byte;
                     (void)!::read(signalPipe[0], &byte, 1);
                     if (beforeQuit) beforeQuit();
                     QCoreApplication::quit();
                   });
  // Handlers go in last, when the pair and its reader are ready.
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return true;
}

}  // namespace svc
