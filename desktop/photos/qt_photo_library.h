#pragma once
// The desktop's photo library: a file chooser for one JPEG or PNG picture over the app's
// window (QFileDialog opened with open(), so no event loop is nested), or, headless, a
// pick that waits for the scripted-input mode to answer it with a file path. Either way
// the chosen file is read whole (at most MAX_FILE_BYTES) and handed to `chosen` on the
// event loop; a cancelled pick runs `cancelled`.

#include <QPointer>

#include <cstddef>
#include <functional>
#include <string>

#include "runtime/core/event_loop.h"
#include "runtime/media/photo_library.h"

class QFileDialog;
class QWidget;

namespace desk {

// The whole file at `path`, or an error for a missing, unreadable, empty or special
// file, or one over `maxBytes`.
rt::Result<rt::media::PickedPhoto> readPhotoFile(const std::string& path, std::size_t maxBytes);

class QtPhotoLibrary final : public rt::media::PhotoLibrary {
 public:
  static constexpr std::size_t MAX_FILE_BYTES = 32u << 20;

  enum class Mode {
    Dialog,    // a file chooser window over the app's window
    Scripted,  // no window: picks wait for answerPick() or cancelPick()
  };
  // Scripted when the platform shows no windows (offscreen), else Dialog. Needs the
  // Qt application object.
  static Mode modeForPlatform();

  // `loop` must outlive this object; `window` (Dialog mode) is the chooser's parent.
  QtPhotoLibrary(rt::EventLoop& loop, Mode mode, QWidget* window = nullptr);
  ~QtPhotoLibrary() override;
  QtPhotoLibrary(const QtPhotoLibrary&) = delete;
  QtPhotoLibrary& operator=(const QtPhotoLibrary&) = delete;

  void browseForImage(std::function<void(rt::Result<rt::media::PickedPhoto>)> chosen,
                      std::function<void()> cancelled) override;

  // A browse is waiting for its answer (in Dialog mode: its chooser is open).
  bool hasPendingPick() const { return static_cast<bool>(chosen_); }
  // Answers the pending pick with the file at `path` (closing an open chooser): its
  // bytes, or its read error, go to `chosen`; the error is also returned, as is one
  // when no pick is pending.
  rt::Status answerPick(const std::string& path);
  // Cancels the pending pick (closing an open chooser); nothing when none is pending.
  void cancelPick();

 private:
  void openChooser();
  void closeChooser();
  void finish(rt::Result<rt::media::PickedPhoto> picked);

  rt::EventLoop& loop_;
  Mode mode_;
  QPointer<QWidget> window_;
  QPointer<QFileDialog> chooser_;
  std::function<void(rt::Result<rt::media::PickedPhoto>)> chosen_;
  std::function<void()> cancelled_;
};

}  // namespace desk
