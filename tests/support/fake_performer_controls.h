/*
 * Public fields stand behind the getters, so a test sets a field to change what a dialog reads and
 * checks the same field to see what the dialog set. View mode, member filter and partner volume
 * also keep a history of the values passed, while the microphone setters leave just the latest
 * one. Nothing goes through an event loop: a call has taken effect when it returns.
 */
#pragma once
// The performer's stay as her dialogs and panels see it, for unit tests: the values the
// dialogs read start as a stay starts, and every call is recorded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/performer/performer_controls.h"
#include "tests/support/fake_media_devices.h"

namespace testing_support {

class FakePerformerControls final : public app::performer::PerformerControls {
 public:
  using CamQuality = app::performer::CamQuality;
  using MemberFilter = app::performer::MemberFilter;

  // PerformerStayState
  bool screenShown = true, onAir = true, connected = true;
  std::int64_t code = 101;
  bool isPerformerScreenShown() const override { return screenShown; }
  bool isOnAir() const override { return onAir; }
  bool isConnected() const override { return connected; }
  std::int64_t performerCode() const override { return code; }

  CamQuality quality = CamQuality::HIGH;
  // Repeats count too: changeViewMode(HIGH) on a new fake leaves quality at HIGH but adds an entry
  // here, which tells a repeated choice from no choice.
  std::vector<CamQuality> viewModes;
  CamQuality getQuality() const override { return quality; }
  void changeViewMode(CamQuality level) override {
    viewModes.push_back(level);
    quality = level;
  }

  MemberFilter filter = MemberFilter::VIEW;
  std::vector<MemberFilter> filters;
  MemberFilter getMemberFilter() const override { return filter; }
  void changeMemberFilter(MemberFilter state) override {
    filters.push_back(state);
    filter = state;
  }

  int micLevel = 100;
  bool micOn = true;
  // Empty until setMicGain is called, so a gain of 0 differs from no call.
  std::optional<int> gain;  // the last gain set
  bool hasMicrophone = true;
  FakeMicrophone mic;
  int micVol() const override { return micLevel; }
  void setMicVol(int level) override { micLevel = level; }
  bool isMicOn() const override { return micOn; }
  void setMicOn(bool on) override { micOn = on; }
  // Returns the state after the flip: the first call on a new fake gives false.
  bool changeMicOn() override { return micOn = !micOn; }
  void setMicGain(int g) override { gain = g; }
  // The pointer is to a member, so it must not be used after this fake is destroyed.
  rt::media::Microphone* microphone() override { return hasMicrophone ? &mic : nullptr; }

  int partnerLevel = 50;
  bool partnerOn = true;
  std::vector<int> volumes;
  int perVol() const override { return partnerLevel; }
  bool isPerOn() const override { return partnerOn; }
  void setPerVolOn(bool on) override { partnerOn = on; }
  bool changePerVolOn() override { return partnerOn = !partnerOn; }
  // Levels are stored unclamped, and partnerOn is left alone, so a muted partner stays muted.
  void setVolume(int level) override {
    volumes.push_back(level);
    partnerLevel = level;
  }

  // The confirmation dialog's actions, in the order called.
  std::vector<std::string> actions;
  void clickLogout() override { actions.push_back("clickLogout"); }
  // The member code follows one space in decimal: accept2shot(7) records "accept2shot 7".
  void accept2shot(std::int64_t member) override { actions.push_back("accept2shot " + std::to_string(member)); }
  void reject2shot(std::int64_t member) override { actions.push_back("reject2shot " + std::to_string(member)); }
  void destory2shot() override { actions.push_back("destory2shot"); }
  void reject2shotCancel() override { actions.push_back("reject2shotCancel"); }
  void changeCamera() override { actions.push_back("changeCamera"); }
};

}  // namespace testing_support
