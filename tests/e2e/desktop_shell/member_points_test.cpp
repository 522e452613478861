// The member's points, presents and report in the real app, headless, against the real
// service with the scripted performer on air; the script acts only as a user.

#include "desktop_shell_fixture.h"

#include <QRegularExpression>

namespace desktop_shell {
namespace {

TEST_F(DesktopShell, InHerRoomTheMemberBuysPointsByCardOnceGivesAPresentShePraisesAndReportingHerEndsTheStay) {
  service_e2e::ServiceProcess service(serviceFolder());
  // Charged by the minute, as in service: charged every second, his free minutes and then
  // his points would run down during the run and bring up the purchase suggestion.
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  // taro comes in with 1200 points and five free minutes, so no minute costs him points here.
  const QString script =
      QString(kTopPage) + kMemberLogin + kEnterHerRoom +
      QString("wait 10000 text 1,200\n"
              "tap main_mc.view_mc.menu_mc.point_bt\nwait 5000 element main_mc.view_mc.pointTab\n"
              "expect frame main_mc.view_mc.pointTab 1\nscreenshot points.png\n"
              "tap main_mc.view_mc.pointTab.point1_bt\nsleep 500\nanswer 購入する\n"
              "wait 20000 text 350pts購入しました。\nwait 20000 text 1,550\n"
              "tap main_mc.view_mc.menu_mc.present_bt\nwait 5000 element main_mc.view_mc.presentTab\n"
              "tap main_mc.view_mc.presentTab.present1\n"
              "wait 20000 text プレゼントありがとう！\nwait 20000 text 1,450\nlog the present is thanked for\n"
              "tap main_mc.view_mc.report_bt\nwait 5000 element main_mc.ReportDialog\nscreenshot report.png\n"
              "tap main_mc.ReportDialog.report_bt\n"
              "wait 20000 text ログアウトしました。\nexpect frame main_mc 1\n"
              // The service's own balance on the member page: bought once, given once.
              "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 保有ポイント\n"
              "web tap ポイント購入\nweb wait-text 20000 保有ポイント 1450\n");
  const AppRun r = run("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectCleanRun(r, "taro-demo-2001");
  // She thanked for the present: her side received it.
  EXPECT_TRUE(r.transcript.contains("the present is thanked for"));
  // The report is kept: the performer of room 101, by member 2001.
  const auto reports = admin(service, {"reports"});
  ASSERT_EQ(reports.first, 0) << reports.second.toStdString();
  // The command's output holds the JSON lines (and maybe a platform notice on its error side).
  const QStringList lines = reports.second.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^\\{"));
  ASSERT_EQ(lines.size(), 1) << reports.second.toStdString();
  const auto report = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(report["performerCode"].toInt(), 101);
  EXPECT_EQ(report["memberCode"].toInt(), 2001);
  EXPECT_EQ(report["targetKind"].toString(), "performer");
  EXPECT_EQ(report["targetHandle"].toString(), "はな");
  // The point panel's card and the report dialog's in the palette's paper colour.
  EXPECT_EQ(rgb(shot("points.png"), 540, 1700), kWhite);
  EXPECT_EQ(rgb(shot("report.png"), 540, 230), kWhite);
  EXPECT_TRUE(performer.stop());
}

}  // namespace
}  // namespace desktop_shell
