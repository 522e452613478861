// The desktop's platform events in a headless run: the launch argument as the first launch
// event, later launches through the single-instance seam, and the browser and keep-awake
// requests written to the debug output instead of acted on.

#include "desktop/shell/desktop_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/runtime/qt_event_loop.h"
#include "runtime/core/debug_output.h"
#include "tests/support/qt_test_support.h"

namespace {

class DesktopPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desk_test::application();
    previous_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
  }
  void TearDown() override { rt::setDebugSink(std::move(previous_)); }

  std::vector<std::string> debug_;
  rt::DebugSink previous_;
};

TEST_F(DesktopPlatformTest, TheLaunchArgumentIsTheFirstLaunchAndLaterOnesFollowInOrder) {
  desk::QtEventLoop loop;
  desk::DesktopPlatform platform(loop, {"orvencast://chat?mode=m&code=1"}, true);
  std::vector<std::vector<std::string>> launches;
  platform.deliverLaterLaunch({"second"});  // before anyone listens: it waits behind the first
  desk_test::runEventsFor(20);
  platform.setLaunchHandler([&](const std::vector<std::string>& arguments) { launches.push_back(arguments); });
  EXPECT_TRUE(launches.empty()) << "delivered on the loop, not inside setLaunchHandler";
  ASSERT_TRUE(desk_test::waitUntil([&] { return launches.size() == 2; }));
  platform.deliverLaterLaunch({"third", "x"});
  ASSERT_TRUE(desk_test::waitUntil([&] { return launches.size() == 3; }));
  EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{
                          {"orvencast://chat?mode=m&code=1"}, {"second"}, {"third", "x"}}));
}

TEST_F(DesktopPlatformTest, AHeadlessRunIsInFrontAndRecordsLinksInsteadOfOpeningThem) {
  desk::QtEventLoop loop;
  desk::DesktopPlatform platform(loop, {}, true);
  EXPECT_TRUE(platform.inFront());
  platform.openInBrowser("https://store.test/app?id=1&pass=secret1");
  platform.keepAwake(true);
  ASSERT_EQ(debug_.size(), 2u);
  EXPECT_NE(debug_[0].find("https://store.test/app?id=1"), std::string::npos);
  EXPECT_NE(debug_[0].find("not opened in a headless run"), std::string::npos);
  EXPECT_EQ(debug_[0].find("secret1"), std::string::npos);
  EXPECT_NE(debug_[1].find("keep awake on"), std::string::npos);
}

}  // namespace
