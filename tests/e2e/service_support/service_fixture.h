#pragma once
// A test with the real service running on free loopback ports, the desktop event loop and
// HTTP client (TLS verified against the local CA), and bounded waits on the Qt loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "desktop/runtime/qt_event_loop.h"
#include "desktop/rtmp_transport.h"
#include "desktop/runtime/qt_http_client.h"
#include "runtime/net/remoting/gateway_client.h"
#include "service/state/service_state.h"
#include "tests/e2e/service_support/service_process.h"
#include "tests/support/temp_folder.h"

namespace service_e2e {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<ServiceProcess>(dir_.path().string());
    ASSERT_TRUE(service_->start()) << service_->output();
    http_ = std::make_unique<desk::QtHttpClient>(loop_, service_e2e::trustFile());
  }
  void TearDown() override {
    // Sockets closed by the test are deleted later by Qt: let that happen before the end.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (service_) {
      EXPECT_EQ(service_->stop(), 0) << "the service did not end cleanly on SIGTERM";
    }
  }

  // Runs the Qt loop until `done` holds or 20 s have passed.
  template <class Done>
  void spinUntil(Done done) {
    QDeadlineTimer deadline(20'000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  rt::Result<rt::http::Response> fetch(rt::http::Request request) {
    std::optional<rt::Result<rt::http::Response>> result;
    http_->send(std::move(request), [&](rt::Result<rt::http::Response> r) { result = std::move(r); });
    spinUntil([&] { return result.has_value(); });
    if (!result) return rt::makeError("no answer within 20 s");
    return std::move(*result);
  }
  std::string body(const std::string& url) {
    auto r = fetch(rt::http::get(url));
    EXPECT_TRUE(r) << url << ": " << (r ? "" : r.error().describe());
    if (!r) return {};
    EXPECT_EQ(r->status, 200) << url;
    return r->body;
  }

  // Stops the service and opens the state it left behind.
  std::unique_ptr<svc::ServiceState> stoppedState() {
    EXPECT_EQ(service_->stop(), 0);
    auto state = svc::ServiceState::open(dir_.path().string() + "/state/service.sqlite", svc::PasswordHasher());
    EXPECT_TRUE(state) << (state ? "" : state.error().describe());
    return state ? std::move(*state) : nullptr;
  }

  testing_support::TempFolder dir_;
  std::unique_ptr<ServiceProcess> service_;
  desk::QtEventLoop loop_;
  std::unique_ptr<desk::QtHttpClient> http_;
};

// The same with what a room needs: RTMP transports (RTMPS verified against the local CA)
// and a gateway client bound to the service's gateway.
class RoomServiceTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    transports_ = std::make_unique<desk::QtRtmpTransportFactory>(loop_, service_e2e::trustFile());
    connectGateway();
  }
  // A new gateway client for the service's current address (after a restart on new ports).
  void connectGateway() {
    gateway_ = std::make_unique<rt::remoting::GatewayClient>(loop_, *http_);
    ASSERT_TRUE(gateway_->connect(service_->web() + "/pelm/gateway"));
  }

  std::unique_ptr<desk::QtRtmpTransportFactory> transports_;
  std::unique_ptr<rt::remoting::GatewayClient> gateway_;
};

}  // namespace service_e2e
