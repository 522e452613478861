/*
 * Answers one photo pick at a time, from a file dialog or from a path given by a caller. The two
 * stored callbacks are the pending state: browsing sets them, and finishing or cancelling takes
 * them out before posting the answer to the event loop. Both ways of answering share the same file
 * reader and the same finishing step, so limits and errors are alike.
 */
#include "desktop/photos/qt_photo_library.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>

#include "runtime/core/debug_output.h"

namespace desk {

rt::Result<rt::media::PickedPhoto> readPhotoFile(const std::string& path, std::size_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return rt::makeError("no such file: " + path);
  // Checked before opening, as a pipe or device could block the open or never come to an end.
  if (!fs::is_regular_file(status)) return rt::makeError("not a regular file: " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return rt::makeError("cannot read " + path);
  rt::media::PickedPhoto photo;
  photo.name = fs::path(path).filename().string();
  // One byte past the limit tells an oversized file, even one that grew since its size was read.
  photo.bytes.resize(maxBytes + 1);
  in.read(photo.bytes.data(), static_cast<std::streamsize>(photo.bytes.size()));
  // A file shorter than the buffer ends the read with the fail and end-of-file bits set, which is
  // the normal case here; only the bad bit means a real read error.
  if (in.bad()) return rt::makeError("cannot read " + path);
  photo.bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (photo.bytes.size() > maxBytes)
    return rt::makeError(photo.name + " is over " + std::to_string(maxBytes >> 20) + " MiB");
  if (photo.bytes.empty()) return rt::makeError(photo.name + " is empty");
  return photo;
}

QtPhotoLibrary::Mode QtPhotoLibrary::modeForPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal" ? Mode::Scripted : Mode::Dialog;
}

QtPhotoLibrary::QtPhotoLibrary(rt::EventLoop& loop, Mode mode, QWidget* window)
    : loop_(loop), mode_(mode), window_(window) {}

QtPhotoLibrary::~QtPhotoLibrary() { closeChooser(); }

void QtPhotoLibrary::browseForImage(std::function<void(rt::Result<rt::media::PickedPhoto>)> chosen,
                                    std::function<void()> cancelled) {
  // A browse while one is pending takes over its answer.
  chosen_ = std::move(chosen);
  cancelled_ = std::move(cancelled);
  // Nothing more happens until answerPick() or cancelPick() is called.
  if (mode_ == Mode::Scripted) return rt::debugOut("photo library: a pick is waiting for its file");
  openChooser();
}

void QtPhotoLibrary::openChooser() {
  // A dialog from an earlier browse is reused; its handlers read the callbacks from this object,
  // so the newest ones get the answer.
  if (chooser_) {
    chooser_->raise();
    return;
  }
  auto* chooser = new QFileDialog(window_, QStringLiteral("写真を選択"));
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->setFileMode(QFileDialog::ExistingFile);
  chooser->setAcceptMode(QFileDialog::AcceptOpen);
  chooser->setNameFilter(QStringLiteral("画像 (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)"));
  chooser->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  QObject::connect(chooser, &QFileDialog::fileSelected, chooser, [this](const QString& file) {
    // The dialog is already closing by itself, so it is forgotten first; otherwise cancelPick() in
    // the handler below would close it a second time.
    chooser_.clear();
    finish(readPhotoFile(file.toStdString(), MAX_FILE_BYTES));
  });
  QObject::connect(chooser, &QFileDialog::rejected, chooser, [this] {
    chooser_.clear();
    cancelPick();
  });
  chooser_ = chooser;
  chooser->open();
}

// Closes the dialog without answering the pick. The disconnect must come before close(), because
// closing emits rejected, which would run cancelPick() and drop the callbacks that answerPick() is
// about to use.
void QtPhotoLibrary::closeChooser() {
  if (!chooser_) return;
  QFileDialog* chooser = chooser_;
  chooser_.clear();
  chooser->disconnect();
  chooser->close();  // deletes it (WA_DeleteOnClose)
}

rt::Status QtPhotoLibrary::answerPick(const std::string& path) {
  if (!hasPendingPick()) return rt::makeError("no photo pick is waiting");
  closeChooser();
  auto picked = readPhotoFile(path, MAX_FILE_BYTES);
  rt::Status status;
  // The error is copied out before finish() moves the result away. A failed read still uses up the
  // pick.
  if (!picked) status = picked.error();
  finish(std::move(picked));
  return status;
}

void QtPhotoLibrary::cancelPick() {
  if (!hasPendingPick()) return;
  closeChooser();
  chosen_ = nullptr;
  auto cancelled = std::move(cancelled_);
  cancelled_ = nullptr;
  // Posted, so the callback never runs inside the caller's own call.
  if (cancelled) loop_.post(std::move(cancelled));
}

// Takes the callbacks out before posting, so no pick is pending when `chosen` runs and it may
// browse again. The posted task holds the callback and the result but not this object, so it does
// not depend on the library still existing.
void QtPhotoLibrary::finish(rt::Result<rt::media::PickedPhoto> picked) {
  auto chosen = std::move(chosen_);
  chosen_ = nullptr;
  cancelled_ = nullptr;
  if (!chosen) return;
  if (!picked) rt::debugOut("photo library: " + picked.error().describe());
  loop_.post([chosen = std::move(chosen), picked = std::move(picked)]() mutable { chosen(std::move(picked)); });
}

}  // namespace desk
