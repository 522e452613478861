#pragma once
// What the interop tests run: a private nginx with the RTMP module (and a TLS front for
// RTMPS) on free loopback ports, ffmpeg/ffprobe processes with time limits, a test CA,
// and a short generated H.264 + Speex stream as FLV tags.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "runtime/net/rtmp/flv_tag.h"
#include "tests/support/qt_test_support.h"

namespace interop {

// The tools the tests need that are not installed, as Debian package names.
std::vector<std::string> missingPackages();

using desk_test::waitUntil;

class Environment {
 public:
  Environment();
  ~Environment();

  // Writes certificates and config, starts nginx and waits for its ports. Empty on success.
  std::string start();

  int rtmpPort() const { return rtmpPort_; }
  int rtmpsPort() const { return rtmpsPort_; }
  std::string caFile() const;
  QString dir() const { return dir_.path(); }
  // The lines nginx has logged so far.
  std::string log() const;

  // Runs a program to its end within `limitMs`; its exit code, or -1 when it was killed.
  int run(const QString& program, const QStringList& args, int limitMs, std::string* output = nullptr);
  // Starts a program in the background; it is killed by its pid when the test ends.
  QProcess& startBackground(const QString& program, const QStringList& args);

  // The test stream: 2 s of 160x120 H.264 at 15 fps with Speex sound, made by ffmpeg.
  const std::string& flvFile();

 private:
  bool waitForPort(int port, int limitMs);

  QTemporaryDir dir_;
  int rtmpPort_ = 0;
  int rtmpsPort_ = 0;
  std::unique_ptr<QProcess> nginx_;
  std::vector<std::unique_ptr<QProcess>> background_;
  std::string flv_;
};

}  // namespace interop
