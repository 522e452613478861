#pragma once
// Her dialogs, profile line editor, stamp card and gift banner, built on her view for the
// performer screen's hooks: the setting dialogs and the confirmation are the single
// instances of app/view/performer/, the editor, the card and the banner live here for the
// stay (the editor at registration, the card at her first start of work with option item
// 10, the banner at the first gift). The end of the stay closes every dialog.

#include <cstdint>
#include <memory>
#include <string>

#include "app/performer/performer_view.h"
#include "app/platform/deployment_settings.h"
#include "app/view/female/performer_dialog_hooks.h"
#include "app/view/performer/performer_panel_host.h"
#include "app/view/performer/performer_panels.h"
#include "runtime/net/http/http_client.h"

namespace app {

class PerformerDialogs {
 public:
  // Everything handed in must outlive the dialogs.
  PerformerDialogs(performer::PerformerPanelHost host, performer::PerformerIntents& stay, rt::http::Client& http,
                   const DeploymentSettings& settings);
  ~PerformerDialogs();
  PerformerDialogs(const PerformerDialogs&) = delete;
  PerformerDialogs& operator=(const PerformerDialogs&) = delete;

  // The screen's hooks, each opening or driving the real panel.
  PerformerDialogHooks hooks();

 private:
  performer::MessageCommonPerDialogAction* confirmation();
  void startProfileEditor(const std::string& id, const std::string& pass, const std::string& character);
  void showStampCard(bool first);
  void hideStampCard();
  void startGiri(const std::string& message, const std::string& kind);
  void closeShotRequest();
  void closeAll();

  performer::PerformerPanelHost host_;
  performer::PerformerIntents& stay_;
  rt::http::Client& http_;
  const DeploymentSettings& settings_;
  std::unique_ptr<performer::WhisperAction> editor_;
  std::unique_ptr<performer::EventStampAction> card_;
  std::unique_ptr<performer::GiriAction> banner_;
};

}  // namespace app
