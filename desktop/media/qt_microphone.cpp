/*
 * Captures sound from an audio device, cuts it into codec frames and passes the encoded tags to
 * the handler. readCaptured posts each full frame to worker_, which encodes it and posts the
 * result back through handoff_ for the handler and the loop-back speaker. generation_ marks each
 * result with its capture run, so work still under way at a stop or restart is dropped when it
 * returns.
 */
#include "desktop/media/qt_microphone.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>

#include "desktop/media/media_clock.h"
#include "runtime/core/debug_output.h"
#include "runtime/media/speex_tag.h"

namespace desk::media {

QtMicrophone::QtMicrophone(rt::EventLoop& loop, const QAudioDevice& device)
    : Microphone(device.description().toStdString()), device_(device), handoff_(loop) {}

QtMicrophone::~QtMicrophone() {
  // Ends the readyRead connection first, so stopping the source cannot start another read.
  context_.reset();
  if (source_) source_->stop();
}

void QtMicrophone::startCapture(TagHandler handler) {
  // Replaced even while capturing, so a second start redirects the tags without opening the device
  // again. After a failed start capturing_ stays false, and a later call tries afresh.
  handler_ = std::move(handler);
  if (capturing_) return;
  QAudioFormat format;
  format.setSampleRate(rt::media::kSpeexSampleRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device_.isFormatSupported(format)) {
    rt::debugOut("microphone " + name() + ": the device does not capture 16 kHz mono; no sound is sent");
    return;
  }
  source_ = std::make_unique<QAudioSource>(device_, format);
  input_ = source_->start();
  if (!input_) {
    rt::debugOut("microphone " + name() + ": the device did not start");
    source_.reset();
    return;
  }
  capturing_ = true;
  ++generation_;
  context_ = std::make_unique<QObject>();
  QObject::connect(input_, &QIODevice::readyRead, context_.get(), [this] { readCaptured(); });
  settingsChanged();
}

void QtMicrophone::stopCapture() {
  handler_ = nullptr;
  if (!capturing_) return;
  capturing_ = false;
  ++generation_;
  // The connection goes before the source, and input_ is cleared because the source owns that
  // device.
  context_.reset();
  source_->stop();
  source_.reset();
  input_ = nullptr;
  pending_.clear();
}

void QtMicrophone::settingsChanged() {
  const bool wanted = capturing_ && settings().loopBack;
  if (wanted && !loopBack_) loopBack_ = AudioOutput::openDefault();
  if (!wanted) loopBack_.reset();
}

void QtMicrophone::readCaptured() {
  const QByteArray bytes = input_->readAll();
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
  pending_.insert(pending_.end(), samples, samples + bytes.size() / 2);
  const std::size_t frameSize = rt::media::kSpeexFrameSamples;
  std::size_t used = 0;
  // With 800 samples pending at clock 5000, frames of 320 at 16 kHz are stamped 4950 and 4970; the
  // last 160 samples wait for the next read.
  for (; pending_.size() - used >= frameSize; used += frameSize) {
    std::vector<std::int16_t> frame(pending_.begin() + static_cast<std::ptrdiff_t>(used),
                                    pending_.begin() + static_cast<std::ptrdiff_t>(used + frameSize));
    // A read brings several frames at once: each is stamped when its first sample was
    // captured (the last sample read was captured about now), so their times run on with
    // the sound instead of all sharing the moment of the read.
    const std::uint32_t now = mediaClockMs() - static_cast<std::uint32_t>((pending_.size() - used) * 1000 /
                                                                           rt::media::kSpeexSampleRate);
    // Settings, stamp and generation are copied into the task, so the worker does not read values
    // the loop's thread may change meanwhile.
    const auto settings = this->settings();
    worker_.post([this, frame = std::move(frame), settings, now, generation = generation_]() mutable {
      auto tag = voice_.process(frame, settings, now);
      if (!tag) {
        if (!failureTold_) handoff_.post([this, why = tag.error().describe()] { rt::debugOut("microphone " + name() + ": " + why); });
        failureTold_ = true;
        return;
      }
      // A frame that gave no tag is still posted back, because loop-back plays the captured
      // samples either way.
      auto owned = *tag ? std::make_shared<rt::rtmp::OwnedFlvTag>(std::move(**tag)) : nullptr;
      handoff_.post([this, generation, owned, heard = std::make_shared<std::vector<std::int16_t>>(std::move(frame))] {
        if (generation != generation_) return;
        if (loopBack_) loopBack_->play(*heard, 1);
        if (owned && handler_) handler_(owned->view());
      });
    });
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace desk::media
