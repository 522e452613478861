/*
 * Holds the fixed tables of products, card offers and stamps, and answers lookups in them. Each
 * table is a local static, built on the first call and then handed out by reference, so callers
 * may keep that reference while the program runs.
 */
#include "service/web/catalogue.h"

namespace svc::web {

const std::vector<StoreProduct>& storeProducts() {
  static const std::vector<StoreProduct> products = {
      {"zoravel_point_356pts", 356, 1000},
      {"zoravel_point_712pts", 712, 2000},
      {"zoravel_point_2136pts", 2136, 6000},
      {"zoravel_point_3561pts", 3561, 10000},
  };
  return products;
}

// Compares the whole id, case included, and returns a copy of the entry.
std::optional<StoreProduct> storeProduct(std::string_view itemId) {
  for (const auto& p : storeProducts())
    if (p.itemId == itemId) return p;
  return std::nullopt;
}

const std::vector<CardOffer>& cardOffers() {
  static const std::vector<CardOffer> offers = {{1000, 350, 0}, {3000, 1050, 50}, {5000, 1750, 150}};
  return offers;
}

const std::vector<StampCategory>& stampCategories() {
  static const std::vector<StampCategory> categories = {
      {"01", "きもち", 9, {"♥", "笑", "泣", "怒", "驚", "照", "眠", "喜", "☆"}},
      {"02", "あいさつ", 6, {"やあ", "おはよ", "こんばんは", "ありがとう", "またね", "おやすみ"}},
      {"03", "どうぶつ", 6, {"ねこ", "いぬ", "うさぎ", "くま", "とり", "ぱんだ"}},
      {"04", "たべもの", 8, {"ケーキ", "パン", "すし", "ラーメン", "カレー", "おにぎり", "ピザ", "アイス"}},
      {"05", "きせつ", 6, {"はる", "なつ", "あき", "ふゆ", "ゆき", "はなび"}},
      // A full grid of 60, so the picker has a category that fills every cell.
      {"06", "いろいろ", 60, {"OK", "♪", "！", "？", "GO", "YES", "NO", "WOW", "HI", "zzz", "LOVE", "★"}},
  };
  return categories;
}

// The count of the category is the upper limit: "ct01_9" passes, while "ct01_10" fails because
// category 01 has 9 stamps. "ct01_03" fails too, so each stamp has just one name.
bool isStampName(std::string_view name) {
  // "ct" + two digits + "_" + stamp number from 1.
  if (name.size() < 6 || name.size() > 7 || name.substr(0, 2) != "ct" || name[4] != '_') return false;
  const auto code = name.substr(2, 2);
  const auto number = name.substr(5);
  if (number.front() == '0') return false;
  int n = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  for (const auto& c : stampCategories())
    if (c.code == code) return n >= 1 && n <= c.count;
  return false;
}

}  // namespace svc::web
