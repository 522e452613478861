#pragma once
// Where the performer screen's controls and room events open her dialogs, banners and
// editor. Those are their own design files that add themselves to the performer view
// (PerformerDialogs fills every hook); an empty hook leaves the screen as it is (viewLogout
// then logs out at once).

#include <cstdint>
#include <functional>
#include <string>

namespace app {

struct PerformerDialogHooks {
  std::function<void()> openSound;
  std::function<void()> openQuality;
  std::function<void()> openFilter;
  std::function<void()> viewChangeCamera;
  std::function<void()> viewLogout;
  std::function<void(std::int64_t memberCode, const std::string& name)> viewShot;
  std::function<void()> viewShotDestory;
  std::function<void()> closeShotRequest;
  std::function<void(const std::string& message, const std::string& kind)> startGiri;
  // The profile line editor (whisper_mc, saving with her login) and the event stamp card
  // (first: create it).
  std::function<void(const std::string& id, const std::string& pass, const std::string& character)> startProfileEditor;
  std::function<void()> hideProfileEditor;
  std::function<void(bool first)> showStampCard;
  std::function<void()> hideStampCard;
  // Every open dialog closes (the end of the stay).
  std::function<void()> closeAll;
};

}  // namespace app
