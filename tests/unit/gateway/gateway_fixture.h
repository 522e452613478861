#pragma once
// A RemotingService on the fake HTTP client and the virtual loop, with helpers to read
// the call that went out and to answer it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/remoting_service.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/remoting/packet.h"
#include "tests/support/fake_http_client.h"

namespace gateway_test {

class GatewayFixture : public ::testing::Test {
 protected:
  static constexpr const char* kAddress = "https://127.0.0.1:8443/pelm/gateway";

  GatewayFixture() {
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debugLines_.emplace_back(line); });
  }
  ~GatewayFixture() override { rt::setDebugSink(std::move(previousSink_)); }

  // The single message of request `index`.
  rt::remoting::Message sentMessage(std::size_t index = 0) {
    EXPECT_LT(index, http_.sent().size());
    if (index >= http_.sent().size()) return {};
    auto packet = rt::remoting::decodePacket(http_.sent()[index].request.body);
    EXPECT_TRUE(packet.ok()) << packet.error().describe();
    if (!packet.ok() || packet->messages.size() != 1) return {};
    return packet->messages[0];
  }

  // Answers request `index` with "/N/onResult" (or "/N/onStatus") and runs the loop.
  void answer(std::size_t index, rt::amf0::Value body, bool fault = false) {
    const auto message = sentMessage(index);
    rt::remoting::Packet packet;
    packet.messages.push_back({message.response + (fault ? "/onStatus" : "/onResult"), "null", std::move(body)});
    http_.answer(http_.sent()[index].id, 200, rt::remoting::encodePacket(packet).value());
    loop_.runPending();
  }

  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  std::vector<std::string> debugLines_;
  rt::DebugSink previousSink_;
};

}  // namespace gateway_test
