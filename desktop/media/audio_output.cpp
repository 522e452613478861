#include "desktop/media/audio_output.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace desk::media {

// The Qt face of the feed: the sink reads it as a device that never ends.
class AudioOutput::Feed final : public QIODevice {
 public:
  Feed(int sampleRate, int frameBytes) : queue(sampleRate, frameBytes) {}
  SpeakerFeed queue;

 protected:
  qint64 readData(char* data, qint64 maxBytes) override { return queue.read(data, maxBytes); }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }
  // Never at its end: silence follows the sound. A sink that saw no bytes would stop reading.
  qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }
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
  output->feed_ = std::make_unique<Feed>(sampleRate, format.bytesPerFrame());
  output->feed_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);  // the sink takes what it asks for, no more
  output->sink_ = std::make_unique<QAudioSink>(device, format);
  // A few periods: what the device holds is heard that much later, and the pictures wait for it.
  output->sink_->setBufferSize(static_cast<qsizetype>(format.bytesForDuration(kDeviceBufferUs)));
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
  feed_->queue.append(reinterpret_cast<const char*>(scaled.data()),
                      static_cast<std::int64_t>(scaled.size() * sizeof(std::int16_t)));
}

std::int64_t AudioOutput::playedMicroseconds() const {
  const std::int64_t deviceFrames = sink_->processedUSecs() * sampleRate_ / 1'000'000;
  return feed_->queue.soundFramesAt(deviceFrames) * 1'000'000 / sampleRate_;
}

}  // namespace desk::media
