#pragma once
// Shows a received push notification on the desktop: through the freedesktop
// notification service on the session bus when one runs there (or can be started), with
// a default action; otherwise with the app's own toast. Activating a desktop
// notification (its default action) is a push launch: `onLaunch` gets the one argument
// pushLaunchArgument(data), as a later launch event. A toast only shows the text; it has
// no activation.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/push/push_sdk.h"

namespace desk {

// "notification:" + the data as a JSON object. The app percent-decodes launch arguments
// before it reads them, so every "%" is written as "%25".
std::string pushLaunchArgument(const rt::push::NotificationData& data);

class NotificationPresenter : public QObject {
  Q_OBJECT

 public:
  using ShowToast = std::function<void(std::string text)>;
  using OnLaunch = std::function<void(std::vector<std::string> args)>;

  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kDefaultAction = "default";
  // Desktop notifications whose activation is still possible; older ones are forgotten.
  static constexpr std::size_t kMaxShown = 32;

  NotificationPresenter(ShowToast showToast, OnLaunch onLaunch, QDBusConnection bus = QDBusConnection::sessionBus());

  void show(const rt::push::NotificationData& data);

 private slots:
  void actionInvoked(uint id, const QString& action);
  void notificationClosed(uint id, uint reason);

 private:
  bool serviceAvailable();

  ShowToast showToast_;
  OnLaunch onLaunch_;
  QDBusConnection bus_;
  std::map<uint, std::string> shown_;  // notification id -> launch argument
  std::vector<uint> order_;            // ids in the order shown, for the bound
};

}  // namespace desk
