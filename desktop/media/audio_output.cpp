#include "desktop/media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace desk::media {

// What the sink reads: the samples played into it, then silence. Each stretch handed to the
// device is noted, so the device's position maps back to the samples it has played.
class AudioOutput::Feed final : public QIODevice {
 public:
  explicit Feed(int frameBytes) : frameBytes_(frameBytes) {}

  // Appends whole frames; of what waits, only the newest `maxBytes` are kept: the older are
  // passed over as if played, so a device that stalled or plays slow stays with the stream.
  void append(const char* data, qint64 bytes, qint64 maxBytes) {
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.end(), data, data + (bytes - bytes % frameBytes_));
    const qint64 excess = static_cast<qint64>(pending_.size()) - (maxBytes - maxBytes % frameBytes_);
    if (excess <= 0) return;
    pending_.erase(pending_.begin(), pending_.begin() + excess);
    soundFrames_ += excess / frameBytes_;
    stretchEnded_ = true;  // the next stretch starts further on in the sound
  }
  // Frames of played sound once the device has played `deviceFrames` of all it read.
  std::int64_t soundFramesAt(std::int64_t deviceFrames) {
    std::lock_guard lock(mutex_);
    while (stretches_.size() > 1 && stretches_.front().deviceEnd() <= deviceFrames) stretches_.pop_front();
    if (stretches_.empty()) return 0;
    const Stretch& s = stretches_.front();
    const std::int64_t into = std::clamp<std::int64_t>(deviceFrames - s.deviceStart, 0, s.frames);
    return s.soundStart + (s.silent ? 0 : into);
  }

 protected:
  qint64 readData(char* data, qint64 maxBytes) override {
    std::lock_guard lock(mutex_);
    const qint64 bytes = maxBytes - maxBytes % frameBytes_;
    const qint64 sound = std::min<qint64>(bytes, static_cast<qint64>(pending_.size()));
    std::copy_n(pending_.begin(), sound, data);
    pending_.erase(pending_.begin(), pending_.begin() + sound);
    std::memset(data + sound, 0, static_cast<std::size_t>(bytes - sound));
    note(sound / frameBytes_, false);
    note((bytes - sound) / frameBytes_, true);
    return bytes;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }
  // Never at its end: silence follows the sound. A sink that saw no bytes would stop reading.
  qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }

 private:
  struct Stretch {
    std::int64_t deviceStart, soundStart, frames;
    bool silent;
    std::int64_t deviceEnd() const { return deviceStart + frames; }
  };
  void note(std::int64_t frames, bool silent) {
    if (frames <= 0) return;
    if (!stretches_.empty() && stretches_.back().silent == silent && !stretchEnded_) {
      stretches_.back().frames += frames;
    } else {
      stretches_.push_back({deviceFrames_, soundFrames_, frames, silent});
      stretchEnded_ = false;
    }
    deviceFrames_ += frames;
    if (!silent) soundFrames_ += frames;
  }

  const int frameBytes_;
  std::mutex mutex_;  // the sink may read on its own thread
  std::deque<char> pending_;
  std::deque<Stretch> stretches_;
  std::int64_t deviceFrames_ = 0;
  std::int64_t soundFrames_ = 0;
  bool stretchEnded_ = false;
};

std::unique_ptr<AudioOutput> AudioOutput::openDefault(int sampleRate, int channels) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return nullptr;
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->sampleRate_ = sampleRate;
  output->channels_ = channels;
  output->feed_ = std::make_unique<Feed>(format.bytesPerFrame());
  output->feed_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);  // the sink takes what it asks for, no more
  output->sink_ = std::make_unique<QAudioSink>(device, format);
  output->sink_->start(output->feed_.get());
  if (output->sink_->error() != QAudio::NoError) return nullptr;
  return output;
}

AudioOutput::~AudioOutput() {
  if (sink_) sink_->stop();
}

void AudioOutput::play(const std::vector<std::int16_t>& samples, double volume) {
  const double v = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0);
  std::vector<std::int16_t> scaled(samples.size());
  std::transform(samples.begin(), samples.end(), scaled.begin(),
                 [v](std::int16_t s) { return static_cast<std::int16_t>(std::lround(s * v)); });
  const qint64 frameBytes = static_cast<qint64>(channels_ * sizeof(std::int16_t));
  feed_->append(reinterpret_cast<const char*>(scaled.data()), static_cast<qint64>(scaled.size() * sizeof(std::int16_t)),
                kFeedUs * sampleRate_ / 1'000'000 * frameBytes);
}

std::int64_t AudioOutput::playedMicroseconds() const {
  const std::int64_t deviceFrames = sink_->processedUSecs() * sampleRate_ / 1'000'000;
  return feed_->soundFramesAt(deviceFrames) * 1'000'000 / sampleRate_;
}

}  // namespace desk::media
