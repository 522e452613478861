#pragma once
// The web view on Qt WebEngine: a real browser view that the shell lays over the phone
// screen. It loads addresses, asks a callback before every navigation of its main frame
// (false cancels it and the page stays as it is), runs script in the page and moves in its
// history. Pages are laid out as a phone lays them out, whatever the window's zoom.
//
// With onlyHttpPages (as the app's web views have it) only http and https pages are ever
// opened: a navigation to any other scheme (file:, data:, a custom scheme), in the main
// frame or a subframe, is refused before the callback is asked. New windows are never opened.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

#include "desktop/shell/web_view_layer.h"

class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineCertificateError;

namespace desk {

class QtWebViewLayer final : public WebViewLayer {
 public:
  // Phone pixels per CSS pixel: a phone 1080 pixels wide shows pages 360 CSS pixels wide.
  static constexpr double kPhoneDensity = 3.0;

  enum class LoadState { Idle, Loading, Loaded, Failed };

  // `zoom`: window pixels per phone pixel. `trustFile` names CA certificates (PEM) that the
  // pages' TLS may chain to besides the system's, as for the app's other connections; empty
  // for the system's alone. Call prepareWebEngineProcess() before the first.
  QtWebViewLayer(double zoom, const QString& trustFile);
  ~QtWebViewLayer() override;
  QtWebViewLayer(const QtWebViewLayer&) = delete;
  QtWebViewLayer& operator=(const QtWebViewLayer&) = delete;

  // Asked before the main frame goes to an address, whoever started it (a link, a script,
  // load() or history); false cancels the navigation. Unset, every navigation goes ahead.
  std::function<bool(const QUrl&)> onNavigation;
  // Refuse every scheme but http and https (the shell's scripted runs open local files).
  bool onlyHttpPages = false;
  // The main frame's address changed.
  std::function<void(const QUrl&)> onUrlChanged;
  // A load the view took up ended: loaded, or failed with the engine's error text. A
  // cancelled navigation is neither.
  std::function<void(const QUrl&)> onLoaded;
  std::function<void(const QString&)> onLoadFailed;

  void load(const QUrl& url);
  // Runs `script` in the page; `done` gets its result (invalid when it has none).
  void runScript(const QString& script, std::function<void(const QVariant&)> done);
  void historyBack();
  void historyForward();
  bool canGoBack() const;
  bool canGoForward() const;
  void reload();
  void stop();
  QUrl url() const;
  QString userAgent() const;
  // Deletes every cookie of the view's profile.
  void clearCookies();
  // The state of the latest load the view took up; a cancelled navigation is none.
  LoadState loadState() const { return loadState_; }
  QString loadError() const { return loadError_; }

  QWidget* widget() override;
  QImage snapshot() const override;

 private:
  class Page;
  bool allowNavigation(const QUrl& url, bool isMainFrame);
  static bool chainsToTrustedCa(const QWebEngineCertificateError& error);
  void loadingChanged(const QWebEngineLoadingInfo& info);

  // Owned here until the shell lays it over its screen; then its parent widget owns it.
  QPointer<QWebEngineView> view_;
  double zoomFactor_;
  LoadState loadState_ = LoadState::Idle;
  QString loadError_;
  QUrl requested_;  // by load(), until the engine starts loading it
  QUrl refused_;  // the latest cancelled address: the engine still reports a failed load of it
};

}  // namespace desk
