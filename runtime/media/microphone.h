#pragma once
// A microphone as the app sees it: gain, codec, silence level, echo suppression, loop-back
// to the speaker and the activity level, and encoded audio tags for a published stream
// (NetStream::attachAudio).

#include <mutex>
#include <string>

#include "runtime/net/rtmp/media.h"

namespace rt::media {

// Speex is the one codec the streams of this service carry.
enum class AudioCodec { Speex };

struct MicrophoneSettings {
  double gain = 50;            // 0-100; 50 leaves the signal as it is
  AudioCodec codec = AudioCodec::Speex;
  double silenceLevel = 10;    // 0-100 activity below which nothing is sent; 0 sends everything
  int silenceTimeoutMs = 2000; // how long the activity must stay below it
  bool echoSuppression = false;
  bool loopBack = false;       // the captured sound also plays on the speaker
};

class Microphone : public rt::rtmp::MediaSource {
 public:
  explicit Microphone(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Values out of range are clamped.
  void setGain(double gain);
  void setCodec(AudioCodec codec);
  void setSilenceLevel(double level, int timeoutMs = -1);  // a negative timeout keeps the current one
  void setUseEchoSuppression(bool on);
  void setLoopBack(bool on);
  MicrophoneSettings settings() const;

  // 0-100 of the newest captured sound, -1 while nothing is captured.
  virtual double activityLevel() const = 0;

 protected:
  // Called on the event loop after a setting is stored.
  virtual void settingsChanged() {}

 private:
  template <class Change>
  void change(Change&& f);

  const std::string name_;
  mutable std::mutex mutex_;  // workers of the implementations read the settings
  MicrophoneSettings settings_;
};

}  // namespace rt::media
