/*
 * Sets up a private nginx on loopback for RTMP tests, with a plain RTMP port and a TLS port that
 * forwards to it. A caller can first ask which packages are absent, then call start(), which makes
 * the certificates, picks the ports, writes the config and waits until both ports answer.
 * Certificates, config, log and test clip share one temporary directory, so caFile() names a real
 * file only after start() has made the CA. Short commands go through run(), long-lived ones
 * through startBackground(), and the destructor ends whatever still runs.
 */
#include "tests/e2e/rtmp_interop/interop_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace interop {
namespace {
const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
const char* kStreamModule = "/usr/lib/nginx/modules/ngx_stream_module.so";

// Listening on port 0 lets the system choose a free port. The probe closes on return so that nginx
// can bind the number; 0 means that none was found.
int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

QString nginxProgram() {
  const QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
  if (!found.isEmpty()) return found;
  // /usr/sbin is often not on an ordinary user's PATH, so it is searched separately.
  return QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin")});
}

bool writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}
}  // namespace

std::vector<std::string> missingPackages() {
  std::vector<std::string> missing;
  if (nginxProgram().isEmpty()) missing.push_back("nginx");
  if (!QFileInfo::exists(kRtmpModule)) missing.push_back("libnginx-mod-rtmp");
  if (!QFileInfo::exists(kStreamModule)) missing.push_back("libnginx-mod-stream");
  // The tests need both programs, but one package supplies them, so it is listed once.
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    missing.push_back("ffmpeg");
  if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) missing.push_back("openssl");
  return missing;
}

Environment::Environment() { desk_test::application(); }

Environment::~Environment() {
  // Programs that have already ended are skipped; the others get up to three seconds to disappear
  // after the kill.
  for (auto& p : background_) {
    if (p->state() != QProcess::NotRunning) {
      p->kill();  // by its own pid
      p->waitForFinished(3000);
    }
  }
  if (nginx_ && nginx_->state() != QProcess::NotRunning) {
    nginx_->kill();
    nginx_->waitForFinished(3000);
  }
}

std::string Environment::caFile() const { return (dir_.path() + QStringLiteral("/ca.pem")).toStdString(); }

std::string Environment::log() const {
  QFile f(dir_.path() + QStringLiteral("/error.log"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Returns the program's exit code, or -1 if it did not start, crashed or ran past limitMs. After a
// timeout the output printed so far is still handed over; if the start failed, output is left
// untouched.
int Environment::run(const QString& program, const QStringList& args, int limitMs, std::string* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000)) return -1;
  const bool finished = waitUntil([&] { return p.state() == QProcess::NotRunning; }, limitMs);
  if (!finished) {
    p.kill();
    p.waitForFinished(3000);
  }
  if (output) *output = p.readAll().toStdString();
  return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QProcess& Environment::startBackground(const QString& program, const QStringList& args) {
  // The vector holds pointers, so the returned reference stays valid when later calls make the
  // vector grow. The Environment keeps ownership.
  background_.push_back(std::make_unique<QProcess>());
  QProcess& p = *background_.back();
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForStarted(5000);
  return p;
}

bool Environment::waitForPort(int port, int limitMs) {
  return waitUntil(
      [port] {
        // Each try uses a fresh socket and waits at most 100 ms, so a refused connection is simply
        // tried again until limitMs.
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return s.waitForConnected(100);
      },
      limitMs);
}

// Returns an empty string on success, otherwise the reason for the failure.
std::string Environment::start() {
  if (!dir_.isValid()) return "no temporary directory";
  const QString d = dir_.path();
  // A private CA and a loopback certificate for the TLS front.
  const QString openssl = QStringLiteral("openssl");
  if (run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=interop test CA",
                    "-keyout", d + "/ca.key", "-out", d + "/ca.pem"},
          30000) != 0)
    return "openssl could not make the test CA";
  // Clients connect to an IP address, and TLS checks that against an IP entry in subjectAltName,
  // not against the common name.
  writeFile(d + "/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  if (run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", d + "/server.key",
                    "-out", d + "/server.csr"},
          30000) != 0 ||
      run(openssl, {"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                    "-CAcreateserial", "-days", "2", "-extfile", d + "/server.ext", "-out", d + "/server.pem"},
          30000) != 0)
    return "openssl could not make the server certificate";

  rtmpPort_ = freePort();
  rtmpsPort_ = freePort();
  // Each probe has closed before the next opens, so the system may give the same number twice;
  // nginx could not listen on it for both servers.
  if (!rtmpPort_ || !rtmpsPort_ || rtmpPort_ == rtmpsPort_) return "no free loopback port";
  QDir().mkpath(d + "/logs");
  // Without daemon and master process, nginx stays the one child started here, so killing nginx_
  // ends it. The first arg() fills %1 to %3 together; the next fills the lowest marker left, %4,
  // in both places, so the TLS server forwards to the port that the RTMP server listens on. The
  // last one fills %5.
  const QString config = QStringLiteral(
                             "daemon off;\n"
                             "master_process off;\n"
                             "error_log %1/error.log info;\n"
                             "pid %1/nginx.pid;\n"
                             "load_module %2;\n"
                             "load_module %3;\n"
                             "events { worker_connections 64; }\n"
                             "rtmp { server { listen 127.0.0.1:%4; chunk_size 4096;\n"
                             "  application live { live on; record off; } } }\n"
                             "stream { server { listen 127.0.0.1:%5 ssl;\n"
                             "  ssl_certificate %1/server.pem; ssl_certificate_key %1/server.key;\n"
                             "  proxy_pass 127.0.0.1:%4; } }\n")
                             .arg(d, kRtmpModule, kStreamModule)
                             .arg(rtmpPort_)
                             .arg(rtmpsPort_);
  if (!writeFile(d + "/nginx.conf", config.toUtf8())) return "cannot write the nginx config";
  nginx_ = std::make_unique<QProcess>();
  nginx_->setProcessChannelMode(QProcess::MergedChannels);
  nginx_->start(nginxProgram(), {"-p", d, "-c", d + "/nginx.conf"});
  if (!nginx_->waitForStarted(5000)) return "nginx did not start";
  // A started process is not yet a listening one, so both ports are tried before success is
  // reported.
  if (!waitForPort(rtmpPort_, 5000) || !waitForPort(rtmpsPort_, 5000))
    return "nginx is not listening: " + nginx_->readAll().toStdString() + log();
  return {};
}

// The clip is made on the first call and kept in memory. If ffmpeg leaves no file, flv_ stays
// empty and the next call tries again. Two seconds at 15 pictures a second give 30 pictures, with
// a key frame at least every 15, beside 16 kHz mono Speex.
const std::string& Environment::flvFile() {
  if (!flv_.empty()) return flv_;
  const QString path = dir_.path() + QStringLiteral("/test.flv");
  run(QStringLiteral("ffmpeg"),
      {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi",
       "-i", "sine=frequency=440:sample_rate=16000", "-pix_fmt", "yuv420p", "-g", "15", "-c:v", "libx264", "-c:a",
       "libspeex", "-ar", "16000", "-ac", "1", "-t", "2", "-f", "flv", path},
      60000);
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) flv_ = f.readAll().toStdString();
  return flv_;
}

}  // namespace interop
