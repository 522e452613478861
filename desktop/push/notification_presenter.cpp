/*
 * Sends notifications to the desktop's notification service over D-Bus and turns a click on one
 * into a launch argument. Showing is asynchronous: the reply brings the id, which is stored with
 * the argument, and later signals from the service look that id up. When the service is absent or
 * the call fails, the text goes to the toast callback instead. The id map and the order list
 * describe the same notifications and must change together.
 */
#include "desktop/push/notification_presenter.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

#include "runtime/core/debug_output.h"
#include "runtime/push/push_messages.h"

namespace desk {
namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
const QString kSummary = QStringLiteral("お知らせ");
const QString kOpenLabel = QStringLiteral("開く");

// Gives the first "text" value, or an empty string, for which the callers show no toast.
std::string dataText(const rt::push::NotificationData& data) {
  for (const auto& [key, value] : data)
    if (key == "text") return value;
  return {};
}

}  // namespace

std::string pushLaunchArgument(const rt::push::NotificationData& data) {
  std::string argument = "notification:";
  for (const char c : rt::push::writeNotificationData(data)) {
    // A text of "50% off" goes out as "50%25 off", so one round of decoding restores it instead of
    // reading "% o" as an escape.
    if (c == '%') {
      argument += "%25";
    } else {
      argument += c;
    }
  }
  return argument;
}

NotificationPresenter::NotificationPresenter(ShowToast showToast, OnLaunch onLaunch, QDBusConnection bus)
    : showToast_(std::move(showToast)), onLaunch_(std::move(onLaunch)), bus_(std::move(bus)) {
  if (!bus_.isConnected()) return;
  // The slots are found by their text signatures, so these strings must match the declarations in
  // the header.
  bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(notificationClosed(uint, uint)));
}

bool NotificationPresenter::serviceAvailable() {
  if (!bus_.isConnected()) return false;
  QDBusConnectionInterface* names = bus_.interface();
  if (!names) return false;
  if (names->isServiceRegistered(kService)) return true;
  // A service that is not running still counts if the bus can start it, as the method call itself
  // will then launch it.
  const QDBusReply<QStringList> activatable = names->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kService);
}

void NotificationPresenter::show(const rt::push::NotificationData& data) {
  const std::string text = dataText(data);
  if (!serviceAvailable()) {
    if (showToast_ && !text.empty()) showToast_(text);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // The body may carry markup on some servers: the service's text is shown as text.
  const QString body = QString::fromStdString(text).toHtmlEscaped();
  // The order and exact types make up the call's D-Bus signature, hence the uint and int casts.
  // The 0 asks for a new notification rather than replacing one, the actions are pairs of key and
  // label, and -1 leaves the display time to the server.
  call << QStringLiteral("lumo-app") << uint(0) << QString() << kSummary << body
       << QStringList{kDefaultAction, kOpenLabel} << QVariantMap{{"desktop-entry", QStringLiteral("lumo-app")}}
       << int(-1);
  // The watcher is a child of this object and the handler is bound to it, so a reply after
  // destruction runs nothing.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                   [this, watcher, text, argument = pushLaunchArgument(data)] {
                     watcher->deleteLater();
                     const QDBusPendingReply<uint> reply = *watcher;
                     if (reply.isError()) {
                       rt::debugOut("push: desktop notification failed (" + reply.error().name().toStdString() +
                                    "); shown as a toast");
                       // The service was found but refused the call, so the text would otherwise
                       // be lost.
                       if (showToast_ && !text.empty()) showToast_(text);
                       return;
                     }
                     const uint id = reply.value();
                     shown_[id] = argument;
                     order_.push_back(id);
                     // The 33rd entry pushes out the first one; a click on that older notification
                     // is then ignored.
                     if (order_.size() > kMaxShown) {
                       shown_.erase(order_.front());
                       order_.erase(order_.begin());
                     }
                   });
}

void NotificationPresenter::actionInvoked(uint id, const QString& action) {
  const auto it = shown_.find(id);
  // The signal can also report other applications' notifications, so unknown ids are skipped.
  if (it == shown_.end() || action != kDefaultAction) return;
  // Copied because the next call erases the entry that `it` points to. Erasing before the launch
  // also means a repeated signal for this id does not launch twice.
  const std::string argument = it->second;
  notificationClosed(id, 0);
  if (onLaunch_) onLaunch_({argument});
}

// Also called by actionInvoked() to forget an id; an unknown id changes nothing.
void NotificationPresenter::notificationClosed(uint id, uint) {
  shown_.erase(id);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

}  // namespace desk
