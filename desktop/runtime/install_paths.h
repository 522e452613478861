#pragma once
// Where an installed program finds its data and where a user's own files go. A package
// puts the programs in <prefix>/bin and their data in <prefix>/share/lumo; the user's
// settings, stores and caches follow the XDG base directories.

#include <filesystem>
#include <string_view>

namespace desk {

// <prefix>/share/lumo beside the running program's <prefix>/bin (needs the application object).
std::filesystem::path installedDataDir();

// $XDG_CONFIG_HOME/<name> (else ~/.config/<name>), and likewise for data (~/.local/share)
// and caches (~/.cache). Nothing is created here.
std::filesystem::path userConfigDir(std::string_view name);
std::filesystem::path userDataDir(std::string_view name);
std::filesystem::path userCacheDir(std::string_view name);

}  // namespace desk
