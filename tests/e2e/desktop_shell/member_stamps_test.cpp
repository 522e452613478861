// The member's template panel and the zoom of her picture in the real app, headless, against
// the real service with the scripted performer, acting only as a user: a stamp picked on the
// stamp page reaches both sides, a fixed phrase shows in his list, and a tap zooms her
// picture and the third brings it back.

#include <cstdlib>

#include "desktop_shell_fixture.h"

namespace desktop_shell {
namespace {

constexpr const char* kPicker = "main_mc.view_mc.templateTab.stampList_mc.stampScr_mc.content.contentBody.";
constexpr const char* kZoom = "main_mc.view_mc.movie_mc.zoom_mc";

// Pixels of the area whose colour differs by more than the picture's coding noise.
int differentPixels(const QImage& a, const QImage& b, const QRect& area) {
  int changed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 40 || std::abs(qGreen(p) - qGreen(q)) > 40 || std::abs(qBlue(p) - qBlue(q)) > 40)
        ++changed;
    }
  return changed;
}

TEST_F(DesktopShell, AMemberSendsAStampAndAFixedPhraseFromTheTemplatePanelAndZoomsHerPictureAndBack) {
  service_e2e::ServiceProcess service(serviceFolder());
  // Charged by the minute, as in service: charged every second, his free minutes and then
  // his points would run down during the run and bring up the purchase suggestion.
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString script =
      // After her greeting his stamp is the first line he sends: her answer can only be to it.
      QString(kTopPage) + kMemberLogin + kEnterHerRoom +
      "tap main_mc.view_mc.footer_mc.template_bt\nwait 5000 element main_mc.view_mc.templateTab\n"
      "expect frame main_mc.view_mc.templateTab 1\n" +
      QString("wait 20000 element %1ct01_3\ntap %1ct01_3\n").arg(kPicker) +
      "wait 20000 text たろうさん、うんうん、それで？\n"
      "expect frame main_mc.view_mc.templateTab.greeting_bt 2\n"
      "tap main_mc.view_mc.footer_mc.template_bt\nwait 5000 element main_mc.view_mc.templateTab\n"
      "tap main_mc.view_mc.templateTab.h_bt\ntap main_mc.view_mc.templateTab.phrases_mc.t4\n"
      "wait 10000 text > はじめまして(◎´▽｀)ﾉｼ\n"
      "sleep 300\nscreenshot unzoomed.png\n" +
      QString("tap %1\nsleep 500\nexpect frame main_mc.view_mc.movie_mc.zoomCur 2\nscreenshot zoomed.png\n"
              "tap %1\nsleep 500\ntap %1\nsleep 800\nexpect frame main_mc.view_mc.movie_mc.zoomCur 1\n"
              "screenshot unzoomed-again.png\n")
          .arg(kZoom) +
      "key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\n"
      "wait 20000 text ログアウトしました。\n";
  const AppRun r = run("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  // His comment list drew his stamp line with the catalogue's picture.
  EXPECT_TRUE(r.transcript.contains("stamp picture: ct01_3 ")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("not loaded")) << r.transcript.toStdString();

  // Colour bars of her camera above its moving block: zoomed they are wider, back at level
  // S they are where they were.
  const QImage before = shot("unzoomed.png"), zoomed = shot("zoomed.png"), after = shot("unzoomed-again.png");
  ASSERT_EQ(before.size(), QSize(1080, 1920));
  const QRect bars(200, 150, 880, 100);
  EXPECT_GT(differentPixels(before, zoomed, bars), 20000);
  EXPECT_LT(differentPixels(before, after, bars), 500);
  EXPECT_TRUE(performer.stop());
}

}  // namespace
}  // namespace desktop_shell
