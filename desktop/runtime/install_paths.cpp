/*
 * Builds the paths of the program's data and the user's folders from the program's location and
 * the environment, without checking that they exist.
 */
#include "desktop/runtime/install_paths.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

namespace desk {
namespace {

// A relative value is treated like an unset one. XDG_CACHE_HOME=/tmp/c with the name app gives
// /tmp/c/app.
std::filesystem::path xdgDir(const char* variable, const char* fallbackUnderHome, std::string_view name) {
  // An XDG variable only counts when absolute, as the base directory rules say.
  if (const char* set = std::getenv(variable); set && set[0] == '/') return std::filesystem::path(set) / name;
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, and Qt's idea of the home folder is used.
  const std::filesystem::path base = home && home[0] ? std::filesystem::path(home) : std::filesystem::path(QDir::homePath().toStdString());
  return base / fallbackUnderHome / name;
}

}  // namespace

std::filesystem::path installedDataDir() {
  const std::filesystem::path bin = QCoreApplication::applicationDirPath().toStdString();
  // Resolves ".." in the text alone, without following symbolic links: /usr/bin gives
  // /usr/share/lumo.
  return (bin / ".." / "share" / "lumo").lexically_normal();
}

std::filesystem::path userConfigDir(std::string_view name) { return xdgDir("XDG_CONFIG_HOME", ".config", name); }
std::filesystem::path userDataDir(std::string_view name) { return xdgDir("XDG_DATA_HOME", ".local/share", name); }
std::filesystem::path userCacheDir(std::string_view name) { return xdgDir("XDG_CACHE_HOME", ".cache", name); }

}  // namespace desk
