#pragma once
// Pictures from the web host in a holder on the performer screen (her profile picture in
// the info panel): one picture per address prefix (the address up to its first "-"),
// fitted into a box and centred in it; the holder's placeholder (noImage_mc) is hidden once
// a picture has loaded. A load that fails leaves the placeholder and goes to the debug output.

#include <map>
#include <string>

#include "runtime/display/element.h"
#include "runtime/display/image_decoder.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

struct PictSize {
  int width;
  int height;
};

// The size of a picture w x h fitted into a box W x H (sizes truncated to whole units).
PictSize setPictSize(int w, int h, int boxW, int boxH);

class LiveUtil {
 public:
  // Both must outlive this object.
  LiveUtil(rt::http::Client& http, rt::display::ImageDecoder& decoder) : http_(http), decoder_(decoder) {}
  ~LiveUtil();
  LiveUtil(const LiveUtil&) = delete;
  LiveUtil& operator=(const LiveUtil&) = delete;

  // `holder` must outlive this object or the load (cancel() before it goes).
  void loadMC(const std::string& address, rt::display::Element& holder, double boxW, double boxH, bool replace = false);
  void cancel();

 private:
  rt::http::Client& http_;
  rt::display::ImageDecoder& decoder_;
  std::map<rt::display::Element*, std::string> prefixes_;
  std::map<rt::http::RequestId, rt::display::Element*> loads_;
};

}  // namespace app::performer
