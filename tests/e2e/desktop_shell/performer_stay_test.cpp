// The performer's stay in the running app: two lumo-app instances headless against the
// real service, each with its own data folder and settings, both driven only as their
// users would. The performer logs in through the site's performer page and goes on air;
// the member app enters her room and sees her moving picture; they chat both ways; she
// logs out and is back on the pages in portrait. Her dialogs: the microphone level, the
// camera quality, her profile line, the stamp card on air, and a two-shot the member asks
// for from his panel, which she accepts in her confirmation and sees him in.
#include "tests/e2e/desktop_shell/performer_and_member.h"

namespace desktop_shell {
namespace {

class PerformerStay : public PerformerAndMember {};

TEST_F(PerformerStay, SheGoesOnAirTheMemberSeesAndChatsWithHerAndHerBanSendsHimOutAndEndsHerStay) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const QString web = QString::fromStdString(service.web());
  const QString performerScript =
      QString(kPerformerLogin) +
      "expect frame main_mc.pview_mc.status_mc 1\nscreenshot p-break.png\n"
      "tap main_mc.pview_mc.start_mc.start_bt\nwait 10000 text お仕事開始。頑張って下さいね♪\n"
      "expect frame main_mc.pview_mc.status_mc 3\nsleep 800\nscreenshot p-onair-1.png\nsleep 1500\n"
      "screenshot p-onair-2.png\nlog she is on air\n"
      "wait 90000 text たろうさんが入室。\nexpect frame main_mc.pview_mc.status_mc 8\n"
      "wait 30000 text こんばんは\n"
      "tap main_mc.pview_mc.speak_bt\nsleep 300\ntype たろうさん、いらっしゃい\nkey enter\n"
      "wait 10000 text > たろうさん、いらっしゃい\n"
      "wait 30000 text ないしょだよ(100pts獲得)\nsleep 500\nscreenshot p-chat.png\nlog she read his whisper\n"
      // She bans him from the member list; his leaving, the last member's, ends her stay.
      "tap main_mc.pview_mc.memberList.row1_mc.ban_bt\nwait 5000 element main_mc.pview_mc.confirm_mc\n"
      "screenshot p-ban-question.png\ntap main_mc.pview_mc.confirm_mc.ok_bt\n"
      "wait 20000 text ログアウトしました。\nexpect frame main_mc 1\nscreenshot p-logout.png\n"
      "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 チャットを開始\nsleep 500\nscreenshot p-pages.png\n";
  auto performer = start("offscreen", performerScript, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("she is on air", *performer)) << transcript().toStdString();

  const QString memberScript =
      QString(kTopPage) + kMemberLogin +
      "web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
      "wait 30000 element main_mc.view_mc\nwait 30000 text さくら\nsleep 1500\nscreenshot m-her-1.png\nsleep 1500\n"
      "screenshot m-her-2.png\n"
      "tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype こんばんは\nkey enter\n"
      "wait 30000 text たろうさん、いらっしゃい\n"
      "tap main_mc.view_mc.footer_mc.whisper_bt\nsleep 300\ntype ないしょだよ\nkey enter\n"
      "log the whisper is out\n"
      "wait 60000 text 女性がバン機能を使用したため、ログアウトしました。\nexpect frame main_mc 1\nscreenshot m-banned.png\n";
  auto member = startMember(web, memberScript);
  const AppRun p = finish(*performer, 180'000);
  ASSERT_TRUE(member->waitForFinished(60'000)) << memberTranscript().toStdString();
  EXPECT_EQ(member->exitCode(), 0) << memberTranscript().toStdString() << member->readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode, 0) << p.transcript.toStdString() << p.errors.toStdString();
  expectCleanRun(p, "sakura-demo-102");

  // Landscape on the performer screen, her camera moving in the preview.
  const QImage one = shot("p-onair-1.png"), two = shot("p-onair-2.png");
  ASSERT_GT(one.width(), one.height());
  EXPECT_GT(changedPixels(one, two, QRect(one.width() / 20, one.height() / 8, one.width() / 3, one.height() / 3)), 500);
  // The member's screen shows her moving picture.
  const QImage m1 = memberShot("m-her-1.png"), m2 = memberShot("m-her-2.png");
  ASSERT_EQ(m1.size(), QSize(1080, 1920));
  EXPECT_GT(changedPixels(m1, m2, QRect(0, 300, 1080, 400)), 1000);
  // Back on the pages in portrait.
  const QImage pages = shot("p-pages.png");
  EXPECT_LT(pages.width(), pages.height());
}

TEST_F(PerformerStay, HerLogoutFromABreakAsksFirstAndBringsBackThePagesInPortrait) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const QString script =
      QString(kPerformerLogin) +
      "tap main_mc.pview_mc.start_mc.start_bt\nwait 10000 text お仕事開始。頑張って下さいね♪\n"
      // On air the logout button takes a break; on a break it asks for the logout.
      "expect frame main_mc.pview_mc.logout_bt 3\ntap main_mc.pview_mc.logout_bt\n"
      "wait 10000 text 準備でき次第お仕事開始を押して下さい\nexpect frame main_mc.pview_mc.status_mc 1\n"
      // The back key asks too; cancel stays.
      "expect frame main_mc.pview_mc.logout_bt 1\nkey back\n"
      "wait 5000 element main_mc.pview_mc.message_mc\nexpect frame main_mc.pview_mc.message_mc 3\n"
      "tap main_mc.pview_mc.message_mc.cancel_bt\n"
      "expect frame main_mc 3\ntap main_mc.pview_mc.logout_bt\nwait 5000 element main_mc.pview_mc.message_mc\n"
      "tap main_mc.pview_mc.message_mc.ok_bt\n"
      "wait 20000 text ログアウトしました。\nexpect frame main_mc 1\n"
      "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 チャットを開始\nsleep 500\nscreenshot pages.png\n";
  const AppRun r = run("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  const QImage pages = shot("pages.png");
  EXPECT_LT(pages.width(), pages.height());
}

TEST_F(PerformerStay, HerDialogsSetHerMicrophoneQualityAndProfileLineAndAMembersTwoShotShowsHim) {
  service_e2e::ServiceProcess service(serviceFolder());
  // Charged by the minute: a charge every second would soon end his points.
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  const QString web = QString::fromStdString(service.web());
  const QString performerScript =
      QString(kPerformerLogin) +
      // Her profile line, from the editor over her preview.
      "wait 10000 element main_mc.pview_mc.profileLine_mc\nwait 10000 text はじめまして、さくらです\n"
      "tap main_mc.pview_mc.profileLine_mc.whisper_mc.whisper_tx\nkey end\ntype ♪今夜もよろしく\n"
      "tap main_mc.pview_mc.profileLine_mc.whisper_bt\nwait 10000 text 保存しました\nscreenshot p-profile-saved.png\n"
      // The microphone slider from 100 down to the middle (the knob at 1420, 510, 3 pixels a unit).
      "tap main_mc.pview_mc.mic_bt\nwait 5000 element main_mc.pview_mc.sound_mc\n"
      "press main_mc.pview_mc.sound_mc.micMeter_mc.bar\nmove 1300 510\nmove 1165 510\nrelease\n"
      "screenshot p-sound.png\ntap main_mc.pview_mc.sound_mc.batu_bt\n"
      // The camera quality: the low level.
      "tap main_mc.pview_mc.config_bt\nwait 5000 element main_mc.pview_mc.config_mc\n"
      "expect frame main_mc.pview_mc.config_mc.high_bt 2\ntap main_mc.pview_mc.config_mc.low_bt\nsleep 300\n"
      // On air the stamp card comes.
      "tap main_mc.pview_mc.start_mc.start_bt\nwait 10000 text お仕事開始。頑張って下さいね♪\n"
      "wait 10000 element main_mc.pview_mc.EventStamp\nwait 5000 text スタンプカード\nscreenshot p-stamp-card.png\n"
      "log she is on air\n"
      // His two-shot request in her confirmation, with his name; she accepts.
      "wait 90000 text たろうさんが入室。\n"
      "wait 90000 element main_mc.pview_mc.message_mc\nexpect frame main_mc.pview_mc.message_mc 7\n"
      "wait 2000 text さんから2SHOTのお誘いです\nscreenshot p-shot-request.png\n"
      "tap main_mc.pview_mc.message_mc.ok_bt\nwait 20000 text 2SHOTへ移行\n"
      "wait 20000 element main_mc.pview_mc.maleVideo_mc\n"
      // His picture without the privacy filter, chosen in the filter dialog.
      "tap main_mc.pview_mc.filter_bt\nwait 5000 element main_mc.pview_mc.filter_mc\n"
      "tap main_mc.pview_mc.filter_mc.no_bt\nsleep 8000\nscreenshot p-two-shot.png\n"
      // He asks to end it; she agrees in her confirmation; then she bans him, and the last
      // member's leaving ends her stay.
      "wait 60000 element main_mc.pview_mc.message_mc\nexpect frame main_mc.pview_mc.message_mc 9\n"
      "tap main_mc.pview_mc.message_mc.ok_bt\n"
      "wait 20000 text パーティへ移行\nexpect frame main_mc.pview_mc.status_mc 8\n"
      "tap main_mc.pview_mc.memberList.row1_mc.ban_bt\nwait 5000 element main_mc.pview_mc.confirm_mc\n"
      "tap main_mc.pview_mc.confirm_mc.ok_bt\nwait 20000 text ログアウトしました。\n"
      // Her page on the site, reloaded, shows the saved line.
      "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 チャットを開始\ntap main_mc.ctr_mc.updt_bt\n"
      "web wait-text 20000 はじめまして、さくらです♪今夜もよろしく\n";
  auto performer = start("offscreen", performerScript, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("she is on air", *performer)) << transcript().toStdString();

  const QString memberScript =
      QString(kTopPage) + kMemberLogin +
      "web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
      "wait 30000 element main_mc.view_mc\nwait 30000 text さくら\nsleep 1000\n"
      "tap main_mc.view_mc.menu_mc.shot_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "tap main_mc.view_mc.shotTab.ok_bt\nwait 60000 text 2SHOTモードへ移行しました\n"
      // The two-shot's first microphone page (its guide form); then his camera on.
      "wait 5000 element main_mc.view_mc.menuTab.close_bt\ntap main_mc.view_mc.menuTab.close_bt\nsleep 300\n"
      "tap main_mc.view_mc.menu_mc.menu_bt\nwait 5000 element main_mc.view_mc.menuTab.camera_bt\n"
      "tap main_mc.view_mc.menuTab.camera_bt\nwait 5000 element main_mc.view_mc.menuTab.cameraOnOff_bt\n"
      "tap main_mc.view_mc.menuTab.cameraOnOff_bt\nwait 5000 element main_mc.view_mc.movie_mc.maleVideo_mc\n"
      "sleep 14000\n"
      "tap main_mc.view_mc.menu_mc.party_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "tap main_mc.view_mc.shotTab.ok_bt\nwait 20000 text パーティへ移行しました。\n"
      "wait 60000 text 女性がバン機能を使用したため、ログアウトしました。\n";
  auto member = startMember(web, memberScript);
  const AppRun p = finish(*performer, 240'000);
  ASSERT_TRUE(member->waitForFinished(60'000)) << memberTranscript().toStdString();
  EXPECT_EQ(member->exitCode(), 0) << memberTranscript().toStdString() << member->readAllStandardError().toStdString();
  ASSERT_EQ(p.exitCode, 0) << p.transcript.toStdString() << p.errors.toStdString();
  EXPECT_TRUE(p.transcript.contains("microphone gain 50 on her stream")) << p.transcript.toStdString();
  EXPECT_TRUE(p.transcript.contains("camera quality 320x240 at 75")) << p.transcript.toStdString();
  EXPECT_TRUE(p.transcript.contains("profile line saved")) << p.transcript.toStdString();
  expectCleanRun(p, "sakura-demo-102");

  // His camera's picture in her partner window (320 x 240 at 730, 134 of her 1920 x 1080 screen).
  const QImage twoShot = shot("p-two-shot.png");
  ASSERT_EQ(twoShot.size(), QSize(1920, 1080));
  const QRect partnerWindow(730, 134, 320, 240);
  EXPECT_GT(pixelsNear(twoShot, kFrontCameraMarker, partnerWindow), 100);
  EXPECT_EQ(pixelsNear(shot("p-stamp-card.png"), kFrontCameraMarker, partnerWindow), 0) << "not her own picture";
}

}  // namespace
}  // namespace desktop_shell
