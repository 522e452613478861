// The design files of the repository load: a broken file fails here, before any program runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/display/design_loader.h"

namespace {

TEST(ShippedDesign, MainScreenLoadsWithItsThreeFrames) {
  const char* root = std::getenv("LUMO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  rt::display::DesignDirectory folder(std::string(root) + "/design");
  rt::display::DesignLoader loader(folder);
  const rt::display::Requirement needs[] = {{"menu_mc", rt::display::ElementKind::Clip, 3}};
  auto main = loader.load("main.json", needs);
  ASSERT_TRUE(main) << main.error().describe();
  EXPECT_EQ((*main)->name(), "main_mc");
  EXPECT_EQ((*main)->totalFrames(), 3);
}

}  // namespace
