#pragma once
// What the performer's dialogs and panels ask of her stay. The stay's controller implements
// it; each dialog is handed it with the performer view it sits on, so the dialogs know
// nothing of the connection, the streams or the screen beyond these calls.

#include <cstdint>
#include <string>

#include "app/performer/performer_stay_state.h"

namespace rt::media {
class Microphone;
}

namespace app::performer {

// Camera quality levels, best first.
enum class CamQuality { GT, HIGH, MID, LOW };
// What the performer lets the member see of his own picture during a two-shot.
enum class MemberFilter { NO, ALPHA, VIEW };

class PerformerControls : public PerformerStayState {
 public:
  // Camera quality: a change to the current level does nothing.
  virtual CamQuality getQuality() const = 0;
  virtual void changeViewMode(CamQuality level) = 0;

  virtual MemberFilter getMemberFilter() const = 0;
  virtual void changeMemberFilter(MemberFilter state) = 0;

  // Her microphone: the level 0-100 (`_micVol`), on or off (`_isMicOn`), and its gain.
  virtual int micVol() const = 0;
  virtual void setMicVol(int level) = 0;
  virtual bool isMicOn() const = 0;
  virtual void setMicOn(bool on) = 0;
  // Toggles on/off; answers the new state.
  virtual bool changeMicOn() = 0;
  virtual void setMicGain(int gain) = 0;
  // The microphone whose activity level the sound dialog shows; null without one.
  virtual rt::media::Microphone* microphone() = 0;

  // The two-shot partner's sound: level 0-100 (`_perVol`), on or off (`_isPerOn`).
  virtual int perVol() const = 0;
  virtual bool isPerOn() const = 0;
  virtual void setPerVolOn(bool on) = 0;
  virtual bool changePerVolOn() = 0;
  virtual void setVolume(int level) = 0;

  // The confirmation dialog's actions.
  virtual void clickLogout() = 0;
  virtual void accept2shot(std::int64_t memberCode) = 0;
  virtual void reject2shot(std::int64_t memberCode) = 0;
  virtual void destory2shot() = 0;
  virtual void reject2shotCancel() = 0;
  virtual void changeCamera() = 0;
};

}  // namespace app::performer
