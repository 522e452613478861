/*
 * Checks how a later start of the program hands its arguments to the instance already running,
 * through a local socket at a given path. The running side listens and passes each received
 * argument list to its callback, while handOver connects, sends and reports whether that worked.
 * The tests also cover a leftover socket file, a second instance on the same path and peers that
 * send garbage. The last test feeds the message reader directly, without a socket. Callbacks
 * arrive only while Qt events run, so the tests wait with waitUntil before they look at the
 * results.
 */
#include "desktop/launch/single_instance.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

#include "desktop/launch/hand_over_message.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { desk_test::application(); }
  // The path lies in the test's own temporary folder, so tests cannot meet each other's sockets or
  // that of a real running program.
  QString name() const { return QString::fromStdString((dir_.path() / "instance.sock").string()); }

  // A later start, on its own thread as in its own process, while this one runs Qt's events.
  bool handOverFromAnotherStart(const QString& name, const QStringList& args) {
    // -1 means still running, 0 refused and 1 handed over. It is atomic because the other thread
    // writes it while this one polls it.
    std::atomic<int> outcome{-1};
    std::thread other([&] { outcome = desk::SingleInstance::handOver(name, args, 3000) ? 1 : 0; });
    // The running instance is served by this thread's events, so a plain join here would leave the
    // other side waiting for its answer. The 10 s limit is longer than the 3000 given to handOver.
    desk_test::waitUntil([&] { return outcome >= 0; }, 10'000);
    other.join();
    return outcome == 1;
  }

  testing_support::TempFolder dir_;
};

TEST_F(SingleInstanceTest, ALaterStartReachesTheRunningInstance) {
  std::vector<QStringList> starts;
  desk::SingleInstance running(name(), [&](QStringList args) { starts.push_back(args); });
  ASSERT_TRUE(running.isListening()) << running.errorString().toStdString();

  const QStringList link{"orvencast://chat?mode=m&id=taro&pass=x&code=101"};
  EXPECT_TRUE(handOverFromAnotherStart(name(), link));
  EXPECT_TRUE(handOverFromAnotherStart(name(), {QStringLiteral("notification:{\"text\":\"お知らせ\"}"), "b"}));
  desk_test::waitUntil([&] { return starts.size() == 2; });
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], link);
  EXPECT_EQ(starts[1], (QStringList{QStringLiteral("notification:{\"text\":\"お知らせ\"}"), "b"}));

  // The socket is the user's alone.
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(name()).constData(), &info), 0);
  // The mask 0077 picks the group and other permission bits: mode 0600 leaves 0 and passes, mode
  // 0660 leaves 0060 and fails.
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(SingleInstanceTest, NobodyRunningMeansNoHandOver) {
  EXPECT_FALSE(desk::SingleInstance::handOver(name(), {"x"}, 500));
  EXPECT_FALSE(desk::SingleInstance::handOver(QString(), {"x"}, 500));
}

TEST_F(SingleInstanceTest, AStaleSocketFileIsTakenOver) {
  // A socket file bound by an instance that died: nobody listens on it any more.
  const QByteArray path = QFile::encodeName(name());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
  // bind creates the socket file and close does not remove it. As listen is never called,
  // connecting to it is refused, just as after a crash.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(name()));
  EXPECT_FALSE(desk::SingleInstance::handOver(name(), {"x"}, 500));

  std::optional<QStringList> got;
  desk::SingleInstance running(name(), [&](QStringList args) { got = args; });
  ASSERT_TRUE(running.isListening()) << running.errorString().toStdString();
  EXPECT_TRUE(handOverFromAnotherStart(name(), {"after"}));
  desk_test::waitUntil([&] { return got.has_value(); });
  EXPECT_EQ(got, QStringList{"after"});
}

TEST_F(SingleInstanceTest, ALiveInstanceIsNotTakenOver) {
  std::optional<QStringList> got;
  desk::SingleInstance first(name(), [&](QStringList args) { got = args; });
  ASSERT_TRUE(first.isListening());
  {
    // The inner block destroys the second instance before the file check below, since its
    // destructor must not remove a socket that belongs to the first.
    desk::SingleInstance second(name(), [](QStringList) {});
    EXPECT_FALSE(second.isListening());
  }
  EXPECT_TRUE(QFileInfo::exists(name())) << "the second took the first's socket file away";
  EXPECT_TRUE(handOverFromAnotherStart(name(), {"still first"}));
  desk_test::waitUntil([&] { return got.has_value(); });
  EXPECT_EQ(got, QStringList{"still first"});
}

TEST_F(SingleInstanceTest, APeerSendingGarbageIsDroppedAndTheNextOneServed) {
  std::vector<QStringList> starts;
  desk::SingleInstance running(name(), [&](QStringList args) { starts.push_back(args); });
  ASSERT_TRUE(running.isListening());
  // A message is a four-byte length, high byte first, followed by JSON. The first sample announces
  // 4294967295 bytes; the others have correct lengths, 2 and 3, but hold an object and an array
  // with a number instead of an array of texts. The explicit sizes 6 and 7 keep the leading zero
  // bytes in the strings.
  const std::string tooLong = "\xff\xff\xff\xff";
  const std::string notAnArray = std::string("\0\0\0\x02{}", 6);
  const std::string notTexts = std::string("\0\0\0\x03[1]", 7);
  for (const std::string& garbage : {tooLong, notAnArray, notTexts}) {
    QLocalSocket peer;
    peer.connectToServer(name());
    ASSERT_TRUE(peer.waitForConnected(1000));
    peer.write(garbage.data(), static_cast<qint64>(garbage.size()));
    peer.flush();
    // Waiting runs the events of both ends, so the instance can read the bytes and close the
    // connection.
    EXPECT_TRUE(desk_test::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }))
        << "a peer sending garbage stays connected";
  }
  EXPECT_TRUE(starts.empty());
  EXPECT_TRUE(handOverFromAnotherStart(name(), {"good"}));
  desk_test::waitUntil([&] { return !starts.empty(); });
  EXPECT_EQ(starts, std::vector<QStringList>{{"good"}});
}

TEST(HandOverMessage, ReadsWhatIsWrittenInAnySplit) {
  const std::vector<std::string> args{"orvencast://chat?mode=m&id=a", "", "お知らせ \"%\""};
  const std::string message = desk::encodeHandOver(args);
  // Cuts the message at each position, including before the first and after the last byte, as a
  // socket may deliver it in any pieces. Until the last byte is in, the reader must ask for more.
  // With the cut at the very end, the second feed is empty and still reports Done.
  for (std::size_t split = 0; split <= message.size(); ++split) {
    desk::HandOverReader reader;
    const auto first = reader.feed(std::string_view(message).substr(0, split));
    if (split < message.size()) {
      EXPECT_EQ(first, desk::HandOverReader::State::NeedMore) << split;
    }
    EXPECT_EQ(reader.feed(std::string_view(message).substr(split)), desk::HandOverReader::State::Done) << split;
    EXPECT_EQ(reader.args(), args);
  }
  // One connection carries exactly one message, so even a single extra byte after a complete one
  // is an error.
  desk::HandOverReader trailing;
  EXPECT_EQ(trailing.feed(message + "x"), desk::HandOverReader::State::Failed);
}

}  // namespace
