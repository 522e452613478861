#pragma once
// Names and keys of the app's named local stores, so every reader and writer of a store
// uses the same texts.

#include <string>
#include <string_view>

namespace app {

struct StoreNames {
  // Credential store (protected storage).
  static constexpr std::string_view AUTH = "lumora.auth";
  static constexpr std::string_view AUTH_MEMBER_ID = "mid";
  static constexpr std::string_view AUTH_MEMBER_PASS = "mpass";
  static constexpr std::string_view AUTH_PERFORMER_ID = "pid";
  static constexpr std::string_view AUTH_PERFORMER_PASS = "ppass";

  // Member store: prefix followed by the owner code.
  static constexpr std::string_view MEMBER_PREFIX = "pelm.member.";
  static constexpr std::string_view MEMBER_VERSION_URL_SET = "versionURLSet";
  static constexpr std::string_view MEMBER_PERFORMER_URL_TYPE = "performerURLType";
  static constexpr std::string_view MEMBER_MIC_VOLUME = "mic_volume";
  static constexpr std::string_view MEMBER_TEMPLATE = "template";

  // URL cache store: prefix followed by the owner code. Its URL keys are the URL set's own.
  static constexpr std::string_view URL_CACHE_PREFIX = "app_zoravel.performerURL.";
  static constexpr std::string_view URL_CACHE_URL_NUM = "urlNum";

  // Blocked handles.
  static constexpr std::string_view FILTER = "filter_items";
  static constexpr std::string_view FILTER_HANDLE_NAMES = "handle_names";

  static std::string member(int ownerCode) { return std::string(MEMBER_PREFIX) + std::to_string(ownerCode); }
  static std::string urlCache(int ownerCode) { return std::string(URL_CACHE_PREFIX) + std::to_string(ownerCode); }
};

}  // namespace app
