/*
 * Checks the logger that writes each line to the debug output at once and also collects lines for
 * a remote log service. Collected lines leave in one POST after a pause, when the batch is full or
 * when its oldest line gets too old, and only one request is open at a time. The logger is used
 * through static calls, so the fixture configures it before each test and shuts it down
 * afterwards. A virtual loop supplies the time and a fake client holds requests until a test
 * answers them, so timings are exact to the millisecond.
 */
#include "app/utils/external_logger.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/utils/log_buffer.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::ExternalLogger;

constexpr const char* kToken = "0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69";
// The address is built from the log host, "/inputs/", the token, "/tag/", the application id and a
// closing slash.
constexpr const char* kAddress =
    "https://logs.test:8443/inputs/0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69/tag/jp.lumo.app/";

class ExternalLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
    settings_.logHost = "https://logs.test:8443";
    settings_.logCustomerToken = kToken;
    // Binds the static logger to this fixture's loop and client. shutdown() in TearDown must undo
    // that before those members are destroyed, or the next test would start with a logger tied to
    // them.
    ExternalLogger::configure(loop_, http_, settings_, "jp.lumo.app");
  }
  void TearDown() override {
    ExternalLogger::shutdown();
    rt::setDebugSink(std::move(previousSink_));
  }

  const std::vector<testing_support::FakeHttpClient::Sent>& sent() const { return http_.sent(); }
  std::string body(std::size_t i) const { return sent().at(i).request.body; }

  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  app::DeploymentSettings settings_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

TEST_F(ExternalLoggerTest, ErrorsWithinTwoSecondsGoInOneRequestThreeSecondsAfterTheLast) {
  ExternalLogger::error("first", 1);
  loop_.advance(1000);
  ExternalLogger::error("second", 2);
  loop_.advance(1000);
  ExternalLogger::error("third", 3);
  // The pause counts from the last line: "third" is logged at 2000 ms, so nothing may leave at
  // 4999 ms and the request goes out at 5000 ms.
  loop_.advance(2999);
  EXPECT_TRUE(sent().empty());
  loop_.advance(1);
  ASSERT_EQ(sent().size(), 1u);
  const auto& request = sent()[0].request;
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, kAddress);
  EXPECT_EQ(request.contentType, "text/plain");
  EXPECT_EQ(request.body, "\t[ERROR]\tfirst\t1\n\t[ERROR]\tsecond\t2\n\t[ERROR]\tthird\t3\n");
  // The request stays unanswered for a minute, and the logger neither repeats it nor sends an
  // empty batch.
  loop_.advance(60'000);
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(ExternalLoggerTest, EveryCallReachesTheDebugOutput) {
  ExternalLogger::error("e", nullptr);
  ExternalLogger::warn("w");
  ExternalLogger::log("l", 2.5, true);
  // Debug lines start at the level, while lines in a request body have a tab in front of it and a
  // line break at the end.
  EXPECT_EQ(debug_, (std::vector<std::string>{"[ERROR]\te\t(null)", "[WARN]\tw", "[LOG]\tl\t2.5\ttrue"}));
}

TEST_F(ExternalLoggerTest, WarnAndLogWithTheDefaultFilterSendNothing) {
  ExternalLogger::warn("w");
  ExternalLogger::log("l");
  loop_.advance(60'000);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(loop_.pendingCount(), 0u) << "no batch timer either: nothing was collected";
}

TEST_F(ExternalLoggerTest, FilterLevelDecidesWhatIsCollected) {
  // With LEVEL_WARN, warnings and errors are collected and plain log lines are not.
  ExternalLogger::setLogFilterLevel(ExternalLogger::LEVEL_WARN);
  ExternalLogger::log("l");
  ExternalLogger::warn("w");
  ExternalLogger::error("e");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0), "\t[WARN]\tw\n\t[ERROR]\te\n");
  // The first request has to be answered, otherwise the next batch would be held back behind it.
  http_.answer(sent()[0].id, 200, "");
  ExternalLogger::setLogFilterLevel(ExternalLogger::LEVEL_LOG);
  // A call without arguments still makes a line, holding just the level.
  ExternalLogger::log();
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(body(1), "\t[LOG]\n");
}

TEST_F(ExternalLoggerTest, AbsentArgumentIsWrittenAsNull) {
  ExternalLogger::error(nullptr);
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0), std::string("\t[ERROR]\t(null)\n"));
}

TEST_F(ExternalLoggerTest, LineBreaksAndTabsInsideAnArgumentCannotStartAnotherLine) {
  // Breaks and tabs inside an argument are written as a backslash and a letter. Real tabs only
  // separate fields and a real line break only ends a line, so a line of the log stays one record.
  ExternalLogger::error("page\n\t[ERROR]\tforged", "a\rb\tc");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0), "\t[ERROR]\tpage\\n\\t[ERROR]\\tforged\ta\\rb\\tc\n");
}

TEST_F(ExternalLoggerTest, PasswordsAreStrippedFromTheSentLineAndTheDebugOutput) {
  // Masking works on the finished text in both forms, as a query parameter and as a JSON field.
  // Only the value is replaced; the key and the id beside it stay readable.
  ExternalLogger::error("changing: https://h/login?id=m1&pass=hunter2", R"({"ppass":"s3cret"})");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0), "\t[ERROR]\tchanging: https://h/login?id=m1&pass=***\t{\"ppass\":\"***\"}\n");
  ASSERT_EQ(debug_.size(), 1u);
  EXPECT_EQ(debug_[0], "[ERROR]\tchanging: https://h/login?id=m1&pass=***\t{\"ppass\":\"***\"}");
}

TEST_F(ExternalLoggerTest, ApplicationUriIsPartOfTheTagUntilTheFirstLineFixesTheAddress) {
  ExternalLogger::setApplicationURI(".member");
  ExternalLogger::setApplicationURI(std::nullopt);  // ignored
  ExternalLogger::error("a");
  // This comes before the first request is sent but after the first line was logged. It is missing
  // even from the first address, so logging fixes the address, not sending.
  ExternalLogger::setApplicationURI(".later");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  http_.answer(sent()[0].id, 200, "");
  ExternalLogger::error("b");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 2u);
  const std::string expected =
      "https://logs.test:8443/inputs/0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69/tag/jp.lumo.app.member/";
  EXPECT_EQ(sent()[0].request.url, expected);
  EXPECT_EQ(sent()[1].request.url, expected);
}

TEST_F(ExternalLoggerTest, FullBatchIsSentAtOnce) {
  const std::string chunk(1000, 'x');
  std::size_t lines = 0;
  while (sent().empty()) {
    ExternalLogger::error(chunk);
    ++lines;
    // Ends the loop with a failure if the batch never fills up.
    ASSERT_LE(lines, 100u);
  }
  const std::size_t lineBytes = chunk.size() + std::string("\t[ERROR]\t\n").size();
  // Division rounded up: the batch leaves with the first line that brings it to SEND_BYTES. A line
  // here has 1010 bytes, so a limit of 2020 would take 2 lines and one of 2021 would take 3.
  EXPECT_EQ(lines, (ExternalLogger::SEND_BYTES + lineBytes - 1) / lineBytes);
  EXPECT_EQ(body(0).size(), lines * lineBytes);
  // The clock was never advanced, so the request left from within the error() call.
  EXPECT_EQ(loop_.now(), 0) << "no waiting for the pause";
  // The next line starts a fresh batch on the normal delay.
  http_.answer(sent()[0].id, 200, "");
  ExternalLogger::error("after");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(body(1), "\t[ERROR]\tafter\n");
}

TEST_F(ExternalLoggerTest, SteadyStreamIsSentWhenItsOldestLineIsThirtySecondsOld) {
  std::vector<rt::TimeMs> sentAt;
  // A line each second keeps restarting the 3000 ms pause, so only the age limit can send the
  // batch. Each pass logs at its second and then moves the clock to the next, so the pass for
  // second 29 ends at 30 s.
  for (int second = 0; second <= 70; ++second) {
    ExternalLogger::error("tick", second);
    const std::size_t before = sent().size();
    loop_.advance(1000);
    if (sent().size() > before) {
      sentAt.push_back(loop_.now());
      // Answering at once leaves the way free, so the second batch is not held back when its own
      // age limit comes.
      http_.answer(sent().back().id, 200, "");
    }
  }
  // Lines at 0..29 s leave when the first is 30 s old; the next batch starts with the
  // line at 30 s and leaves at 60 s. The 3000 ms pause never came.
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sentAt, (std::vector<rt::TimeMs>{30'000, 60'000}));
  std::size_t lines = 0;
  for (char c : body(0)) lines += c == '\n';
  EXPECT_EQ(lines, 30u);
  EXPECT_EQ(body(0).substr(0, 16), "\t[ERROR]\ttick\t0\n");
  EXPECT_EQ(body(1).substr(0, 17), "\t[ERROR]\ttick\t30\n");
}

TEST_F(ExternalLoggerTest, OneRequestAtATimeAndLinesMeanwhileGoInTheNextBatch) {
  ExternalLogger::error("one");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  ExternalLogger::error("two");
  // The second batch is due after one STOCK_TIME; twice that shows it is really being held back.
  loop_.advance(ExternalLogger::STOCK_TIME * 2);
  EXPECT_EQ(sent().size(), 1u) << "the first request is still under way";
  // A failed answer also ends the request. The batch it carried is lost and not sent again: the
  // next body holds only "two".
  http_.answer(sent()[0].id, 503, "busy");
  loop_.runPending();
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(body(1), "\t[ERROR]\ttwo\n");
}

TEST_F(ExternalLoggerTest, BufferNeverPassesItsCapWhileTheServiceHangsAndCountsWhatWasDropped) {
  ExternalLogger::error("first");
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);  // under way, never answered for now
  const std::string chunk(990, 'y');
  // The four zeros stand for the running number that is added as the second argument, so each line
  // has the same length.
  const std::size_t lineBytes = chunk.size() + std::string("\t[ERROR]\t\t0000\n").size();  // 1004
  const int total = 1000;                                                                   // about 1 MB
  for (int i = 0; i < total; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", i);
    ExternalLogger::error(chunk, number);
    loop_.advance(10);
  }
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(http_.openCount(), 1u);
  // A broken connection frees the way like an answer does.
  http_.answer(sent()[0].id, rt::makeError("connection reset"));
  loop_.runPending();
  ASSERT_EQ(sent().size(), 2u) << "the full batch leaves as soon as the line is free";
  const std::string next = body(1);
  EXPECT_LE(next.size(), ExternalLogger::BUFFER_CAP);
  // The buffer keeps part of its cap free for the notice about dropped lines, so only whole lines
  // that fit into the rest survive. Rounding down is intended, as a line is kept completely or not
  // at all.
  const std::size_t kept = (ExternalLogger::BUFFER_CAP - app::LogBuffer::kNoticeReserve) / lineBytes;
  // The notice comes first in the body, and its count plus the kept lines gives the 1000 logged.
  // It is a warning and is sent although the default filter would not collect one.
  const std::string notice = "\t[WARN]\tlog lines dropped\t" + std::to_string(total - kept) + "\n";
  ASSERT_EQ(next.substr(0, notice.size()), notice);
  EXPECT_EQ(next.size(), notice.size() + kept * lineBytes);
  char lastNumber[8];
  std::snprintf(lastNumber, sizeof lastNumber, "%04d", total - 1);
  // The last five characters are the number 0999 and the line break, so the oldest lines were
  // dropped to make room.
  EXPECT_EQ(next.substr(next.size() - 5), std::string(lastNumber) + "\n") << "the newest lines are kept";
}

TEST_F(ExternalLoggerTest, ThrownTextIsAThrownObjectWithItsTypeName) {
  // Without registration the call returns false and writes nothing, which leaves the exception to
  // the caller.
  EXPECT_FALSE(ExternalLogger::handleUncaught(std::make_exception_ptr(std::string("boom"))))
      << "not handled before the handler is registered";
  EXPECT_TRUE(debug_.empty());
  ExternalLogger::registerGlobalErrorHandler();
  EXPECT_TRUE(ExternalLogger::handleUncaught(std::make_exception_ptr(std::string("boom"))));
  EXPECT_TRUE(ExternalLogger::handleUncaught(std::make_exception_ptr("boom")));
  // For a thrown value that is not a standard exception just the type name is logged: 42 gives
  // "int", and "boom" gives "char const*" because an array decays to a pointer. The value itself
  // does not appear.
  EXPECT_TRUE(ExternalLogger::handleUncaught(std::make_exception_ptr(42)));
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0),
            "\t[ERROR]\tThrown Object\tstd::string\n"
            "\t[ERROR]\tThrown Object\tchar const*\n"
            "\t[ERROR]\tThrown Object\tint\n");
}

TEST_F(ExternalLoggerTest, UncaughtStdExceptionGivesUncaughtErrorThenNameTextAndNoStack) {
  ExternalLogger::registerGlobalErrorHandler();
  // Gives two lines: a fixed heading, then the type name, the what() text and "(null)" in the
  // place of a stack. The text passes through the same masking as other arguments.
  EXPECT_TRUE(ExternalLogger::handleUncaught(std::make_exception_ptr(std::out_of_range("index 7?pass=x"))));
  loop_.advance(ExternalLogger::STOCK_TIME);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(body(0), "\t[ERROR]\tUncaught Error\n\t[ERROR]\tstd::out_of_range\tindex 7?pass=***\t(null)\n");
}

TEST_F(ExternalLoggerTest, WithoutLogHostOrTokenOnlyTheDebugOutputIsWritten) {
  // The unary plus turns each lambda into a plain function pointer. The two then share one type,
  // which the braced list needs.
  for (auto change : {+[](app::DeploymentSettings& s) { s.logHost.clear(); },
                      +[](app::DeploymentSettings& s) { s.logCustomerToken.clear(); }}) {
    app::DeploymentSettings settings = settings_;
    change(settings);
    // Configuring again replaces the binding made in SetUp, so the complete settings no longer
    // apply.
    ExternalLogger::configure(loop_, http_, settings, "jp.lumo.app");
    debug_.clear();
    ExternalLogger::error("e");
    loop_.advance(60'000);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(debug_, std::vector<std::string>{"[ERROR]\te"});
  }
}

TEST_F(ExternalLoggerTest, ShutdownDropsTheBatchAndCancelsTheRequest) {
  ExternalLogger::error("sent");
  loop_.advance(ExternalLogger::STOCK_TIME);
  // At this point one request is open and one batch waits on its timer, so the checks below cover
  // both kinds of unfinished work.
  ExternalLogger::error("pending");
  ExternalLogger::shutdown();
  EXPECT_EQ(http_.openCount(), 0u);
  EXPECT_EQ(loop_.pendingCount(), 0u);
  ExternalLogger::error("unbound");  // debug output only, no crash
  EXPECT_EQ(debug_.back(), "[ERROR]\tunbound");
  EXPECT_EQ(sent().size(), 1u);
}

}  // namespace

namespace {

// After terminate nothing can be sent; the lines must at least reach the debug output.
TEST(ExternalLoggerDeathTest, TerminateWritesTheErrorLinesBeforeTheProcessEnds) {
  // GoogleTest runs the block in a child process and matches the pattern against what it writes to
  // standard error. The dots stand for the tabs between fields, and the brackets and asterisks are
  // escaped because they have a meaning in the pattern.
  EXPECT_DEATH(
      {
        rt::setDebugSink({});
        app::ExternalLogger::registerGlobalErrorHandler();
        try {
          throw std::runtime_error("fatal pass=hunter2");
        } catch (...) {
          // Called inside the catch block, where the exception is still the current one, so the
          // terminate handler can find its type and text.
          std::terminate();
        }
      },
      "Uncaught Error\n\\[ERROR\\].std::runtime_error.fatal pass=\\*\\*\\*.\\(null\\)");
}

}  // namespace
