// A two-shot's diamonds in the running apps: the performer app, deployed with a 15-second
// diamond period, and the member app headless against the real service. She goes on air,
// he asks for a two-shot from his panel and she accepts; held for two and a half periods,
// it earns the pair exactly two diamonds, each announced on his screen; he ends it, and a
// further period in the party earns nothing.
#include "tests/e2e/desktop_shell/performer_and_member.h"

namespace desktop_shell {
namespace {

constexpr int kPeriodSeconds = 15;
constexpr QRgb kSystemRed = 0xDD4444;  // the member's system lines

class PerformerDiamond : public PerformerAndMember {
 protected:
  // The credited diamonds of sakura (102) and taro (2001) that `admin diamonds` lists.
  int diamondsOfThePair(const service_e2e::ServiceProcess& service) {
    const auto [code, listing] = admin(service, {"diamonds"});
    EXPECT_EQ(code, 0) << listing.toStdString();
    int count = 0;
    // The command's output also holds Qt's warnings: only the JSON lines are credits.
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
      if (!line.startsWith('{')) continue;
      const QJsonObject credit = QJsonDocument::fromJson(line.toUtf8()).object();
      EXPECT_GT(credit["creditedAt"].toInteger(), 0) << line.toStdString();
      if (credit["performerCode"].toInt() == 102 && credit["memberCode"].toInt() == 2001) ++count;
    }
    return count;
  }
  // Until the member's transcript holds `text` (or his app ended, or 90 s passed).
  bool memberTranscriptReaches(const QString& text, QProcess& member) {
    for (int i = 0; i < 900; ++i) {
      if (memberTranscript().contains(text)) return true;
      if (member.state() == QProcess::NotRunning) return false;
      member.waitForFinished(100);
    }
    return false;
  }
};

TEST_F(PerformerDiamond, ATwoShotEarnsTheSetPeriodsDiamondsAndThePartyNone) {
  service_e2e::ServiceProcess service(serviceFolder());
  service.setChargeIntervalSeconds(60);  // his points last the whole two-shot
  service.setDiamondMinGapSeconds(kPeriodSeconds - 5);
  ASSERT_TRUE(service.start()) << service.output();
  const QString web = QString::fromStdString(service.web());
  const QString performerScript =
      QString(kPerformerLogin) + kPerformerOnAir + "log she is on air\n" +
      "wait 90000 text たろうさんが入室。\n"
      "wait 90000 element main_mc.pview_mc.message_mc\nexpect frame main_mc.pview_mc.message_mc 7\n"
      "tap main_mc.pview_mc.message_mc.ok_bt\nwait 20000 text 2SHOTへ移行\n"
      "sleep 17000\nscreenshot p-two-shot.png\n"
      // He asks to end it; she agrees; then a period passes in the party before her ban
      // sends him out and ends her stay.
      "wait 60000 element main_mc.pview_mc.message_mc\nexpect frame main_mc.pview_mc.message_mc 9\n"
      "tap main_mc.pview_mc.message_mc.ok_bt\nwait 20000 text パーティへ移行\n"
      "log the two-shot ended\nsleep " +
      QString::number((kPeriodSeconds + 3) * 1000) +
      "\nlog a period has passed in the party\n"
      "tap main_mc.pview_mc.memberList.row1_mc.ban_bt\nwait 5000 element main_mc.pview_mc.confirm_mc\n"
      "tap main_mc.pview_mc.confirm_mc.ok_bt\nwait 20000 text ログアウトしました。\n";
  auto performer = start("offscreen", performerScript,
                         {"--settings", settings(web, QString::fromStdString(service_e2e::trustFile()), "settings.json",
                                                 {{"diamondPeriodSeconds", kPeriodSeconds}})});
  ASSERT_TRUE(transcriptReaches("she is on air", *performer)) << transcript().toStdString();

  const QString memberScript =
      QString(kTopPage) + kMemberLogin +
      "web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
      "wait 30000 element main_mc.view_mc\nwait 30000 text さくら\nsleep 1000\n"
      "tap main_mc.view_mc.menu_mc.shot_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "tap main_mc.view_mc.shotTab.ok_bt\nwait 60000 text 2SHOTモードへ移行しました\n"
      "wait 5000 element main_mc.view_mc.menuTab.close_bt\ntap main_mc.view_mc.menuTab.close_bt\n"
      "log the two-shot began\n"
      "wait " + QString::number((kPeriodSeconds + 10) * 1000) + " text Quonダイヤモンドを獲得しました!!\n"
      "log the first diamond\nsleep 800\nscreenshot m-diamond.png\n"
      // Two and a half periods from its start, he asks to end it.
      "sleep " + QString::number(kPeriodSeconds * 1500 - 800) + "\n"
      "screenshot m-two-diamonds.png\nlog he asks to end it\n"
      "tap main_mc.view_mc.menu_mc.party_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "tap main_mc.view_mc.shotTab.ok_bt\nwait 20000 text パーティへ移行しました。\n"
      "wait 90000 text 女性がバン機能を使用したため、ログアウトしました。\n";
  auto member = startMember(web, memberScript);

  ASSERT_TRUE(memberTranscriptReaches("he asks to end it", *member)) << memberTranscript().toStdString();
  EXPECT_EQ(diamondsOfThePair(service), 2) << "two and a half periods of a two-shot";
  ASSERT_TRUE(transcriptReaches("a period has passed in the party", *performer)) << transcript().toStdString();
  EXPECT_EQ(diamondsOfThePair(service), 2) << "none outside the two-shot";

  const AppRun p = finish(*performer, 120'000);
  ASSERT_TRUE(member->waitForFinished(60'000)) << memberTranscript().toStdString();
  EXPECT_EQ(member->exitCode(), 0) << memberTranscript().toStdString() << member->readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode, 0) << p.transcript.toStdString() << p.errors.toStdString();
  expectCleanRun(p, "sakura-demo-102");
  // Her app asked twice, both credited, and not again in the party.
  EXPECT_EQ(p.transcript.count("\tadd dia\n"), 2) << p.transcript.toStdString();
  EXPECT_EQ(p.transcript.count("Dia result: 1"), 2) << p.transcript.toStdString();
  const long long began = stampOf(memberTranscript(), "the two-shot began");
  const long long first = stampOf(memberTranscript(), "the first diamond");
  ASSERT_GE(began, 0);
  EXPECT_GE(first - began, (kPeriodSeconds - 2) * 1000) << "not before a whole period";
  EXPECT_EQ(diamondsOfThePair(service), 2);

  // His comment box: the first announcement, then the second below it, in the system colour.
  const QImage one = memberShot("m-diamond.png"), two = memberShot("m-two-diamonds.png");
  ASSERT_EQ(two.size(), QSize(1080, 1920));
  const QRect commentBox(0, 900, 1080, 684);
  const int oneLine = pixelsNear(one, kSystemRed, commentBox), twoLines = pixelsNear(two, kSystemRed, commentBox);
  EXPECT_GT(twoLines - oneLine, 2000) << oneLine << " then " << twoLines << " system-coloured pixels";
}

}  // namespace
}  // namespace desktop_shell
