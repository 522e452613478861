/*
 * Runs the Qt HTTP client against real loopback servers and checks what its completion receives. A
 * test builds a server whose handler picks the reaction, sends a request through a client bound to
 * an event loop, and runs Qt events until the completion has been called or a limit passes. Server
 * and client share the test's thread, so those same events drive both ends. The cases cover round
 * trips, certificate trust, timeouts, cancelling, refused requests and redirects; an HTTP error
 * status counts as a result, while transport and policy failures arrive as errors.
 */
#include "desktop/runtime/qt_http_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "desktop/runtime/qt_event_loop.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/unit/desktop/loopback_http_server.h"
#include "tests/support/qt_test_support.h"

namespace {

using desk_test::LoopbackHttpServer;
using desk_test::Reaction;
using desk_test::ReceivedRequest;

// The outcome of one request, filled by its completion.
struct Outcome {
  std::optional<rt::Result<rt::http::Response>> result;
  // Counted rather than kept as a flag, so that tests can tell "never" from "exactly once".
  int calls = 0;

  // The returned function keeps a pointer to this Outcome, so the object must stay in place for as
  // long as the completion may still be called.
  rt::http::Completion completion() {
    return [this](rt::Result<rt::http::Response> r) {
      result.emplace(std::move(r));
      ++calls;
    };
  }
  bool done() const { return calls > 0; }
  // Empty both when no result has come and when the request succeeded, so it fits in any failure
  // message without a check first.
  std::string error() const { return result && !result->ok() ? result->error().describe() : std::string(); }
};

class QtHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QDir certs(desk_test::certificateDir());
    caFile_ = certs.filePath("ca.pem").toStdString();
    // This certificate counts as trusted only for a client that is given `caFile_`; tests that
    // leave that file out use the same server setup to provoke a refusal.
    trustedTls_ = LoopbackHttpServer::tlsFrom(certs.filePath("server.pem"), certs.filePath("server.key"));
    ASSERT_TRUE(trustedTls_.has_value()) << "no local test certificates in " << certs.path().toStdString()
                                         << "; run ./dev setup";
  }

  // Sends `request` and waits (bounded) for its completion.
  Outcome run(rt::http::Client& client, rt::http::Request request, int limitMs = 5000) {
    Outcome outcome;
    // The completion comes through the loop, so the wait below has to run events; blocking here
    // would also stop the server, which lives on the same thread.
    client.send(std::move(request), outcome.completion());
    EXPECT_TRUE(desk_test::waitUntil([&] { return outcome.done(); }, limitMs)) << "no completion";
    return outcome;
  }

  // A certificate for 127.0.0.1 signed by nobody we trust.
  std::optional<QSslConfiguration> untrustedTls() {
    const QString cert = tempDir_.filePath("self.pem");
    const QString key = tempDir_.filePath("self.key");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    // waitForFinished() is also false when the program cannot be started, so a machine without
    // openssl ends up here as well.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return std::nullopt;
    return LoopbackHttpServer::tlsFrom(cert, key);
  }

  QCoreApplication& app_ = desk_test::application();  // before any Qt object of the fixture
  // Declared in the fixture so that it outlives the clients, which are locals of the test bodies
  // and refer to it.
  desk::QtEventLoop loop_;
  std::string caFile_;
  std::optional<QSslConfiguration> trustedTls_;
  QTemporaryDir tempDir_;
};

// Checks both directions: what the server saw (method, target with its query, extra header) and
// what the client handed back (status, body, content type). The body is not ASCII, so a wrong text
// conversion would change its bytes.
TEST_F(QtHttpClientTest, GetRoundTripWithHeadersStatusAndBody) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::answer(200, "こんにちは"); }, trustedTls_);
  ASSERT_TRUE(server.listening());
  desk::QtHttpClient client(loop_, caFile_);

  auto request = rt::http::get(server.url("/apk/updateQuon.xml?d=0.5").toStdString());
  request.headers.push_back({"X-Probe", "one"});
  const Outcome outcome = run(client, request);

  ASSERT_TRUE(outcome.result && outcome.result->ok()) << outcome.error();
  const auto& response = outcome.result->value();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "こんにちは");
  EXPECT_EQ(response.header("content-type"), "text/plain; charset=utf-8");
  // Exactly one entry: the client must not have sent the request twice.
  ASSERT_EQ(server.received().size(), 1u);
  const ReceivedRequest& seen = server.received()[0];
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/apk/updateQuon.xml?d=0.5");
  EXPECT_EQ(seen.headers.at("x-probe"), "one");
}

TEST_F(QtHttpClientTest, PostRoundTripCarriesBytesAndContentType) {
  LoopbackHttpServer server(
      [](const ReceivedRequest& r) { return Reaction::answer(201, r.body, "application/x-amf"); }, trustedTls_);
  desk::QtHttpClient client(loop_, caFile_);
  // The length is given because the data starts with a NUL, which would otherwise end the string
  // at once. It counts 4 raw bytes, 5 for " body" and 2 for the line break, 11 in all.
  const std::string bytes("\x00\x03\xFF\x80 body\r\n", 11);

  const Outcome outcome = run(client, rt::http::post(server.url("/pelm/gateway").toStdString(), "application/x-amf", bytes));

  ASSERT_TRUE(outcome.result && outcome.result->ok()) << outcome.error();
  EXPECT_EQ(outcome.result->value().status, 201);
  EXPECT_EQ(outcome.result->value().body, bytes);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].method, "POST");
  EXPECT_EQ(server.received()[0].headers.at("content-type"), "application/x-amf");
  // Compared on the server side too, since the echoed body alone would not show where a byte was
  // changed.
  EXPECT_EQ(server.received()[0].body.toStdString(), bytes);
}

// Qt files each of these statuses under a different error code; all are answers.
class QtHttpClientStatus : public QtHttpClientTest, public ::testing::WithParamInterface<int> {};

// The result must be ok() with the status and body intact, so that callers can read what the
// server said. Treating Qt's error code as a failure would lose both.
TEST_P(QtHttpClientStatus, AnErrorStatusIsStillAnAnswer) {
  const int status = GetParam();
  LoopbackHttpServer server([status](const ReceivedRequest&) { return Reaction::answer(status, "refused"); }, trustedTls_);
  desk::QtHttpClient client(loop_, caFile_);
  const Outcome outcome = run(client, rt::http::get(server.url("/nothing").toStdString()));
  ASSERT_TRUE(outcome.result && outcome.result->ok()) << outcome.error();
  EXPECT_EQ(outcome.result->value().status, status);
  EXPECT_EQ(outcome.result->value().body, "refused");
}

INSTANTIATE_TEST_SUITE_P(Statuses, QtHttpClientStatus, ::testing::Values(400, 403, 404, 409, 413, 500, 503));

TEST_F(QtHttpClientTest, AServerSignedByAnUntrustedIssuerIsRefused) {
  const auto untrusted = untrustedTls();
  ASSERT_TRUE(untrusted.has_value()) << "openssl could not make a throwaway certificate";
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::answer(200, "secret page"); }, untrusted);
  desk::QtHttpClient client(loop_, caFile_);

  const Outcome outcome = run(client, rt::http::get(server.url("/").toStdString()));

  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_FALSE(outcome.result->ok()) << "answer accepted from an untrusted server";
  EXPECT_NE(outcome.error().find("TLS"), std::string::npos) << outcome.error();
  // The refusal has to come during the handshake: no request, and so no address or header, may
  // have reached the server.
  EXPECT_TRUE(server.received().empty());
}

TEST_F(QtHttpClientTest, WithoutTheTrustFileTheLocalCaIsNotTrusted) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::answer(200, "page"); }, trustedTls_);
  // An empty path means no extra trust file. The server is the one the other tests accept, so the
  // missing CA alone makes the difference.
  desk::QtHttpClient client(loop_, "");
  const Outcome outcome = run(client, rt::http::get(server.url("/").toStdString()));
  ASSERT_TRUE(outcome.result.has_value());
  EXPECT_FALSE(outcome.result->ok());
  EXPECT_NE(outcome.error().find("TLS"), std::string::npos) << outcome.error();
}

TEST_F(QtHttpClientTest, AMissingTrustFileIsReportedAndTrustsNothingMore) {
  std::vector<std::string> lines;
  // The sink is in place only while the client is built, because that is when the missing file
  // must be reported. It is restored before the first ASSERT, as it refers to the local `lines`.
  auto previous = rt::setDebugSink([&](std::string_view line) { lines.emplace_back(line); });
  desk::QtHttpClient client(loop_, tempDir_.filePath("absent.pem").toStdString());
  rt::setDebugSink(std::move(previous));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("absent.pem"), std::string::npos);

  // The second half makes sure that a failed load does not turn checking off: the local CA must
  // still be unknown.
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::answer(200, "page"); }, trustedTls_);
  const Outcome outcome = run(client, rt::http::get(server.url("/").toStdString()));
  ASSERT_TRUE(outcome.result.has_value());
  EXPECT_FALSE(outcome.result->ok());
}

TEST_F(QtHttpClientTest, AClosedPortGivesConnectionRefusedWithoutTheQuery) {
  quint16 closedPort = 0;
  {
    // Listening on port 0 gets a free port from the system, and leaving the block closes it again,
    // so a port number is left on which nothing listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  desk::QtHttpClient client(loop_, caFile_);
  const std::string url = "https://127.0.0.1:" + std::to_string(closedPort) + "/login?id=taro&pass=secret";
  const Outcome outcome = run(client, rt::http::get(url));
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_FALSE(outcome.result->ok());
  // The message must name the cause and the path but leave out the query, which here carries a
  // password; error texts may end up in a log.
  EXPECT_NE(outcome.error().find("connection refused"), std::string::npos) << outcome.error();
  EXPECT_NE(outcome.error().find("/login"), std::string::npos) << outcome.error();
  EXPECT_EQ(outcome.error().find("secret"), std::string::npos) << outcome.error();
}

TEST_F(QtHttpClientTest, AServerThatNeverAnswersTimesOut) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::hold(); }, trustedTls_);
  desk::QtHttpClient client(loop_, caFile_);
  auto request = rt::http::get(server.url("/slow").toStdString());
  // Far below the 5000 ms the test itself waits, so it is the client's own limit that ends the
  // request.
  request.timeoutMs = 300;
  const Outcome outcome = run(client, request, 5000);
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_FALSE(outcome.result->ok());
  EXPECT_NE(outcome.error().find("no answer within 300 ms"), std::string::npos) << outcome.error();
  // The request did arrive, so the time ran out waiting for the answer and not while connecting.
  EXPECT_EQ(server.received().size(), 1u);
}

// The server takes the whole request and then aborts the socket without a byte of answer. The
// client must report this as an error and not as an empty response.
TEST_F(QtHttpClientTest, AConnectionDroppedBeforeTheAnswerIsAnError) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::drop(); }, trustedTls_);
  desk::QtHttpClient client(loop_, caFile_);
  const Outcome outcome = run(client, rt::http::post(server.url("/pelm/gateway").toStdString(), "application/x-amf", "x"));
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_FALSE(outcome.result->ok());
  EXPECT_NE(outcome.error().find("closed"), std::string::npos) << outcome.error();
}

TEST_F(QtHttpClientTest, ACancelledRequestInFlightNeverCompletesAndClosesItsConnection) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::hold(); }, trustedTls_);
  desk::QtHttpClient client(loop_, caFile_);
  Outcome outcome;
  const auto id = client.send(rt::http::get(server.url("/held").toStdString()), outcome.completion());
  // Waits until the server holds the request, so that the cancel hits one that is really under way
  // and not one still to be sent.
  ASSERT_TRUE(desk_test::waitUntil([&] { return !server.received().empty(); }));
  client.cancel(id);
  client.cancel(id);  // twice is harmless
  // Seen from the server: the hold never closes the socket itself, so this count can rise only
  // when the client lets go of its connection.
  EXPECT_TRUE(desk_test::waitUntil([&] { return server.clientClosedCount() == 1; }));
  // Leaves time for a completion that was wrongly kept, since its absence cannot be waited for.
  desk_test::runEventsFor(100);
  EXPECT_EQ(outcome.calls, 0);
}

// Covers the gap between the arrival of the answer and its delivery. The client posts the
// completion to a loop the test turns by hand, so one pending task means that the answer is in and
// nobody has been told yet. A cancel at that point must still keep the completion from being
// called.
TEST_F(QtHttpClientTest, ACancelAfterTheAnswerArrivedButBeforeDeliveryStillWins) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::answer(200, "late"); }, trustedTls_);
  rt::VirtualLoop delivery;  // holds the posted completion until the test runs it
  desk::QtHttpClient client(delivery, caFile_);
  Outcome outcome;
  const auto id = client.send(rt::http::get(server.url("/").toStdString()), outcome.completion());
  ASSERT_TRUE(desk_test::waitUntil([&] { return delivery.pendingCount() == 1; }));
  client.cancel(id);
  delivery.runPending();
  EXPECT_EQ(outcome.calls, 0);

  // The same path without the cancel delivers exactly once.
  Outcome second;
  client.send(rt::http::get(server.url("/").toStdString()), second.completion());
  // A count of 1 again also shows that nothing from the cancelled request is left in the loop.
  ASSERT_TRUE(desk_test::waitUntil([&] { return delivery.pendingCount() == 1; }));
  delivery.runPending();
  EXPECT_EQ(second.calls, 1);
}

TEST_F(QtHttpClientTest, DestroyingTheClientDropsItsCompletions) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return Reaction::hold(); }, trustedTls_);
  // Declared outside the block so that it outlives the client; a completion called too late would
  // be counted here.
  Outcome outcome;
  {
    desk::QtHttpClient client(loop_, caFile_);
    client.send(rt::http::get(server.url("/").toStdString()), outcome.completion());
    ASSERT_TRUE(desk_test::waitUntil([&] { return !server.received().empty(); }));
  }
  // The client is gone by now with its request still unanswered. Neither its destructor nor a
  // later event may call the completion.
  desk_test::runEventsFor(100);
  EXPECT_EQ(outcome.calls, 0);
}

// Requests the client refuses before any byte goes out; the error still arrives
// through the loop, never from inside send().
struct RefusedCase {
  const char* name;
  rt::http::Request request;
  const char* messagePart;
};
// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class QtHttpClientRefuses : public QtHttpClientTest, public ::testing::WithParamInterface<RefusedCase> {};

rt::http::Request withHeader(std::string name, std::string value) {
  // The address is well formed, so the header is the only thing left to object to. Port 1 is just
  // a placeholder, as the request must be refused before a connection is tried.
  auto request = rt::http::get("https://127.0.0.1:1/");
  request.headers.push_back({std::move(name), std::move(value)});
  return request;
}

rt::http::Request withMethod(std::string method) {
  auto request = rt::http::get("https://127.0.0.1:1/");
  request.method = std::move(method);
  return request;
}

// The count must be 0 directly after send() and rise only once events run. Callers can thus finish
// their own setup after send() without being called back in the middle of it.
TEST_P(QtHttpClientRefuses, BadRequestsWithAnErrorOnTheLoop) {
  desk::QtHttpClient client(loop_, caFile_);
  Outcome outcome;
  client.send(GetParam().request, outcome.completion());
  EXPECT_EQ(outcome.calls, 0) << "completed inside send()";
  ASSERT_TRUE(desk_test::waitUntil([&] { return outcome.done(); }));
  ASSERT_FALSE(outcome.result->ok());
  EXPECT_NE(outcome.error().find(GetParam().messagePart), std::string::npos) << outcome.error();
}

// The cases differ in where the bad value sits: address, scheme, header value, content type,
// method. A line break in a header value would begin a header of its own, and the method with a
// space would carry a whole request line.
INSTANTIATE_TEST_SUITE_P(
    Table, QtHttpClientRefuses,
    ::testing::Values(RefusedCase{"notAnAddress", rt::http::get("not an address"), "not a valid http or https address"},
                      RefusedCase{"otherScheme", rt::http::get("ftp://127.0.0.1/x"), "not a valid http or https address"},
                      RefusedCase{"headerInjection", withHeader("X-A", "1\r\nX-Injected: 2"), "line break"},
                      RefusedCase{"contentTypeInjection",
                                  rt::http::post("https://127.0.0.1:1/", "text/plain\r\nX-B: 1", "x"), "line break"},
                      RefusedCase{"methodWithSpace", withMethod("GET /x HTTP/1.1\r\n"), "not a method name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Redirects: followed within the same origin or to HTTPS, refused otherwise.
struct RedirectCase {
  const char* name;
  bool fromTls;
  // The two "Other" targets are separate servers with ports of their own, so they are another
  // origin even though the host is the same.
  enum Target { SameOrigin, OtherTls, OtherPlain } target;
  bool followed;
};
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class QtHttpClientRedirects : public QtHttpClientTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(QtHttpClientRedirects, FollowsOnlySameOriginOrHttps) {
  const auto& c = GetParam();
  auto finalAnswer = [](const ReceivedRequest&) { return Reaction::answer(200, "arrived"); };
  // Both other servers are started in every case, so the unwanted target could really have
  // answered; a refusal is then the client's decision and not a failed connection.
  LoopbackHttpServer otherTls(finalAnswer, trustedTls_);
  LoopbackHttpServer otherPlain(finalAnswer);
  // Filled in only after `start` is built, because the address for SameOrigin contains the port
  // `start` was given. The handler reads it by reference, and no request can come before run()
  // turns the events.
  std::optional<QString> location;
  LoopbackHttpServer start(
      [&](const ReceivedRequest& r) {
        // Ends the chain when the redirect points back to this server; any other path would be
        // redirected again.
        if (r.target == "/final") return Reaction::answer(200, "arrived");
        return Reaction::redirect(*location);
      },
      c.fromTls ? trustedTls_ : std::nullopt);
  location = c.target == RedirectCase::SameOrigin ? start.url("/final")
             : c.target == RedirectCase::OtherTls ? otherTls.url("/final")
                                                  : otherPlain.url("/final");
  desk::QtHttpClient client(loop_, caFile_);

  const Outcome outcome = run(client, rt::http::get(start.url("/start").toStdString()));

  ASSERT_TRUE(outcome.result.has_value());
  if (c.followed) {
    ASSERT_TRUE(outcome.result->ok()) << outcome.error();
    EXPECT_EQ(outcome.result->value().status, 200);
    EXPECT_EQ(outcome.result->value().body, "arrived");
  } else {
    ASSERT_FALSE(outcome.result->ok()) << "followed to " << location->toStdString();
    // The refused cases in the table all lead to the plain server, so the message must name an
    // http address and that server must have seen nothing.
    EXPECT_NE(outcome.error().find("redirect to http://127.0.0.1"), std::string::npos) << outcome.error();
    EXPECT_TRUE(otherPlain.received().empty());
  }
}

// Same origin is followed over http as well as https, and another origin only when it is https. So
// "httpUpgradeToHttps" passes, while "httpToOtherHttp" fails although the scheme stays the same,
// because the port differs.
INSTANTIATE_TEST_SUITE_P(Table, QtHttpClientRedirects,
                         ::testing::Values(RedirectCase{"httpsSameOrigin", true, RedirectCase::SameOrigin, true},
                                           RedirectCase{"httpsToOtherHttps", true, RedirectCase::OtherTls, true},
                                           RedirectCase{"httpsDowngradeToHttp", true, RedirectCase::OtherPlain, false},
                                           RedirectCase{"httpSameOrigin", false, RedirectCase::SameOrigin, true},
                                           RedirectCase{"httpToOtherHttp", false, RedirectCase::OtherPlain, false},
                                           RedirectCase{"httpUpgradeToHttps", false, RedirectCase::OtherTls, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
