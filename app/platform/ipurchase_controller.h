#pragma once
// The store purchase service as the application object uses it. A platform without one
// leaves the slot empty.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/platform/purchase_item.h"

namespace app {

class IPurchaseController {
 public:
  // Results handed to the callback.
  static constexpr std::string_view RESULT_OK = "OK";
  static constexpr std::string_view RESULT_ERROR = "ERROR";

  using Callback = std::function<void(std::string_view result, const PurchaseItem& item)>;

  virtual ~IPurchaseController() = default;

  virtual void init() = 0;
  // Starts the store purchase of `productId` for the member; ignored while one is under way.
  virtual void purchase(std::string_view productId, std::int64_t memberCode) = 0;
  // Called once per completed store purchase with RESULT_OK or RESULT_ERROR.
  virtual void setCallback(Callback callback) = 0;
  // The product's details from the product list, or nullopt.
  virtual std::optional<PurchaseItem> getItemDetail(std::string_view productId) const = 0;
  // Releases the one-purchase-at-a-time lock.
  virtual void initLock() = 0;
};

}  // namespace app
