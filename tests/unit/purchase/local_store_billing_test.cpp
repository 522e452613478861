/*
 * Exercises the local store billing with real signing keys and a data folder on disk. The keys are
 * made once per suite, while each test has its own data folder, so a second billing object over
 * that folder acts as a restart of the app. Events become short texts in a log, and reading the
 * log runs the loop first and then empties it, so each check covers only what happened since the
 * one before. The tests follow purchases through restore and consume, then altered data, unusable
 * keys and the confirmation dialog.
 */
#include "desktop/billing/local_store_billing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_store_key.h"

namespace {

using desk::LocalStoreBilling;

constexpr const char* kProduct = "zoravel_point_356pts";
constexpr std::int64_t kNowMs = 1'766'000'000'000;

// What the billing reported, in order.
struct Recorder {
  std::vector<std::string> log;

  // Builds callbacks that write lines such as "purchased zoravel_point_356pts" or "consume
  // failed"; the error's own text is dropped. They hold a pointer to this recorder, so it must
  // outlive the billing that receives them. The label is captured by copy because the factory's
  // parameter is gone when an event arrives.
  rt::billing::BillingEvents events() {
    auto product = [this](std::string what) {
      return [this, what](const std::string& id) { log.push_back(what + " " + id); };
    };
    auto failure = [this](std::string what) {
      return [this, what](const rt::Error&) { log.push_back(what + " failed"); };
    };
    return {.purchaseSucceeded = product("purchased"),
            .alreadyOwned = product("owned"),
            .purchaseFailed = failure("purchase"),
            .restoreSucceeded = [this] { log.push_back("restored"); },
            .restoreFailed = failure("restore"),
            .consumeSucceeded = product("consumed"),
            .consumeFailed = failure("consume")};
  }
};

class LocalStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the folder is removed at suite teardown instead of at program exit.
    // The derived suite runs this setup again for itself, with its own keys.
    keys_ = new testing_support::TempFolder;
    key_ = testing_support::makeTestStoreKey((keys_->path() / "store.key").string());
    otherKey_ = testing_support::makeTestStoreKey((keys_->path() / "other.key").string());
  }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(key_.publicKeyBase64.empty()) << "no test key"; }

  std::unique_ptr<LocalStoreBilling> makeBilling(rt::ui::DialogExtension* confirmations = nullptr) {
    // The clock is fixed, so the purchase time in the signed data can be compared exactly.
    auto billing = std::make_unique<LocalStoreBilling>(loop_, rt::store::StoreFolder(data_.path()), key_.privateKeyFile,
                                                       confirmations, [] { return kNowMs; });
    // Empty until the callback runs, which lets the check tell a refusal from no answer at all.
    // The callback writes to this local, so the answer has to arrive during runPending() below.
    std::optional<rt::Status> ready;
    billing->initialise(key_.publicKeyBase64, [&](rt::Status s) { ready = std::move(s); });
    billing->setEvents(recorder_.events());
    loop_.runPending();
    EXPECT_TRUE(ready && ready->ok()) << (ready && !ready->ok() ? ready->error().describe() : "no answer");
    return billing;
  }
  std::vector<std::string> takeLog() {
    loop_.runPending();
    // Returns the lines and leaves an empty log in one step, so the next call does not see them
    // again.
    return std::exchange(recorder_.log, {});
  }

  static inline testing_support::TempFolder* keys_ = nullptr;
  static inline testing_support::TestStoreKey key_;
  static inline testing_support::TestStoreKey otherKey_;
  testing_support::TempFolder data_;
  rt::VirtualLoop loop_;
  Recorder recorder_;
};

TEST_F(LocalStore, APurchaseIsSignedWithTheStoreKeyAndCanBeBoughtAgainAfterConsume) {
  auto billing = makeBilling();
  billing->buyOneTimeProduct(kProduct);
  EXPECT_EQ(takeLog(), std::vector<std::string>{std::string("purchased ") + kProduct});
  const auto details = billing->purchaseDetails(kProduct);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->productId, kProduct);
  const auto data = nlohmann::json::parse(details->purchaseData);
  EXPECT_EQ(data["productId"], kProduct);
  EXPECT_EQ(data["packageName"], LocalStoreBilling::PACKAGE_NAME);
  EXPECT_EQ(data["purchaseTime"], kNowMs);
  EXPECT_EQ(data["purchaseState"], 0);
  // rfind() with start position 0 can only match at the beginning, so a result of 0 means that the
  // order id starts with this prefix.
  EXPECT_EQ(data["orderId"].get<std::string>().rfind("LUMO.", 0), 0u);
  EXPECT_EQ(data["purchaseToken"].get<std::string>().size(), 64u);
  // The key pair is loaded separately from the billing, so the signature is checked over the exact
  // purchase text that callers receive.
  const auto keys = desk::StoreSigningKeys::load(key_.privateKeyFile, key_.publicKeyBase64);
  ASSERT_TRUE(keys);
  EXPECT_TRUE(keys->verify(details->purchaseData, details->signature));

  billing->restore({kProduct});
  billing->consume(kProduct);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{"restored", std::string("consumed ") + kProduct}));
  EXPECT_EQ(billing->purchaseDetails(kProduct)->signature, details->signature) << "still readable after consume";

  billing->buyOneTimeProduct(kProduct);
  EXPECT_EQ(takeLog(), std::vector<std::string>{std::string("purchased ") + kProduct});
  // The clock did not move between the two purchases, so the order id cannot depend on the time
  // alone.
  EXPECT_NE(nlohmann::json::parse(billing->purchaseDetails(kProduct)->purchaseData)["orderId"], data["orderId"]);
}

TEST_F(LocalStore, AProductBoughtBeforeACrashIsStillOwnedAndRestoresTheSamePurchase) {
  std::string signature;
  {
    // The inner scope destroys this billing before a new one opens the same folder; only what was
    // stored on disk carries over.
    auto billing = makeBilling();
    billing->buyOneTimeProduct(kProduct);
    takeLog();
    signature = billing->purchaseDetails(kProduct)->signature;
  }  // never consumed
  auto billing = makeBilling();
  billing->buyOneTimeProduct(kProduct);
  EXPECT_EQ(takeLog(), std::vector<std::string>{std::string("owned ") + kProduct});
  // Owning the product is not enough: after a restart the details become readable only once
  // restore() has run.
  EXPECT_FALSE(billing->purchaseDetails(kProduct));
  // The second product was never bought. It neither fails the restore nor gains any details.
  billing->restore({kProduct, "zoravel_point_712pts"});
  EXPECT_EQ(takeLog(), std::vector<std::string>{"restored"});
  ASSERT_TRUE(billing->purchaseDetails(kProduct));
  EXPECT_EQ(billing->purchaseDetails(kProduct)->signature, signature);
  EXPECT_FALSE(billing->purchaseDetails("zoravel_point_712pts"));
  billing->consume(kProduct);
  // The first call ends the ownership, so the second has nothing to consume and is reported as a
  // failure.
  billing->consume(kProduct);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{std::string("consumed ") + kProduct, "consume failed"}));
}

TEST_F(LocalStore, AKeptPurchaseThatNoLongerVerifiesIsLeftOutOfARestore) {
  {
    auto billing = makeBilling();
    billing->buyOneTimeProduct(kProduct);
    takeLog();
  }
  {
    auto store = rt::store::StoreFolder(data_.path()).open(LocalStoreBilling::STORE_NAME);
    ASSERT_TRUE(store);
    const std::string key = std::string(LocalStoreBilling::DATA_KEY_PREFIX) + kProduct;
    auto data = nlohmann::json::parse(store->text(key).value_or("{}"));
    // Changes the stored purchase text but not its signature, so the two no longer match.
    data["productId"] = "zoravel_point_3561pts";
    store->setText(key, data.dump());
    ASSERT_TRUE(store->close());
  }
  auto billing = makeBilling();
  billing->restore({kProduct});
  // The restore as a whole still succeeds; the altered purchase is simply missing from its
  // details.
  EXPECT_EQ(takeLog(), std::vector<std::string>{"restored"});
  EXPECT_FALSE(billing->purchaseDetails(kProduct));
}

struct BadKeys {
  const char* name;
  bool otherPrivateKey;
  const char* publicKey;  // nullptr: the matching one
  bool missingFile;
};

class InitialiseRefuses : public LocalStore, public ::testing::WithParamInterface<BadKeys> {};

TEST_P(InitialiseRefuses, AndPurchasesFailAfterwards) {
  const auto& c = GetParam();
  // The missing file takes precedence over the choice of key. With otherPrivateKey the file is a
  // valid key, but it belongs to a different pair than the public key passed below.
  const std::string file =
      c.missingFile ? (data_.path() / "absent.key").string() : (c.otherPrivateKey ? otherKey_ : key_).privateKeyFile;
  LocalStoreBilling billing(loop_, rt::store::StoreFolder(data_.path()), file);
  std::optional<rt::Status> ready;
  billing.initialise(c.publicKey ? c.publicKey : key_.publicKeyBase64, [&](rt::Status s) { ready = std::move(s); });
  billing.setEvents(recorder_.events());
  loop_.runPending();
  ASSERT_TRUE(ready);
  EXPECT_FALSE(ready->ok());
  // A refused initialisation does not make later purchases silent: the caller still gets a
  // purchaseFailed event and can end its flow.
  billing.buyOneTimeProduct(kProduct);
  EXPECT_EQ(takeLog(), std::vector<std::string>{"purchase failed"});
}

// The two malformed public keys fail for different reasons: "not*base64" contains a character
// outside the base64 alphabet, while "AAAA" is well-formed base64 but not a key.
INSTANTIATE_TEST_SUITE_P(Cases, InitialiseRefuses,
                         ::testing::Values(BadKeys{"keysOfTwoPairs", true, nullptr, false},
                                           BadKeys{"emptyPublicKey", false, "", false},
                                           BadKeys{"publicKeyNotBase64", false, "not*base64", false},
                                           BadKeys{"publicKeyNotAKey", false, "AAAA", false},
                                           BadKeys{"missingKeyFile", false, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalStore, TheConfirmationDecidesWhetherTheProductIsBought) {
  // Declared before the billing, which holds a pointer to it, and so destroyed after it.
  testing_support::FakeDialogExtension dialogs(loop_);
  auto billing = makeBilling(&dialogs);
  billing->buyOneTimeProduct(kProduct);
  ASSERT_EQ(dialogs.alerts().size(), 1u);
  EXPECT_EQ(dialogs.alerts()[0].alert.buttons,
            (std::vector<std::string>{std::string(LocalStoreBilling::CANCEL_BUTTON),
                                      std::string(LocalStoreBilling::CONFIRM_BUTTON)}));
  EXPECT_NE(dialogs.alerts()[0].alert.message.find(kProduct), std::string::npos);
  // The arguments are the alert and the button. Cancel is button 0 and confirm is button 1, so
  // this refuses the first alert, and answer(1, 1) below confirms the second.
  dialogs.answer(0, 0);
  // Refusing is reported as an ordinary purchase failure, and no purchase is kept: the next
  // attempt asks again instead of reporting the product as owned.
  EXPECT_EQ(takeLog(), std::vector<std::string>{"purchase failed"});
  EXPECT_FALSE(billing->purchaseDetails(kProduct));

  billing->buyOneTimeProduct(kProduct);
  dialogs.answer(1, 1);
  EXPECT_EQ(takeLog(), std::vector<std::string>{std::string("purchased ") + kProduct});
}

}  // namespace
