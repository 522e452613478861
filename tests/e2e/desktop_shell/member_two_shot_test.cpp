// The member's menu and two-shot in the real app, headless against the real service with
// the scripted performer, driven only as a user: her volume set on the menu's microphone
// page, a two-shot asked from the menu bar with his own camera's picture over hers, the
// phone turned, and the two-shot ended with the stay going on.

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace desktop_shell {
namespace {

TEST_F(DesktopShell, AMemberSetsHerVolumeAsksForATwoShotSeesHimselfTurnsThePhoneAndEndsIt) {
  service_e2e::ServiceProcess service(serviceFolder());
  // Charged by the minute, as in service: a two-shot charged every second would soon bring
  // up the purchase suggestion over the menu bar.
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString script =
      QString(kTopPage) + kMemberLogin + kEnterHerRoom +
      // Her volume: the menu's microphone page, its bar dragged to 79 (the track's 79 %).
      "tap main_mc.view_mc.menu_mc.menu_bt\nwait 5000 element main_mc.view_mc.menuTab.mic_bt\n"
      "tap main_mc.view_mc.menuTab.mic_bt\nwait 5000 element main_mc.view_mc.menuTab.micMeter_Per_mc\n"
      "press main_mc.view_mc.menuTab.micMeter_Per_mc.bar\nmove 718 1782\nrelease\n"
      "tap main_mc.view_mc.menuTab.batu_bt\nsleep 300\n"
      // The two-shot, asked on the panel the menu bar opens; she accepts.
      "tap main_mc.view_mc.menu_mc.shot_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "tap main_mc.view_mc.shotTab.ok_bt\nwait 20000 text 2SHOTモードへ移行しました\n"
      "wait 5000 element main_mc.view_mc.menuTab.micMeter_mc\nexpect frame main_mc.view_mc.status_mc 2\n"
      // His camera from the menu's camera page.
      "tap main_mc.view_mc.menuTab.batu_bt\nsleep 300\n"
      "tap main_mc.view_mc.menu_mc.menu_bt\nwait 5000 element main_mc.view_mc.menuTab.camera_bt\n"
      "tap main_mc.view_mc.menuTab.camera_bt\nwait 5000 element main_mc.view_mc.menuTab.cameraOnOff_bt\n"
      "tap main_mc.view_mc.menuTab.cameraOnOff_bt\nwait 5000 element main_mc.view_mc.movie_mc.maleVideo_mc\n"
      "sleep 1500\nscreenshot two-shot.png\n"
      "rotate landscape\nsleep 1500\nscreenshot landscape.png\nrotate portrait\nsleep 1500\n"
      // Ended from the party page; the chat goes on.
      "tap main_mc.view_mc.menu_mc.party_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
      "expect frame main_mc.view_mc.shotTab 2\ntap main_mc.view_mc.shotTab.ok_bt\n"
      "wait 20000 text パーティへ移行しました。\nwait 5000 element main_mc.view_mc.menu_mc.shot_bt\n"
      "sleep 1000\nexpect frame main_mc 2\nexpect frame main_mc.view_mc.status_mc 1\nscreenshot party.png\n";
  const AppRun r = run("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_TRUE(r.transcript.contains("performer volume 79 on her stream")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("two-shot: own stream closed, camera and microphone released"));

  // His own picture, in its place at the bottom right of hers (portrait: 240 x 320 at
  // x 751, y 565 of the screen), and nowhere once the two-shot is over.
  const QImage twoShot = shot("two-shot.png"), landscape = shot("landscape.png"), party = shot("party.png");
  ASSERT_EQ(twoShot.size(), QSize(1080, 1920));
  EXPECT_GT(pixelsNear(twoShot, kFrontCameraMarker, QRect(751, 565, 240, 320)), 100);
  EXPECT_EQ(pixelsNear(twoShot, kFrontCameraMarker, QRect(0, 0, 751, 1920)), 0);
  ASSERT_EQ(landscape.size(), QSize(1920, 1080));
  EXPECT_GT(pixelsNear(landscape, kFrontCameraMarker, landscape.rect()), 100);
  EXPECT_EQ(pixelsNear(party, kFrontCameraMarker, party.rect()), 0);
  // Her picture is there all along: the grey bar at the left of the video area.
  EXPECT_GT(pixelsNear(twoShot, 0xC0C0C0, QRect(0, 100, 120, 400)), 1000);
  EXPECT_TRUE(performer.stop());
}

}  // namespace
}  // namespace desktop_shell
