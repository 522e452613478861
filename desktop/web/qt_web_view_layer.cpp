#include "desktop/web/qt_web_view_layer.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace desk {

class QtWebViewLayer::Page final : public QWebEnginePage {
 public:
  Page(QtWebViewLayer& layer, QObject* parent) : QWebEnginePage(parent), layer_(layer) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return layer_.allowNavigation(url, isMainFrame);
  }

 private:
  QtWebViewLayer& layer_;
};

QtWebViewLayer::QtWebViewLayer(double zoom, const QString& trustFile)
    : view_(new QWebEngineView), zoomFactor_(zoom * kPhoneDensity) {
  if (!trustFile.isEmpty()) {
    // The browser engine keeps its own trust store; a chain it refuses is checked again
    // against the system's plus these, which Qt's verification looks up by default.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(trustFile, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(config);
  }
  auto* page = new Page(*this, view_);
  view_->setPage(page);
  QObject::connect(page, &QWebEnginePage::certificateError, [](QWebEngineCertificateError error) {
    if (chainsToTrustedCa(error))
      error.acceptCertificate();
    else
      error.rejectCertificate();
  });
  page->setZoomFactor(zoomFactor_);
  QObject::connect(page, &QWebEnginePage::loadingChanged,
                   [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
  QObject::connect(page, &QWebEnginePage::urlChanged, [this](const QUrl& url) {
    if (onUrlChanged) onUrlChanged(url);
  });
  view_->hide();
}

QtWebViewLayer::~QtWebViewLayer() { delete view_.data(); }

bool QtWebViewLayer::chainsToTrustedCa(const QWebEngineCertificateError& error) {
  // Only an unknown issuer is ours to judge; expiry, a wrong name or revocation stay refused.
  if (error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid) return false;
  QList<QSslCertificate> chain;
  for (const auto& cert : error.certificateChain())
    if (!cert.isSelfSigned()) chain << cert;  // roots come from the trusted list, not the server
  if (chain.isEmpty()) return false;
  return QSslCertificate::verify(chain, error.url().host()).isEmpty();
}

bool QtWebViewLayer::allowNavigation(const QUrl& url, bool isMainFrame) {
  const QString scheme = url.scheme().toLower();
  const bool page = !onlyHttpPages || scheme == QLatin1String("http") || scheme == QLatin1String("https");
  // A subframe may be the engine's own empty document; nothing else but pages.
  if (!isMainFrame) return page || url.toString() == QLatin1String("about:blank") || url.toString() == QLatin1String("about:srcdoc");
  if (page && (!onNavigation || onNavigation(url))) return true;
  refused_ = url;
  // The address load() asked for is refused: that load ends here.
  if (loadState_ == LoadState::Loading && url == requested_) {
    loadState_ = LoadState::Failed;
    loadError_ = QStringLiteral("navigation cancelled");
  }
  return false;
}

void QtWebViewLayer::loadingChanged(const QWebEngineLoadingInfo& info) {
  using Status = QWebEngineLoadingInfo::LoadStatus;
  // A cancelled navigation is still reported as started and failed; the page never left.
  if (!refused_.isEmpty() && info.url() == refused_) {
    if (info.status() != Status::LoadStartedStatus) refused_.clear();
    return;
  }
  switch (info.status()) {
    case Status::LoadStartedStatus:
      loadState_ = LoadState::Loading;
      requested_.clear();
      break;
    case Status::LoadSucceededStatus:
      loadState_ = LoadState::Loaded;
      // The engine may drop the zoom on a change of site.
      view_->page()->setZoomFactor(zoomFactor_);
      if (onLoaded) onLoaded(info.url());
      break;
    case Status::LoadStoppedStatus:
    case Status::LoadFailedStatus:
      loadState_ = LoadState::Failed;
      loadError_ = info.errorString().isEmpty() ? QStringLiteral("stopped") : info.errorString();
      if (onLoadFailed) onLoadFailed(loadError_);
      break;
  }
}

void QtWebViewLayer::load(const QUrl& url) {
  // Loading from this call on, so that a wait for the load never sees the previous one.
  loadState_ = LoadState::Loading;
  loadError_.clear();
  requested_ = url;
  view_->load(url);
}

void QtWebViewLayer::runScript(const QString& script, std::function<void(const QVariant&)> done) {
  view_->page()->runJavaScript(script, [done = std::move(done)](const QVariant& result) { done(result); });
}

void QtWebViewLayer::historyBack() { view_->history()->back(); }
void QtWebViewLayer::historyForward() { view_->history()->forward(); }
bool QtWebViewLayer::canGoBack() const { return view_->history()->canGoBack(); }
bool QtWebViewLayer::canGoForward() const { return view_->history()->canGoForward(); }
void QtWebViewLayer::reload() { view_->reload(); }
void QtWebViewLayer::stop() { view_->stop(); }

QUrl QtWebViewLayer::url() const { return view_->url(); }

QString QtWebViewLayer::userAgent() const { return view_->page()->profile()->httpUserAgent(); }

void QtWebViewLayer::clearCookies() { view_->page()->profile()->cookieStore()->deleteAllCookies(); }

QWidget* QtWebViewLayer::widget() { return view_; }

QImage QtWebViewLayer::snapshot() const {
  const QSize size = viewport().size().expandedTo({1, 1});
  return view_->grab().toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace desk
