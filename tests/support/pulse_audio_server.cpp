#include "tests/support/pulse_audio_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace testing_support {

PulseAudioServer::PulseAudioServer() {
  if (QStandardPaths::findExecutable("pulseaudio").isEmpty()) return;
  const QString dir = QString::fromStdString(folder_.path().string());
  const QString socket = dir + "/pulse.sock";
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("PULSE_RUNTIME_PATH", dir);
  env.insert("HOME", dir);
  server_.setProcessEnvironment(env);
  server_.setProcessChannelMode(QProcess::MergedChannels);
  // norewinds: with rewinds the idle null sink renders 2 s ahead, and the first stream to
  // join waits out those 2 s (its position stands still) before it is read again.
  server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--realtime=no",
                               "--high-priority=no", "-L",
                               "module-null-sink sink_name=speaker norewinds=1", "-L",
                               "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                               "module-sine-source source_name=microphone frequency=440"});
  if (!server_.waitForStarted(5000)) return;
  QDeadlineTimer deadline(5000);
  while (!QFile::exists(socket) && !deadline.hasExpired() && server_.state() == QProcess::Running) QThread::msleep(20);
  if (!QFile::exists(socket)) return;
  qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  running_ = true;
}

PulseAudioServer::~PulseAudioServer() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();  // our own child, by its pid
  if (!server_.waitForFinished(5000)) server_.kill();
  server_.waitForFinished(2000);
}

}  // namespace testing_support
