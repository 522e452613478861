// The member app in her room while a hostile room client sends everything it can (the
// scripted peers' hostile member): what it sends shows as text, opens and fetches
// nothing it chose, starts no two-shot, and the app stays responsive and bounded.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

class HostilePeer : public DesktopShell {};

TEST_F(HostilePeer, TheMemberAppShowsItAsTextFetchesAndOpensNothingItChoseAndStaysResponsive) {
  service_e2e::ServiceProcess service(serviceFolder());
  service.setChargeIntervalSeconds(60);  // his points last the whole attack
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString script =
      QString(kTopPage) + kMemberLogin + kEnterHerRoom +
      "log in her room\n"
      // What the hostile member sends shows as it was written.
      "wait 60000 text <script>alert('xss')</script>\n"
      "wait 20000 text <img src=x onerror=alert(1)>\n"
      "wait 20000 text ハンドルに仕掛け\n"
      "wait 20000 text <a href=\"javascript:alert(document.cookie)\"\n"
      "screenshot hostile-lines.png\n"
      // A user pokes at the lines; nothing is a link there.
      "tap main_mc.view_mc.fullComment.commentScr_mc\nsleep 300\ntap main_mc.view_mc.fullComment.commentScr_mc\n"
      "log the lines were tapped\n"
      // After the attack: the administrator's notice, then her answer to his good night.
      "wait 120000 text 攻撃のあとのお知らせ\nlog the notice came\n"
      "tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype そろそろ寝るね、おやすみ\nkey enter\n"
      "log good night said\nwait 10000 text > そろそろ寝るね、おやすみ\nscreenshot said.png\n"
      "wait 20000 text たろうさん、おやすみなさい\nlog her answer came\n"
      "screenshot after-attack.png\n"
      "wait 60000 text ログアウトしました。\n";
  auto app = start("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_TRUE(transcriptReaches("in her room", *app)) << transcript().toStdString();
  QThread::msleep(2000);  // her greeting stamp and picture settle
  const long before = residentKb(app->processId());

  QProcess hostile;
  hostile.setProcessChannelMode(QProcess::MergedChannels);
  hostile.start(LUMO_SERVICE_EXE,
                {"peers", "--port-file", QString::fromStdString(service.portFile()), "--performer", "", "--hostile"});
  ASSERT_TRUE(hostile.waitForStarted(10'000));
  ASSERT_TRUE(hostile.waitForFinished(120'000)) << "the hostile member keeps going";
  const QString hostileLog = QString::fromUtf8(hostile.readAll());
  EXPECT_EQ(hostileLog.count(QRegularExpression(R"(hostile step [a-z-]+: [1-9]\d* sent)")), 11) << hostileLog.toStdString();
  EXPECT_TRUE(hostileLog.contains("scripted member ends: took every turn")) << hostileLog.toStdString();

  QElapsedTimer notice;
  notice.start();
  EXPECT_EQ(admin(service, {"message", "101", "攻撃のあとのお知らせ"}).first, 0);
  ASSERT_TRUE(transcriptReaches("the notice came", *app)) << transcript().toStdString();
  EXPECT_LT(notice.elapsed(), 5'000) << "the administrator's line arrives promptly";
  ASSERT_TRUE(transcriptReaches("her answer came", *app)) << transcript().toStdString();
  const long after = residentKb(app->processId());
  EXPECT_EQ(admin(service, {"end", "101"}).first, 0);
  const AppRun r = finish(*app);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectCleanRun(r, "taro-demo-2001");

  // Her answer to a line said after the attack comes as promptly as any (she waits 1.5 s).
  const auto said = stampOf(r.transcript, "good night said"), answered = stampOf(r.transcript, "her answer came");
  ASSERT_GE(said, 0);
  EXPECT_LT(answered - said, 6'000) << r.transcript.toStdString();
  // Bounded memory: megabytes of lines and values came in and went again.
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  EXPECT_LT(after - before, 150 * 1024) << before << " kB before, " << after << " kB after";
  std::cout << "app VmRSS before the attack " << before << " kB, after " << after << " kB\n";
  // Over-long lines cut, only catalogue stamps fetched, no link opened; no two-shot started
  // that nobody asked for.
  expectAttackContained(r);
  EXPECT_FALSE(r.transcript.contains("2SHOTモードへ移行しました")) << r.transcript.toStdString();
  EXPECT_TRUE(performer.stop());
}

}  // namespace
