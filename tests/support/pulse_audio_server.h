#pragma once
// A private PulseAudio server for a test program: its own socket in a temporary folder, a
// null sink as the speaker and a sine source as the microphone, ended by its pid. Qt's audio
// backend keeps the first server it reaches, so a program starts one for all its tests,
// before anything opens a sound device.

#include <QProcess>

#include "tests/support/temp_folder.h"

namespace testing_support {

class PulseAudioServer {
 public:
  // Starts it (when pulseaudio is installed) and points this process's sound at it.
  PulseAudioServer();
  ~PulseAudioServer();
  PulseAudioServer(const PulseAudioServer&) = delete;
  PulseAudioServer& operator=(const PulseAudioServer&) = delete;

  bool running() const { return running_; }

 private:
  TempFolder folder_;
  QProcess server_;
  bool running_ = false;
};

}  // namespace testing_support
