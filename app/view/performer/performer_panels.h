#pragma once
// The performer's panels, for her stay:
//   dialogs, one at most each (getInstance(host, controls), isView, UnInitialize):
//     ConfigDialogAction (camera quality), FilterDialogAction (privacy filter),
//     SoundAction (microphone level and partner volume),
//     MessageCommonPerDialogAction (viewLogout, viewShot, viewShotDestory, viewChangeCamera);
//   WhisperAction (the profile line editor: create, then init with her login and line);
//   EventStampAction (the event stamp card: create at her first start of work);
//   GiriAction (the gift banner: create at the first gift, then startGiri).
// Each loads its own design file and places its panel on the performer view it is handed.

#include "app/view/performer/config_dialog_action.h"
#include "app/view/performer/event_stamp_action.h"
#include "app/view/performer/filter_dialog_action.h"
#include "app/view/performer/giri_action.h"
#include "app/view/performer/message_common_per_dialog_action.h"
#include "app/view/performer/sound_action.h"
#include "app/view/performer/whisper_action.h"

namespace app::performer {

// The end of a stay closes every performer dialog still open.
inline void closePerformerDialogs() {
  ConfigDialogAction::UnInitialize();
  FilterDialogAction::UnInitialize();
  SoundAction::UnInitialize();
  MessageCommonPerDialogAction::UnInitialize();
}

}  // namespace app::performer
