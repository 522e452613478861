#include "desktop/media/audio_output.h"

#include <algorithm>
#include <cmath>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

namespace desk::media {

std::unique_ptr<AudioOutput> AudioOutput::openDefault(int sampleRate, int channels) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return nullptr;
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return nullptr;
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->sink_ = std::make_unique<QAudioSink>(device, format);
  output->device_ = output->sink_->start();
  if (!output->device_) return nullptr;
  output->sampleRate_ = sampleRate;
  output->channels_ = channels;
  return output;
}

AudioOutput::~AudioOutput() {
  if (sink_) sink_->stop();
}

std::int64_t AudioOutput::play(const std::vector<std::int16_t>& samples, double volume) {
  const double v = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0);
  std::vector<std::int16_t> scaled(samples.size());
  std::transform(samples.begin(), samples.end(), scaled.begin(),
                 [v](std::int16_t s) { return static_cast<std::int16_t>(std::lround(s * v)); });
  const qint64 frameBytes = static_cast<qint64>(channels_ * sizeof(std::int16_t));
  const qint64 room = std::min<qint64>(sink_->bytesFree(), static_cast<qint64>(scaled.size() * sizeof(std::int16_t)));
  const qint64 whole = room - room % frameBytes;  // never half a frame: the channels would swap
  if (whole <= 0) return 0;
  const qint64 written = device_->write(reinterpret_cast<const char*>(scaled.data()), whole);
  return written > 0 ? written / frameBytes : 0;
}

std::int64_t AudioOutput::playedMicroseconds() const { return sink_->processedUSecs(); }

}  // namespace desk::media
