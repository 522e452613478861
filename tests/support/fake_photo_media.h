/*
 * The picker holds its callbacks and runs them directly inside the test's choose() or cancel(),
 * whereas a permission reply arrives only when the event loop runs. The decoder and encoder work
 * on sizes written as text, so picture code can be tested without real image files.
 */
#pragma once
// Photo-library side fakes: a picker whose choice the test makes, a permission service the
// test answers, a decoder of "pictures" that are only a size, and a JPEG encoder that
// records what it was given.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/display/image_decoder.h"
#include "runtime/display/jpeg_encoder.h"
#include "runtime/media/device_permissions.h"
#include "runtime/media/photo_library.h"

namespace testing_support {

class FakePhotoLibrary final : public rt::media::PhotoLibrary {
 public:
  // A second browse before an answer replaces both callbacks, and the first pair is never called.
  void browseForImage(std::function<void(rt::Result<rt::media::PickedPhoto>)> chosen,
                      std::function<void()> cancelled) override {
    ++browses;
    chosen_ = std::move(chosen);
    cancelled_ = std::move(cancelled);
  }
  bool open() const { return static_cast<bool>(chosen_); }
  void choose(rt::Result<rt::media::PickedPhoto> photo) {
    auto chosen = std::move(chosen_);
    // Cleared before the callback runs, so open() is already false inside it and a new browse
    // started there is kept.
    chosen_ = nullptr;
    if (chosen) chosen(std::move(photo));
  }
  void cancel() {
    auto cancelled = std::move(cancelled_);
    chosen_ = nullptr;
    if (cancelled) cancelled();
  }
  int browses = 0;

 private:
  std::function<void(rt::Result<rt::media::PickedPhoto>)> chosen_;
  std::function<void()> cancelled_;
};

class FakeDevicePermissions final : public rt::media::DevicePermissions {
 public:
  explicit FakeDevicePermissions(rt::EventLoop& loop) : loop_(loop) {}
  bool answer = true;
  int requests = 0;
  std::set<rt::media::Device> grantedDevices;
  bool granted(rt::media::Device d) const override { return grantedDevices.count(d) > 0; }
  void request(rt::media::Device d, std::function<void(bool)> reply) override {
    ++requests;
    // The value of `answer` is read when the task runs, so a test may still change it after the
    // request. The task uses this object, which must outlive it.
    loop_.post([this, d, reply = std::move(reply)] {
      if (answer) grantedDevices.insert(d);
      reply(answer);
    });
  }

 private:
  rt::EventLoop& loop_;
};

// "Picture files" for tests: the text "WxH" decodes to an opaque grey picture of that size.
class SizeOnlyImageDecoder final : public rt::display::ImageDecoder {
 public:
  rt::Result<rt::display::Image> decode(std::string_view bytes, int maxSide) override {
    int w = 0, h = 0;
    // The copy supplies the terminating zero that sscanf needs and a string_view may lack.
    if (std::sscanf(std::string(bytes).c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
      return rt::makeError("not a picture");
    // A side equal to maxSide passes; larger ones fail before pixels are allocated.
    if (w > maxSide || h > maxSide) return rt::makeError("picture too large");
    rt::display::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xff808080u);
    return image;
  }
};

class RecordingJpegEncoder final : public rt::display::JpegEncoder {
 public:
  struct Call {
    int width, height, quality;
  };
  rt::Result<std::string> encode(const rt::display::Image& picture, int quality) override {
    calls.push_back({picture.width, picture.height, quality});
    // A 4x3 picture gives "JPEG:4x3" plus two bytes that are not valid UTF-8. Quality appears only
    // in `calls`.
    return std::string("JPEG:") + std::to_string(picture.width) + "x" + std::to_string(picture.height) + "\xff\xfe";
  }
  std::vector<Call> calls;
};

}  // namespace testing_support
