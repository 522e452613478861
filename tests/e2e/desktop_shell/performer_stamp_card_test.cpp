// The performer's stamp card in the running app against the real service: the operator
// leaves sakura's card one stamp short with a one-minute interval; she goes on air alone,
// earns the tenth stamp, taps the badge for her bonus, which the service pays once (her
// points on screen follow), and closes the confirmation, after which the empty card counts
// again. A second tap on the badge claims nothing more.
#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace desktop_shell {
namespace {

constexpr const char* kCard = "main_mc.pview_mc.EventStamp";

// One script line per stamp mark: `expect shown|hidden` of marks `from` to `to`.
QString expectMarks(const char* state, int from, int to) {
  QString lines;
  for (int n = from; n <= to; ++n) lines += QStringLiteral("expect %1 %2._on%3\n").arg(state, kCard).arg(n);
  return lines;
}

// The JSON lines of `admin stamp-bonuses` (its output also holds the platform's notices).
QStringList bonusLines(const QString& listing) {
  return listing.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^\\{"));
}

class PerformerStampCard : public DesktopShell {};

TEST_F(PerformerStampCard, HerTenthStampOnAirEarnsOneBonusAndTheClearedCardCountsAgain) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const auto [setCode, setOutput] = admin(service, {"stamp-card", "sakura", "9", "1"});
  ASSERT_EQ(setCode, 0) << setOutput.toStdString();

  const QString card = kCard;
  const QString script =
      QString(kPerformerPage) + kPerformerStart + kPerformerOnAir +
      // Nine marks from the site, the tenth still to come, a minute to it.
      "wait 10000 element " + card + "\n" + expectMarks("shown", 1, 9) + expectMarks("hidden", 10, 10) +
      "expect hidden " + card + "._comp\nscreenshot card-nine.png\nlog her card counts to the tenth stamp\n"
      // A minute on air: the tenth mark, then the badge inviting her claim.
      "wait 80000 element " + card + "._on10\nlog the tenth stamp is in\nwait 5000 element " + card + "._comp\n" +
      "expect frame " + card + "._comp 1\nwait 2000 text タップして受け取る\nsleep 300\nscreenshot badge.png\n"
      // Her claim: the badge confirms it and the card is empty.
      "tap " + card + "._comp\nwait 10000 text 交換しました\nexpect frame " + card + "._comp 2\n" +
      expectMarks("hidden", 1, 10) + "screenshot claimed.png\nlog her bonus is claimed\n"
      // A second tap on the confirmation claims nothing.
      "tap " + card + "._comp\nsleep 2000\nexpect frame " + card + "._comp 2\nexpect shown " + card + "._comp\n"
      // Closing it starts the next minute of the empty card.
      "tap " + card + "._comp._back\nexpect hidden " + card + "._comp\nsleep 200\nscreenshot cleared.png\n" +
      expectMarks("hidden", 1, 10) + "wait 3000 text 59\nlog the empty card counts\n";
  auto app = start("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});

  // Each wait for the transcript is bounded on its own: a minute on air spans two.
  for (const char* step : {"her card counts to the tenth stamp", "the tenth stamp is in", "her bonus is claimed"})
    ASSERT_TRUE(transcriptReaches(step, *app)) << step << "\n" << transcript().toStdString();
  const auto [listCode, claimed] = admin(service, {"stamp-bonuses"});
  ASSERT_EQ(listCode, 0) << claimed.toStdString();
  ASSERT_EQ(bonusLines(claimed).size(), 1) << claimed.toStdString();
  const QJsonObject bonus = QJsonDocument::fromJson(bonusLines(claimed)[0].toUtf8()).object();
  EXPECT_EQ(bonus.value("performerCode").toInt(), 102);
  EXPECT_EQ(bonus.value("points").toInt(), 100);

  const AppRun r = finish(*app, 150'000);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectCleanRun(r, "sakura-demo-102");
  const auto [laterCode, later] = admin(service, {"stamp-bonuses"});
  ASSERT_EQ(laterCode, 0) << later.toStdString();
  EXPECT_EQ(bonusLines(later), bonusLines(claimed)) << "no second bonus";
  // Her one claim was the only bonus request: none was refused.
  EXPECT_FALSE(QString::fromStdString(service.output()).contains("increase_performerpoint")) << service.output();
  EXPECT_FALSE(r.errors.contains("event stamp bonus")) << r.errors.toStdString();

  // Her points on the waiting face: the 100 of the bonus once it was paid.
  const QImage badge = shot("badge.png"), cleared = shot("cleared.png");
  ASSERT_EQ(badge.size(), QSize(1920, 1080));
  EXPECT_GT(changedPixels(badge, cleared, QRect(1496, 212, 360, 60)), 300) << "her points changed";
  // The badge fills the card; after it is closed the card's paper shows again.
  const QRect cardArea(656 + 40, 256 + 40, 320, 540);
  EXPECT_LT(pixelsNear(badge, kWhite, cardArea), cardArea.width() * cardArea.height() / 4);
  EXPECT_GT(pixelsNear(cleared, kWhite, cardArea), cardArea.width() * cardArea.height() / 2);
}

}  // namespace
}  // namespace desktop_shell
