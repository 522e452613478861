// The performer app on air while a hostile room client sends everything it can in her room
// (the scripted peers' hostile member, with a chatting member there all along so that her
// room stays open): what it sends shows as text on her comment and member lists, fetches
// and opens nothing it chose, starts no two-shot she did not accept, and her app stays
// responsive and bounded.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

class PerformerHostilePeer : public DesktopShell {};

TEST_F(PerformerHostilePeer, HerAppShowsItAsTextFetchesAndOpensNothingItChoseAndStaysResponsive) {
  service_e2e::ServiceProcess service(serviceFolder());
  service.setChargeIntervalSeconds(60);  // the members' points last the whole attack
  ASSERT_TRUE(service.start()) << service.output();
  const QString script =
      QString(kPerformerPage) + kPerformerStart + kPerformerOnAir + "log she is on air\n" +
      "wait 60000 text たろうさんが入室。\nlog taro is in\n"
      // What the hostile member sends shows as it was written, his handles too.
      "wait 90000 text <script>alert('xss')</script>\n"
      "wait 20000 text <img src=x onerror=alert(1)>\n"
      "wait 20000 text ハンドルに仕掛け\n"
      "wait 20000 text <a href=\"javascript:alert(document.cookie)\"\n"
      "screenshot hostile-lines.png\n"
      // After the attack: the administrator's notice, then a member who comes in.
      "wait 120000 text 攻撃のあとのお知らせ\nlog the notice came\n"
      "wait 30000 text けんたさんが入室。\nlog kenta is in\n"
      "expect frame main_mc.pview_mc.status_mc 8\nscreenshot after-attack.png\n";
  auto app = start("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_TRUE(transcriptReaches("she is on air", *app)) << transcript().toStdString();
  ScriptedPeers taro(service, {"--performer", "", "--room", "102", "--member", "taro:chatter", "--lines", "40"});
  ASSERT_TRUE(taro.started());
  ASSERT_TRUE(transcriptReaches("taro is in", *app)) << transcript().toStdString();
  QThread::msleep(2000);
  const long before = residentKb(app->processId());

  ScriptedPeers hostile(service, {"--performer", "", "--room", "102", "--hostile"});
  ASSERT_TRUE(hostile.started());
  ASSERT_TRUE(hostile.process().waitForFinished(150'000)) << "the hostile member keeps going";
  const QString hostileLog = hostile.output();
  EXPECT_EQ(hostileLog.count(QRegularExpression(R"(hostile step [a-z-]+: [1-9]\d* sent)")), 11) << hostileLog.toStdString();

  QElapsedTimer notice;
  notice.start();
  EXPECT_EQ(admin(service, {"message", "102", "攻撃のあとのお知らせ"}).first, 0);
  ASSERT_TRUE(transcriptReaches("the notice came", *app)) << transcript().toStdString();
  EXPECT_LT(notice.elapsed(), 5'000) << "the administrator's line arrives promptly";
  QElapsedTimer entry;
  entry.start();
  ScriptedPeers kenta(service, {"--performer", "", "--room", "102", "--member", "kenta:chatter", "--lines", "1"});
  ASSERT_TRUE(kenta.started());
  ASSERT_TRUE(transcriptReaches("kenta is in", *app)) << transcript().toStdString();
  // He looks for her on air every 5 s, so his entry line comes within that and a connect.
  EXPECT_LT(entry.elapsed(), 15'000) << "a new member's line arrives promptly";
  const long after = residentKb(app->processId());
  const AppRun r = finish(*app);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectCleanRun(r, "sakura-demo-102");

  // Bounded memory: megabytes of lines and values came in and went again (a log that kept
  // whole lines grew by about 100 MB here).
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  EXPECT_LT(after - before, 50 * 1024) << before << " kB before, " << after << " kB after";
  std::cout << "performer app VmRSS before the attack " << before << " kB, after " << after << " kB\n";
  // Over-long lines cut, only catalogue stamps fetched, no link opened; no two-shot she did
  // not accept.
  expectAttackContained(r);
  EXPECT_FALSE(r.transcript.contains("2SHOTへ移行")) << r.transcript.toStdString();
}

}  // namespace
