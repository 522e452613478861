#pragma once
// A store product: the store's product id, its price in yen as shown, and the points it grants.

#include <string>

namespace app {

struct PurchaseItem {
  PurchaseItem(std::string id, double price, double point) : id(std::move(id)), price(price), point(point) {}

  std::string id;
  double price;
  double point;

  bool operator==(const PurchaseItem& other) const = default;
};

}  // namespace app
