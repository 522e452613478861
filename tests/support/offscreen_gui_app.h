#pragma once
// The one offscreen QGuiApplication of a test binary: every fixture that draws asks for it,
// so a binary that runs several such fixtures makes (and destroys) exactly one.

#include <QGuiApplication>

namespace test_support {

inline QGuiApplication& offscreenGuiApp() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "lumo_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

}  // namespace test_support
