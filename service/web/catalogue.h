#pragma once
// What the service sells and offers: store products, card purchase offers, stamp
// categories and the site's signal addresses. One place for each table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc::web {

struct StoreProduct {
  std::string itemId;
  std::int64_t points;
  std::int64_t yen;
};
const std::vector<StoreProduct>& storeProducts();
std::optional<StoreProduct> storeProduct(std::string_view itemId);

struct CardOffer {
  std::int64_t yen;
  std::int64_t points;
  std::int64_t bonus;
};
const std::vector<CardOffer>& cardOffers();

struct StampCategory {
  std::string code;   // two digits
  std::string label;  // shown on the category button
  int count;
  std::vector<std::string> faces;  // text drawn on the stamps, cycled
};
const std::vector<StampCategory>& stampCategories();
// "ct01_3" -> true when that category has that many stamps.
bool isStampName(std::string_view name);

// The site's addresses that the app watches or loads, per URL type.
struct SitePaths {
  static constexpr const char* topPage = "/";
  static constexpr const char* memberLoginForm = "/account/login.html";
  static constexpr const char* memberRegisterForm = "/account/register.html";
  static constexpr const char* memberLogin = "/account/login.do";       // a member login form was sent
  static constexpr const char* memberAutoLogin = "/account/auto_login.html";
  static constexpr const char* memberRooms = "/account/rooms.html";
  static constexpr const char* memberPoints = "/account/points.html";
  static constexpr const char* memberPhoto = "/account/photo.html";
  static constexpr const char* memberPhotoUpload = "/account/photo.do";
  static constexpr const char* memberLogout = "/account/logout.html";
  static constexpr const char* diamondLogin = "/account/login_member.html";
  static constexpr const char* diamondDetail = "/performer/profile/apply_diamondtest0822.html";
  static constexpr const char* diamondClose = "/close_dia";
  static constexpr const char* performerLoginForm = "/performer/login.html";
  static constexpr const char* performerLogin = "/performer/login.do";
  static constexpr const char* performerAutoLogin = "/performer/auto_login.html";
  static constexpr const char* performerHome = "/performer/home.html";
  static constexpr const char* performerLogout = "/performer/logout.html";
  static constexpr const char* performerChatLogin = "/performer/chat_login";  // with "mode=start"
  static constexpr const char* performerChatLoginMode = "mode=start";
  static constexpr const char* memberChatLogin = "/notify/chat_login_member";
  static constexpr const char* performerChatLoginOld = "/notify/chat_login_performer";
  static constexpr const char* buyPoint = "/notify/buy_point";
  static constexpr const char* uploadImage = "/notify/upload_image";
  static constexpr const char* registeredMark = "registered=1";
  static constexpr const char* idleSnapshotBase = "/performer/idle";
  static constexpr const char* stampPictures = "/pelm/stamp/";
  static constexpr const char* profilePictures = "/performer/images/p3-";
};

}  // namespace svc::web
