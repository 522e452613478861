// The performer app alone on air uploads her idle snapshot, which the site's room list shows
// as it serves it, and stops once a member has come in.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

constexpr int kUploadSeconds = 2;

// An HTTPS GET as a browser of the site makes it, trusting the local CA: the body, or empty.
QByteArray fetch(const QString& url) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(service_e2e::trustFile())));
  request.setSslConfiguration(tls);
  QNetworkReply* reply = manager.get(request);
  QEventLoop wait;
  QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
  QTimer::singleShot(10'000, &wait, &QEventLoop::quit);
  wait.exec();
  const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
  reply->deleteLater();
  return body;
}

// Her snapshot's address in the top page's room list and its upload count (0: none shown).
std::pair<QString, int> snapshotOnTheRoomList(const QString& web) {
  const auto match =
      QRegularExpression(R"((/performer/idle/102\.jpg\?v=(\d+)))").match(QString::fromUtf8(fetch(web + "/")));
  return match.hasMatch() ? std::pair{match.captured(1), match.captured(2).toInt()} : std::pair{QString(), 0};
}

class PerformerIdleSnapshot : public DesktopShell {};

TEST_F(PerformerIdleSnapshot, AloneOnAirHerSnapshotIsOnTheRoomListUntilAMemberComesIn) {
  service_e2e::ServiceProcess service(serviceFolder());
  service.setIdleUploadIntervalSeconds(kUploadSeconds);
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  const QString web = QString::fromStdString(service.web());
  const QString script = QString(kPerformerPage) + kPerformerStart + kPerformerOnAir +
                         "log she is on air\nwait 90000 text たろうさんが入室。\nlog taro is in\nsleep 15000\n";
  auto app = start("offscreen", script, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("she is on air", *app)) << transcript().toStdString();

  // Alone on air: a snapshot every couple of seconds, each one on the room list.
  std::pair<QString, int> shown;
  for (int i = 0; i < 40 && shown.second < 2; ++i) {
    QThread::msleep(500);
    shown = snapshotOnTheRoomList(web);
  }
  ASSERT_GE(shown.second, 2) << "her snapshots reach the room list";
  const QByteArray jpeg = fetch(web + shown.first);
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << "a JPEG";
  const QImage picture = QImage::fromData(jpeg, "JPEG");
  // Her preview, as large as her camera's picture (640 x 480), at the record's 50 %.
  ASSERT_EQ(picture.size(), QSize(320, 240));
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 8)
    for (int x = 0; x < picture.width(); x += 8) colours.insert(rgb(picture, x, y));
  EXPECT_GT(colours.size(), 20) << "her camera's picture, not a plain fill";

  // A member comes in: no more snapshots.
  ScriptedPeers taro(service, {"--performer", "", "--room", "102", "--member", "taro:chatter", "--lines", "3"});
  ASSERT_TRUE(taro.started());
  ASSERT_TRUE(transcriptReaches("taro is in", *app)) << transcript().toStdString();
  QThread::msleep(1000);  // an upload already on its way may still land
  const int atEntry = snapshotOnTheRoomList(web).second;
  QThread::msleep(4 * kUploadSeconds * 1000);
  EXPECT_EQ(snapshotOnTheRoomList(web).second, atEntry) << "no snapshot once a member is in";
  const AppRun r = finish(*app);
  EXPECT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectCleanRun(r, "sakura-demo-102");
}

}  // namespace
