#pragma once
// The platform's native web view, by role: a browser view laid over the app's own display
// at a rectangle of stage pixels. It loads addresses ("javascript:" addresses run script
// in the current page), goes back and forward in its history, runs script, and reports
// its navigation events to one handler each. The location-changing handler runs before
// every navigation of the main frame, whoever started it (a link, a script, load() or
// history); answering false cancels it and the page stays as it is.
//
// The view refuses by itself every address whose scheme is not http, https or (for
// load() only) javascript:, whatever the handlers answer: a page can never open file:,
// data: or another scheme's address. Everything is delivered on the event loop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/display/geometry.h"

namespace rt::web {

struct WebViewOptions {
  bool preferWebKit = true;            // the system's WebKit engine where there is one
  bool inlineMediaPlayback = true;     // videos play inside the page
  bool keyboardNeedsUserAction = false;  // a page may raise the on-screen keyboard by itself
};

class WebView {
 public:
  // One handler per event kind; the text is the page address (the error text for errors).
  using Handler = std::function<bool(const std::string& text)>;

  virtual ~WebView() = default;

  // The rectangle in stage pixels; x beyond the stage's width puts the view off screen.
  virtual void setViewport(rt::display::Rect stagePixels) = 0;
  virtual rt::display::Rect viewport() const = 0;

  virtual void load(std::string_view address) = 0;
  // Evaluates `script` in the page; `done` (may be empty) gets the result as text.
  virtual void executeScript(std::string_view script, std::function<void(std::string)> done) = 0;
  virtual void historyBack() = 0;
  virtual void historyForward() = 0;
  virtual void reload() = 0;
  virtual void stop() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual std::string url() const = 0;
  virtual std::string userAgent() const = 0;
  virtual void clearCookies() = 0;

  virtual void setLocationChangingHandler(Handler handler) = 0;  // false cancels the navigation
  virtual void setLocationChangedHandler(Handler handler) = 0;
  virtual void setLoadCompleteHandler(Handler handler) = 0;
  virtual void setErrorHandler(Handler handler) = 0;

  // Stops the events and releases the page; the object may only be destroyed afterwards.
  virtual void dispose() = 0;
};

// Makes the platform's web views. `supported()` false: the platform has none.
class WebViewFactory {
 public:
  virtual ~WebViewFactory() = default;
  virtual bool supported() const = 0;
  // A new view at `stagePixels`; null when unsupported.
  virtual std::unique_ptr<WebView> create(rt::display::Rect stagePixels, const WebViewOptions& options) = 0;
};

}  // namespace rt::web
