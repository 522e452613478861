#pragma once
// One running lumo-app per user and data folder. A second start hands its arguments
// (a launch string from a link, a push launch) to the running instance over a local
// socket and exits; the running instance gets them as a later launch event.
//
// The socket lives in a folder only the user can enter ($XDG_RUNTIME_DIR, else a 0700
// folder of its own in the temp folder, checked to be the user's), and its name holds a
// hash of the data folder, so two instances with different data folders never meet. A
// socket file left by an instance that died is taken over. Peers are bounded in size
// and time; one that sends anything but a well-formed message is dropped.
//
//   QApplication app(argc, argv);
//   const QString name = desk::SingleInstance::nameFor(dataDir);
//   if (desk::SingleInstance::handOver(name, app.arguments().mid(1), 3000)) return 0;
//   desk::SingleInstance instance(name, [&](QStringList args) { /* later launch event */ });

#include <QLocalServer>
#include <QString>
#include <QStringList>

#include <functional>

namespace desk {

class SingleInstance {
 public:
  using OnStart = std::function<void(QStringList args)>;
  static constexpr int kPeerTimeoutMs = 5'000;
  static constexpr int kMaxPeers = 8;

  // The socket for `dataDir`; empty when no private folder can be had (the caller then
  // runs without hand-over).
  static QString nameFor(const QString& dataDir);
  // True when a running instance took `args` within `timeoutMs`. Needs a
  // QCoreApplication; blocks the calling thread.
  static bool handOver(const QString& name, const QStringList& args, int timeoutMs);

  // Listens on `name` (taking over a stale socket file); `onStart` runs on the Qt event
  // loop with the arguments of each later start.
  SingleInstance(const QString& name, OnStart onStart);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isListening() const { return server_.isListening(); }
  QString errorString() const { return server_.errorString(); }

 private:
  void accept();

  QLocalServer server_;
  OnStart onStart_;
  int peers_ = 0;
};

}  // namespace desk
