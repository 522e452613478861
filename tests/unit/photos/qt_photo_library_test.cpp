/*
 * Runs the desktop photo library on a virtual loop and checks its results after advancing that
 * loop. One fixture answers picks by path from the test; the other derives from it and works a
 * real Qt file chooser on an offscreen platform. Both record into the same two places, an optional
 * for the photo or error and a counter for cancels. The last two tests stand apart: one checks
 * which files the reader refuses, the other that device permissions are granted through the loop.
 */
#include "desktop/photos/qt_photo_library.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <fstream>
#include <optional>

#include "desktop/media/granting_permissions.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/temp_folder.h"

namespace {

using desk::QtPhotoLibrary;

class ScriptedPhotoLibrary : public ::testing::Test {
 protected:
  // Binary mode keeps bytes such as "\r\n" unchanged. The temporary stream is destroyed at the end
  // of its statement, so the file is complete before the path is returned.
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const auto path = (folder_.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void browse() {
    library_.browseForImage([this](rt::Result<rt::media::PickedPhoto> p) { picked_.emplace(std::move(p)); },
                            [this] { ++cancels_; });
  }

  rt::VirtualLoop loop_;
  testing_support::TempFolder folder_;
  // Declared after loop_ because it is built with it; members are destroyed in reverse order, so
  // the loop is still there while the library goes away.
  QtPhotoLibrary library_{loop_, QtPhotoLibrary::Mode::Scripted};
  // Two levels of emptiness: an empty optional means the callback has not run, while a filled one
  // can still hold an error. Tests therefore check picked_ first and *picked_ second.
  std::optional<rt::Result<rt::media::PickedPhoto>> picked_;
  int cancels_ = 0;
};

TEST_F(ScriptedPhotoLibrary, APendingPickAnsweredWithAFileHandsOverItsBytesOnTheLoop) {
  // The explicit length is needed because the literal contains two zero bytes, where a plain C
  // string would stop. The count is 8 bytes up to the second "\n", 2 zeros and 8 for " picture",
  // which makes 18.
  const std::string bytes("\x89PNG\r\n\x1a\n\0\0 picture", 18);
  const auto path = writeFile("photo.png", bytes);
  EXPECT_FALSE(library_.hasPendingPick());
  browse();
  ASSERT_TRUE(library_.hasPendingPick());

  EXPECT_TRUE(library_.answerPick(path));
  EXPECT_FALSE(library_.hasPendingPick());
  EXPECT_FALSE(picked_) << "handed over on the loop, not inside answerPick";
  loop_.advance(0);
  ASSERT_TRUE(picked_);
  ASSERT_TRUE(*picked_) << picked_->error().describe();
  EXPECT_EQ((*picked_)->bytes, bytes);
  EXPECT_EQ((*picked_)->name, "photo.png");
  EXPECT_EQ(cancels_, 0);
  EXPECT_FALSE(library_.answerPick(path)) << "nothing is waiting any more";
}

TEST_F(ScriptedPhotoLibrary, AFileThatCannotBeReadGivesTheErrorToTheCallerAndTheScript) {
  browse();
  const auto answered = library_.answerPick((folder_.path() / "missing.jpg").string());
  ASSERT_FALSE(answered);
  EXPECT_NE(answered.error().describe().find("no such file"), std::string::npos);
  loop_.advance(0);
  ASSERT_TRUE(picked_);
  // The callback has run, and what it delivered is the error: a failed read is not treated as a
  // cancel.
  EXPECT_FALSE(*picked_);
  EXPECT_FALSE(library_.hasPendingPick());
}

TEST_F(ScriptedPhotoLibrary, CancelRunsCancelledOnlyAndALaterBrowseTakesOverThePick) {
  library_.cancelPick();  // nothing pending: nothing happens
  loop_.advance(0);
  EXPECT_EQ(cancels_, 0);

  browse();
  library_.cancelPick();
  loop_.advance(0);
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(picked_);
  EXPECT_FALSE(library_.hasPendingPick());

  int firstChosen = 0;
  // This pick is left pending with no cancel callback, then browse() replaces it. The answer below
  // must reach the second caller alone, so firstChosen stays 0.
  library_.browseForImage([&](rt::Result<rt::media::PickedPhoto>) { ++firstChosen; }, nullptr);
  browse();
  EXPECT_TRUE(library_.answerPick(writeFile("b.jpg", "jpeg bytes")));
  loop_.advance(0);
  EXPECT_EQ(firstChosen, 0);
  ASSERT_TRUE(picked_ && *picked_);
  EXPECT_EQ((*picked_)->bytes, "jpeg bytes");
}

// The chooser over a window: open() returns at once, the user's choice or cancel
// arrives through its signals.
class DialogPhotoLibrary : public ScriptedPhotoLibrary {
 protected:
  static void SetUpTestSuite() {
    // Set before the QApplication is constructed, since Qt chooses its platform plugin at that
    // point. SetUpTestSuite runs before the first fixture object exists, so window_ finds an
    // application ready.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "photos_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
  // Finds the chooser among the application's top-level widgets, as the library does not hand it
  // out. Hidden dialogs are skipped, so null means that no chooser is on screen.
  static QFileDialog* openChooser() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* chooser = qobject_cast<QFileDialog*>(w); chooser && chooser->isVisible()) return chooser;
    return nullptr;
  }

  QWidget window_;
  // Comes after window_, its parent window, and is therefore destroyed before it.
  QtPhotoLibrary dialogLibrary_{loop_, QtPhotoLibrary::Mode::Dialog, &window_};
};

TEST_F(DialogPhotoLibrary, TheChosenFileIsReadAndACancelRunsCancelled) {
  window_.show();
  const auto path = writeFile("chosen.jpg", "jpeg bytes");
  dialogLibrary_.browseForImage([this](rt::Result<rt::media::PickedPhoto> p) { picked_.emplace(std::move(p)); },
                                [this] { ++cancels_; });
  QFileDialog* chooser = openChooser();
  ASSERT_NE(chooser, nullptr) << "browseForImage returned with the chooser open";
  EXPECT_TRUE(dialogLibrary_.hasPendingPick());
  EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(chooser->nameFilters().join(" ").contains("*.png"));
  chooser->selectFile(QString::fromStdString(path));
  // QFileDialog makes accept() protected, but it is public in QDialog. The call is virtual, so the
  // file dialog's own handling still runs.
  static_cast<QDialog*>(chooser)->accept();  // the chooser's Open button
  loop_.advance(0);
  ASSERT_TRUE(picked_ && *picked_);
  EXPECT_EQ((*picked_)->bytes, "jpeg bytes");
  EXPECT_FALSE(dialogLibrary_.hasPendingPick());

  dialogLibrary_.browseForImage([this](rt::Result<rt::media::PickedPhoto> p) { picked_.emplace(std::move(p)); },
                                [this] { ++cancels_; });
  chooser = openChooser();
  ASSERT_NE(chooser, nullptr);
  chooser->reject();
  loop_.advance(0);
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(dialogLibrary_.hasPendingPick());

  // A script may answer while the chooser is open: the chooser closes.
  dialogLibrary_.browseForImage([this](rt::Result<rt::media::PickedPhoto> p) { picked_.emplace(std::move(p)); },
                                [this] { ++cancels_; });
  ASSERT_NE(openChooser(), nullptr);
  EXPECT_TRUE(dialogLibrary_.answerPick(path));
  // No loop advance comes before this check: the chooser must already be hidden when answerPick()
  // returns.
  EXPECT_EQ(openChooser(), nullptr);
}

TEST(ReadPhotoFile, RefusesWhatIsNoWholeFileWithinTheLimit) {
  testing_support::TempFolder folder;
  const auto file = [&](const std::string& name, const std::string& bytes) {
    const auto path = (folder.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  struct Case {
    std::string path;
    std::size_t maxBytes;
    const char* reason;  // empty: read
  };
  // The limit is inclusive: with a maximum of 5, "12345" is read and "123456" is refused. The
  // folder and the endless device must be refused for their kind, not for their size.
  const std::vector<Case> cases = {
      {file("five.jpg", "12345"), 5, ""},
      {file("six.jpg", "123456"), 5, "is over"},
      {file("empty.jpg", ""), 5, "is empty"},
      {(folder.path() / "none.jpg").string(), 5, "no such file"},
      {folder.path().string(), 5, "not a regular file"},
      {"/dev/zero", 5, "not a regular file"},
  };
  for (const auto& c : cases) {
    auto read = desk::readPhotoFile(c.path, c.maxBytes);
    if (std::string(c.reason).empty()) {
      ASSERT_TRUE(read) << c.path << ": " << read.error().describe();
      // The limit serves as the expected size because the one readable case is exactly as long as
      // its limit.
      EXPECT_EQ(read->bytes.size(), c.maxBytes);
    } else {
      ASSERT_FALSE(read) << c.path;
      EXPECT_NE(read.error().describe().find(c.reason), std::string::npos) << c.path << ": " << read.error().describe();
    }
  }
}

// The desktop asks nobody: the photo library is granted like the camera and microphone,
// with the answer to a request arriving on the loop.
TEST(GrantingPermissions, GrantEveryDeviceIncludingThePhotoLibrary) {
  rt::VirtualLoop loop;
  desk::media::GrantingPermissions permissions(loop);
  for (auto device : {rt::media::Device::Camera, rt::media::Device::Microphone, rt::media::Device::PhotoLibrary}) {
    EXPECT_TRUE(permissions.granted(device));
    // Fresh for each device, so an answer left from the previous round cannot satisfy the checks.
    std::optional<bool> answer;
    permissions.request(device, [&](bool granted) { answer = granted; });
    EXPECT_FALSE(answer);
    loop.advance(0);
    EXPECT_EQ(answer, true);
  }
}

}  // namespace
