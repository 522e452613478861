#pragma once
// The device's end of the push channel: a WebSocket over TLS to the service's push port,
// verified against the settings' trust file, opened with a hello that names the device's
// push token. Each notification the service sends is read (bounded, checked; unknown
// message kinds and members are skipped) and handed to `onNotification`. A dropped or
// failed connection is tried again after a bounded backoff (pushReconnectDelayMs); the
// backoff starts over once a connection has lasted kStableMs.

#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/event_loop.h"
#include "runtime/push/push_sdk.h"

class QWebSocket;

namespace desk {

struct PushChannelSettings {
  std::string url;        // "wss://127.0.0.1:8445"; empty: no channel
  std::string trustFile;  // PEM authorities trusted besides the system store; may be empty
};

// The wait before reconnect attempt `failures` + 1: 1 s, doubling, at most 60 s.
rt::TimeMs pushReconnectDelayMs(int failures);

class PushChannel {
 public:
  using NotificationHandler = std::function<void(const rt::push::NotificationData& data)>;
  static constexpr rt::TimeMs kConnectTimeoutMs = 15'000;
  static constexpr rt::TimeMs kStableMs = 30'000;

  // `loop` (the Qt event loop) must outlive this object.
  PushChannel(rt::EventLoop& loop, PushChannelSettings settings, std::string pushToken,
              NotificationHandler onNotification);
  ~PushChannel();
  PushChannel(const PushChannel&) = delete;
  PushChannel& operator=(const PushChannel&) = delete;

  // Opens the channel and keeps it open until stop().
  void start();
  void stop();
  // Whether the hello has been sent on an open connection.
  bool isOpen() const { return open_; }

 private:
  void connect();
  void dropped(const std::string& why);
  void received(const std::string& message);
  void cancelTasks();

  rt::EventLoop& loop_;
  PushChannelSettings settings_;
  std::string token_;
  NotificationHandler onNotification_;
  QSslConfiguration tls_;
  std::unique_ptr<QWebSocket> socket_;
  bool running_ = false;
  bool open_ = false;
  int failures_ = 0;
  rt::TaskId reconnect_ = 0;
  rt::TaskId connectTimeout_ = 0;
  rt::TaskId stable_ = 0;
};

}  // namespace desk
