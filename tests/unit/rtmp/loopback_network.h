#pragma once
// Connects client transports to a MediaServer in memory. Bytes are delivered through
// the event loop, as a socket would, so tests drive everything with runPending().

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/transport.h"

namespace rtmp_test {

class LoopbackNetwork final : public rt::rtmp::TransportFactory {
 public:
  LoopbackNetwork(rt::EventLoop& loop, rt::rtmp::MediaServer& server) : loop_(loop), server_(server) {}

  std::vector<rt::rtmp::Endpoint> opened;  // every endpoint asked for
  bool refuse = false;                     // the next opens fail as refused
  // Every byte the server sent, for recordings.
  const std::string& serverToClient() const { return *serverToClient_; }

  // The server side of the latest connection.
  std::shared_ptr<rt::rtmp::ServerConnection> lastServerConnection() const { return last_.lock(); }
  // Bytes that go to the latest client as if the server had sent them.
  void injectToClient(std::string bytes);
  // The latest link goes silent both ways but stays open, as a dead path does; a close
  // still reaches the other end.
  void holdLatest() {
    if (auto p = lastPipe_.lock()) p->held = true;
  }

  std::unique_ptr<rt::rtmp::Transport> open(const rt::rtmp::Endpoint& endpoint,
                                            rt::rtmp::TransportHandler& handler) override;

 private:
  struct Pipe {
    rt::rtmp::TransportHandler* client = nullptr;
    std::shared_ptr<rt::rtmp::ServerConnection> server;
    bool open = true;
    bool held = false;
  };
  class ClientEnd;

  rt::EventLoop& loop_;
  rt::rtmp::MediaServer& server_;
  // Shared with the server connections, which may outlive this object.
  std::shared_ptr<std::string> serverToClient_ = std::make_shared<std::string>();
  std::weak_ptr<rt::rtmp::ServerConnection> last_;
  std::weak_ptr<Pipe> lastPipe_;
};

class LoopbackNetwork::ClientEnd final : public rt::rtmp::Transport {
 public:
  ClientEnd(rt::EventLoop& loop, std::shared_ptr<Pipe> pipe) : loop_(loop), pipe_(std::move(pipe)) {}
  ~ClientEnd() override { close(); }
  void send(std::string_view bytes) override {
    if (!pipe_->open || pipe_->held) return;
    // What was sent before a close still arrives, as a socket flushes on close.
    loop_.post([pipe = pipe_, bytes = std::string(bytes)] {
      if (pipe->server) pipe->server->receive(bytes);
    });
  }
  void close() override {
    if (!pipe_->open) return;
    pipe_->open = false;
    loop_.post([pipe = pipe_] {
      if (pipe->server) pipe->server->transportClosed();
      pipe->server.reset();
    });
  }

 private:
  rt::EventLoop& loop_;
  std::shared_ptr<Pipe> pipe_;
};

inline std::unique_ptr<rt::rtmp::Transport> LoopbackNetwork::open(const rt::rtmp::Endpoint& endpoint,
                                                                  rt::rtmp::TransportHandler& handler) {
  opened.push_back(endpoint);
  auto pipe = std::make_shared<Pipe>();
  pipe->client = &handler;
  if (refuse) {
    loop_.post([pipe] {
      if (pipe->open) pipe->client->onTransportClosed("connection refused");
    });
    return std::make_unique<ClientEnd>(loop_, pipe);
  }
  std::weak_ptr<Pipe> weak = pipe;
  rt::EventLoop& loop = loop_;
  pipe->server = server_.open(
      [&loop, weak, record = serverToClient_](std::string_view bytes) {
        *record += bytes;
        loop.post([weak, bytes = std::string(bytes)] {
          auto p = weak.lock();
          if (p && p->open && !p->held) p->client->onTransportData(bytes);
        });
      },
      [&loop, weak] {
        loop.post([weak] {
          auto p = weak.lock();
          if (!p || !p->open) return;
          p->open = false;
          p->server.reset();
          p->client->onTransportClosed("");
        });
      });
  last_ = pipe->server;
  lastPipe_ = pipe;
  loop_.post([pipe] {
    if (pipe->open) pipe->client->onTransportConnected();
  });
  return std::make_unique<ClientEnd>(loop_, pipe);
}

inline void LoopbackNetwork::injectToClient(std::string bytes) {
  loop_.post([weak = lastPipe_, bytes = std::move(bytes)] {
    auto p = weak.lock();
    if (p && p->open) p->client->onTransportData(bytes);
  });
}

}  // namespace rtmp_test
