// Throughput of the RTMP engine's chunk layer on a recorded 3 Mbit/s video+audio stream,
// with 128- and 4096-byte chunks: bytes parsed and messages reassembled per second, heap
// allocations per message, and the share of one core a 3 Mbit/s stream costs. The peer
// is librtmp reading the same bytes from a loopback socket; our engine is measured both
// in memory and from the same kind of socket.

#include <benchmark/benchmark.h>
#include <librtmp/log.h>
#include <librtmp/rtmp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "bench/allocation_counter.h"
#include "runtime/net/rtmp/chunk_writer.h"
#include "runtime/net/rtmp/control_messages.h"
#include "runtime/net/rtmp/handshake.h"
#include "runtime/net/rtmp/session.h"

namespace {
using namespace rt::rtmp;

constexpr double kStreamBytesPerSecond = 3'000'000.0 / 8;

// A streamer writing to a client that has gone must see EPIPE, not die of SIGPIPE.
const bool kIgnoreSigpipe = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();
constexpr int kSeconds = 10;

struct Recording {
  std::string bytes;  // after the handshake, starting with Set Chunk Size
  std::size_t messages = 0;
};

// Ten seconds of 30 fps video at about 3 Mbit/s (a key frame every 2 s) and 43 audio
// packets a second, as a server sends them with the given chunk size.
const Recording& recording(std::uint32_t chunkSize) {
  static Recording small, large;
  Recording& r = chunkSize == 128 ? small : large;
  if (!r.bytes.empty()) return r;
  ChunkWriter writer;
  writer.write(2, {0, 0, typeId(MessageType::SetChunkSize), 0}, encodeU32Payload(chunkSize), r.bytes);
  writer.setChunkSize(chunkSize);
  ++r.messages;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  const int videoFrames = 30 * kSeconds, audioFrames = 43 * kSeconds;
  int v = 0, a = 0;
  while (v < videoFrames || a < audioFrames) {
    const std::uint32_t tv = static_cast<std::uint32_t>(v * 1000 / 30), ta = static_cast<std::uint32_t>(a * 1000 / 43);
    if (v < videoFrames && (tv <= ta || a >= audioFrames)) {
      const bool key = v % 60 == 0;
      const std::size_t size = key ? 60000 : 10100 + next() % 1000;
      std::string payload(size, static_cast<char>(next()));
      payload[0] = key ? 0x17 : 0x27;
      payload[1] = 1;
      writer.write(6, {tv, 0, typeId(MessageType::Video), 1}, payload, r.bytes);
      ++v;
    } else {
      std::string payload(372, static_cast<char>(next()));
      payload[0] = static_cast<char>(0xaf);
      payload[1] = 1;
      writer.write(4, {ta, 0, typeId(MessageType::Audio), 1}, payload, r.bytes);
      ++a;
    }
    ++r.messages;
  }
  return r;
}

class CountingListener final : public Session::Listener {
 public:
  std::size_t messages = 0;
  std::size_t payloadBytes = 0;
  rt::Status onMessage(const Message& m) override {
    ++messages;
    payloadBytes += m.payload.size();
    benchmark::DoNotOptimize(m.payload.data());
    return {};
  }
  void onProtocolError(const rt::Error& e) override { std::fprintf(stderr, "engine error: %s\n", e.describe().c_str()); }
};

// A client-role session past a handshake with a server that sent an all-zero S1/S2.
struct ConnectedEngine {
  CountingListener listener;
  Session session{{Session::Role::Client, 0, 1, kOutgoingChunkSize}, listener};
  ConnectedEngine() {
    session.start();
    session.receive(std::string(1 + 2 * kHandshakeBlockSize, '\x03'));
    session.takeOutput();
  }
};

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// `cpuSeconds`: CPU time of the reading thread over all passes.
void report(benchmark::State& state, std::size_t bytesPerPass, std::size_t messagesPerPass, std::size_t allocations,
            double cpuSeconds) {
  const auto passes = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytesPerPass * state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(messagesPerPass * state.iterations()));
  state.counters["allocs/msg"] = static_cast<double>(allocations) / (passes * static_cast<double>(messagesPerPass));
  // The share of one core a 3 Mbit/s stream takes: reading thread CPU time per second of stream.
  const double streamSeconds = static_cast<double>(bytesPerPass) / kStreamBytesPerSecond * passes;
  state.counters["core%_per_3Mbit"] = cpuSeconds / streamSeconds * 100.0;
}

void BM_EngineInMemory(benchmark::State& state) {
  const Recording& r = recording(static_cast<std::uint32_t>(state.range(0)));
  ConnectedEngine engine;
  constexpr std::size_t kRead = 64 * 1024;  // what one socket read brings
  engine.session.receive(r.bytes);           // warm the buffers once
  const std::size_t before = lumo_bench::allocationCount();
  const double cpu = threadCpuSeconds();
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < r.bytes.size(); pos += kRead)
      engine.session.receive(std::string_view(r.bytes).substr(pos, kRead));
  }
  report(state, r.bytes.size(), r.messages, lumo_bench::allocationCount() - before, threadCpuSeconds() - cpu);
  if (engine.session.failed()) state.SkipWithError("engine refused the recording");
}
BENCHMARK(BM_EngineInMemory)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond);

// A loopback server that answers a plain handshake, then sends the recording again and
// again until the client goes away.
class LoopbackStreamer {
 public:
  explicit LoopbackStreamer(const std::string& bytes) : bytes_(bytes) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackStreamer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  static bool readExactly(int fd, char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t got = ::read(fd, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    std::string c0c1(1 + kHandshakeBlockSize, '\0');
    if (readExactly(fd, c0c1.data(), c0c1.size())) {
      std::string answer(1 + kHandshakeBlockSize, '\0');
      answer[0] = 3;
      answer += c0c1.substr(1);  // S2 echoes C1
      ::write(fd, answer.data(), answer.size());
      std::string c2(kHandshakeBlockSize, '\0');
      if (readExactly(fd, c2.data(), c2.size())) {
        // The client's own messages (connect, chunk size) are read and dropped meanwhile.
        std::thread drain([fd] {
          char sink[4096];
          while (::read(fd, sink, sizeof sink) > 0) {
          }
        });
        while (!stop_) {
          std::size_t pos = 0;
          while (pos < bytes_.size()) {
            const ssize_t put = ::write(fd, bytes_.data() + pos, bytes_.size() - pos);
            if (put <= 0) break;
            pos += static_cast<std::size_t>(put);
          }
          if (pos < bytes_.size()) break;
        }
        ::shutdown(fd, SHUT_RDWR);
        drain.join();
      }
    }
    ::close(fd);
  }

  const std::string& bytes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void BM_EngineFromSocket(benchmark::State& state) {
  const Recording& r = recording(static_cast<std::uint32_t>(state.range(0)));
  LoopbackStreamer server(r.bytes);
  const int fd = connectTo(server.port());
  CountingListener listener;
  Session session({Session::Role::Client, 0, 1, kOutgoingChunkSize}, listener);
  session.start();
  std::string out = session.takeOutput();
  ::write(fd, out.data(), out.size());
  std::string buffer(64 * 1024, '\0');  // one read, as a socket adapter would do
  auto readSome = [&] {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) return false;
    session.receive(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    if (session.hasOutput()) {
      out = session.takeOutput();
      ::write(fd, out.data(), out.size());
    }
    return true;
  };
  while (listener.messages < r.messages && readSome()) {
  }
  const std::size_t before = lumo_bench::allocationCount();
  const double cpu = threadCpuSeconds();
  std::size_t target = listener.messages;
  for (auto _ : state) {
    target += r.messages;
    while (listener.messages < target && readSome()) {
    }
  }
  report(state, r.bytes.size(), r.messages, lumo_bench::allocationCount() - before, threadCpuSeconds() - cpu);
  ::close(fd);
}
BENCHMARK(BM_EngineFromSocket)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibrtmpFromSocket(benchmark::State& state) {
  const Recording& r = recording(static_cast<std::uint32_t>(state.range(0)));
  LoopbackStreamer server(r.bytes);
  RTMP_LogSetLevel(RTMP_LOGCRIT);
  RTMP* rtmp = RTMP_Alloc();
  RTMP_Init(rtmp);
  std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/bench/stream";
  if (!RTMP_SetupURL(rtmp, url.data()) || !RTMP_Connect(rtmp, nullptr)) {
    state.SkipWithError("librtmp could not connect");
    RTMP_Free(rtmp);
    return;
  }
  std::size_t messages = 0;
  auto readMessage = [&] {
    RTMPPacket packet;
    std::memset(&packet, 0, sizeof packet);
    while (RTMP_IsConnected(rtmp) && RTMP_ReadPacket(rtmp, &packet)) {
      if (!RTMPPacket_IsReady(&packet)) continue;
      if (packet.m_packetType == RTMP_PACKET_TYPE_CHUNK_SIZE) rtmp->m_inChunkSize = AMF_DecodeInt32(packet.m_body);
      benchmark::DoNotOptimize(packet.m_body);
      RTMPPacket_Free(&packet);
      ++messages;
      return true;
    }
    return false;
  };
  const std::size_t before = lumo_bench::allocationCount();
  const double cpu = threadCpuSeconds();
  for (auto _ : state) {
    for (std::size_t i = 0; i < r.messages; ++i)
      if (!readMessage()) {
        state.SkipWithError("librtmp stopped reading");
        break;
      }
  }
  // librtmp allocates with malloc, which this count does not see.
  report(state, r.bytes.size(), r.messages, lumo_bench::allocationCount() - before, threadCpuSeconds() - cpu);
  state.counters.erase("allocs/msg");
  RTMP_Close(rtmp);
  RTMP_Free(rtmp);
}
BENCHMARK(BM_LibrtmpFromSocket)->Arg(128)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
