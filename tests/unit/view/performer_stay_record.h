/*
 * Stands behind the performer's screen as her stay, so the screen can be driven without a room or
 * a server. The requests the tests look at are counted or appended to public fields in the order
 * they come. Most other actions do nothing, and the questions get fixed answers, so a setting is
 * not read back: after setMicVol(0), micVol still gives 100. A test steers the screen by changing
 * shown, clearField or option10 before it acts.
 */
#pragma once
// A performer's stay as her screen's tests see it: it records what the screen asks of it.

#include <string>
#include <vector>

#include "app/performer/performer_view.h"

namespace performer_screen_test {

using app::performer::BroadcastStatus;
using app::performer::CamQuality;
using app::performer::MemberFilter;

// Records what the controls ask of her stay.
struct StayRecord final : app::performer::PerformerIntents {
  BroadcastStatus shown = BroadcastStatus::Rest;
  int starts = 0, rests = 0, logouts = 0, filterTaps = 0;
  std::vector<std::string> shotAnswers;
  std::vector<std::string> lines;
  // What speak returns after recording the line; set it to false to play a line that was not
  // taken.
  bool clearField = true;
  std::vector<std::int64_t> bans;

  void startPublish() override { ++starts; }
  void startRest() override { ++rests; }
  bool speak(std::string_view text) override {
    lines.emplace_back(text);
    return clearField;
  }
  void changeMemberFilterRotate() override { ++filterTaps; }
  void banMember(std::int64_t code) override { bans.push_back(code); }
  void setChatFontSize(int) override {}
  BroadcastStatus status() const override { return shown; }
  std::string option10;  // the stamp card's switch
  // Only item 10 can be changed by a test. Every other option reads as empty.
  std::string getOption(int item) const override { return item == 10 ? option10 : ""; }
  CamQuality getQuality() const override { return CamQuality::HIGH; }
  void changeViewMode(CamQuality) override {}
  MemberFilter getMemberFilter() const override { return MemberFilter::VIEW; }
  void changeMemberFilter(MemberFilter) override {}
  int micVol() const override { return 100; }
  void setMicVol(int) override {}
  bool isMicOn() const override { return true; }
  void setMicOn(bool) override {}
  bool changeMicOn() override { return true; }
  void setMicGain(int) override {}
  // The screen must cope with having no microphone, even though isMicOn says true.
  rt::media::Microphone* microphone() override { return nullptr; }
  int perVol() const override { return 50; }
  bool isPerOn() const override { return true; }
  void setPerVolOn(bool) override {}
  bool changePerVolOn() override { return true; }
  void setVolume(int) override {}
  void clickLogout() override { ++logouts; }
  void accept2shot(std::int64_t code) override { shotAnswers.push_back("accept " + std::to_string(code)); }
  void reject2shot(std::int64_t code) override { shotAnswers.push_back("reject " + std::to_string(code)); }
  void destory2shot() override {}
  void reject2shotCancel() override {}
  void changeCamera() override {}
  bool isPerformerScreenShown() const override { return true; }
  bool isOnAir() const override { return false; }
  bool isConnected() const override { return true; }
  std::int64_t performerCode() const override { return 102; }
};

}  // namespace performer_screen_test
