#pragma once
// A stream on a connection: play a named stream into a media sink with a volume, or
// publish a named live stream from an attached camera and microphone. Status events
// ("NetStream.Publish.Start", "NetStream.Play.Start", ...) arrive on onStatus.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/media.h"
#include "runtime/net/rtmp/net_status.h"

namespace rt::rtmp {

class NetConnection;
struct Command;
struct Message;

class NetStream {
 public:
  // The stream is created on the server once the connection is open.
  explicit NetStream(NetConnection& connection);
  ~NetStream();
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  void play(std::string_view name);
  void publish(std::string_view name, std::string_view type = "live");
  // Attaching starts sending that source's tags while publishing; null detaches. A
  // source stays attached until detached or the stream ends, so it must live that long.
  void attachCamera(MediaSource* camera);
  void attachAudio(MediaSource* microphone);
  // Where the tags of a played stream go.
  void setMediaSink(MediaSink* sink);
  // 0 (silent) to 1; passed on to the sink.
  void setVolume(double volume);
  double volume() const { return volume_; }
  void setBufferTime(std::uint32_t ms) { bufferMs_ = ms; }
  // Stops playing or publishing and deletes the stream on the server.
  void close();

  std::function<void(const NetStatus&)> onStatus;
  // Data messages (onMetaData, ...) by handler name.
  ClientObject& client() { return client_; }

  std::uint32_t streamId() const { return streamId_; }
  bool publishing() const { return publishing_; }

  // Sends one tag of a published stream; the attached sources call this.
  void sendTag(const FlvTag& tag);

 private:
  friend class NetConnection;
  enum class Intent { None, Play, Publish };

  void requestStream();
  void onConnectionReady();
  void onConnectionClosed();
  void detach();
  void start();  // sends the play or publish once the stream id is known
  void handleCommand(const Command& command);
  Status handleMedia(const Message& message);
  void startSources();
  void stopSources();
  void emitStatus(const NetStatus& status);

  NetConnection* connection_;
  std::uint32_t streamId_ = 0;
  bool requested_ = false;
  Intent intent_ = Intent::None;
  std::string name_;
  std::string publishType_;
  bool publishing_ = false;
  MediaSource* camera_ = nullptr;
  MediaSource* microphone_ = nullptr;
  MediaSink* sink_ = nullptr;
  double volume_ = 1;
  std::uint32_t bufferMs_ = 100;
  ClientObject client_{"stream"};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rt::rtmp
