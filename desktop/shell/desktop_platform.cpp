/*
 * Queues launch arguments until a launch handler is set, then posts one loop task for each queued
 * launch, in order of arrival. Application state changes become calls to the foreground handler.
 * Links go to the system browser, or to the debug output in a headless run.
 */
#include "desktop/shell/desktop_platform.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "app/utils/password_redaction.h"
#include "runtime/core/debug_output.h"

namespace desk {

DesktopPlatform::DesktopPlatform(rt::EventLoop& loop, std::vector<std::string> firstArguments, bool headless)
    : loop_(loop), headless_(headless) {
  waiting_.push_back(std::move(firstArguments));
  if (headless_) return;
  // The signal reports changes only, so the current state is read first.
  inFront_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                   [this](Qt::ApplicationState state) { setInFront(state == Qt::ApplicationActive); });
}

DesktopPlatform::~DesktopPlatform() { *alive_ = false; }

void DesktopPlatform::setLaunchHandler(rt::system::LaunchHandler handler) {
  launchHandler_ = std::move(handler);
  deliverWaiting();
}

void DesktopPlatform::setForegroundHandler(rt::system::ForegroundHandler handler) {
  foregroundHandler_ = std::move(handler);
}

void DesktopPlatform::keepAwake(bool awake) {
  rt::debugOut(std::string("keep awake ") + (awake ? "on" : "off") + ": nothing to do on a desktop");
}

void DesktopPlatform::openInBrowser(std::string_view address) {
  // Only the logged text is stripped; the browser gets the address as given.
  const std::string shown = app::stripPasswords(std::string(address));
  if (headless_) {
    rt::debugOut("system browser (not opened in a headless run): " + shown);
    return;
  }
  if (!QDesktopServices::openUrl(QUrl(QString::fromUtf8(address.data(), static_cast<int>(address.size())))))
    rt::debugOut("system browser did not open " + shown);
}

void DesktopPlatform::deliverLaterLaunch(std::vector<std::string> arguments) {
  waiting_.push_back(std::move(arguments));
  deliverWaiting();
}

void DesktopPlatform::deliverWaiting() {
  if (!launchHandler_) return;
  while (!waiting_.empty()) {
    // The task may run after the destructor, so it tests its own share of the flag before it
    // touches a member.
    loop_.post([this, alive = alive_, arguments = std::move(waiting_.front())] {
      if (*alive && launchHandler_) launchHandler_(arguments);
    });
    waiting_.pop_front();
  }
}

void DesktopPlatform::setInFront(bool inFront) {
  // Going from inactive to hidden gives false twice, and only the first reaches the handler.
  if (inFront == inFront_) return;
  inFront_ = inFront;
  if (foregroundHandler_) foregroundHandler_(inFront);
}

}  // namespace desk
