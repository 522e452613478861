#pragma once
// The service's persistent state in one SQLite file: accounts, points, purchases and
// settlements, stamp cards, diamonds, push registrations, uploads, collected log lines and
// install-attribution reports.
// Times are Unix seconds handed in by the caller, so rules about time are testable.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/result.h"
#include "service/state/database.h"
#include "service/state/password_hasher.h"
#include "service/state/records.h"

namespace svc {

enum class SettlementOutcome { Granted, AlreadyGranted, ReceiptOfAnotherMember, UnknownMember };
// A notification waiting for its device, as the push channel sends it.
struct QueuedNotification {
  std::int64_t id = 0;
  std::string data;  // the notification's data as a JSON object
};
// What was sent to an account's devices, for tests and the operator.
struct SentNotification {
  std::string regId;
  std::string data;
  bool delivered = false;
};

enum class BonusOutcome { Granted, CardNotFull, AlreadyClaimed, UnknownPerformer };

class ServiceState {
 public:
  static rt::Result<std::unique_ptr<ServiceState>> open(const std::string& path, PasswordHasher hasher);

  bool isEmpty();
  // Adds the seed's accounts (passwords hashed here) in one transaction.
  rt::Status seed(const SeedData& data);

  std::optional<Performer> authenticatePerformer(const std::string& loginId, const std::string& password);
  std::optional<Member> authenticateMember(const std::string& loginId, const std::string& password);
  rt::Result<Member> createMember(const std::string& loginId, const std::string& handle, const std::string& password);

  std::optional<Performer> performer(std::int64_t code);
  std::optional<Member> member(std::int64_t code);
  std::vector<Performer> performers();

  rt::Status setPerformerWork(std::int64_t code, PerformerStatus status, bool waiting);
  // Nobody is connected when the service starts: every performer is offline.
  rt::Status markEveryoneOffline();
  rt::Status setCharacter(std::int64_t code, const std::string& character);
  // The values of the requested option ids in order; unknown ids give "".
  std::vector<std::string> optionValues(std::int64_t performerCode, const std::vector<std::int64_t>& ids);
  std::vector<std::string> illegalWords();

  // Settles a store purchase once per receipt key, whatever the number of requests.
  rt::Result<SettlementOutcome> settle(std::int64_t memberCode, const std::string& receiptKey,
                                       const std::string& productId, std::int64_t points, std::int64_t now);
  // A card purchase of `points`; false when the member may not buy.
  rt::Result<bool> oneClickPurchase(std::int64_t memberCode, std::int64_t performerCode, std::int64_t points,
                                    std::int64_t now);
  rt::Status setMemberBanned(std::int64_t memberCode, bool banned);

  // Records a member's entry into a room and tells what the performer is shown of him:
  // the previous entry's time (0 for the first) and whether he has ever bought points.
  struct Visit {
    std::int64_t previousAt = 0;
    bool hasPurchased = false;
  };
  rt::Result<Visit> recordVisit(std::int64_t memberCode, std::int64_t now);

  // One minute of a member's stay: a free minute when one is left, else `points`.
  // Nothing is taken when neither is enough; the member's record after the charge, or
  // nothing when the member is unknown.
  struct Charge {
    bool charged = false;
    bool usedFreeMinute = false;
    Member member;
  };
  rt::Result<std::optional<Charge>> chargeMinute(std::int64_t memberCode, std::int64_t points);
  // Moves `points` from the member to the performer; false when the member has too few.
  rt::Result<bool> transferPoints(std::int64_t memberCode, std::int64_t performerCode, std::int64_t points);

  // Stamp card: the state request starts the interval (and empties a card whose bonus was
  // paid); a stamp is added only once a whole interval (less a small tolerance) has passed
  // since the last one.
  rt::Result<int> stampCardState(std::int64_t performerCode, std::int64_t now);
  rt::Result<int> addStamp(std::int64_t performerCode, std::int64_t now);
  // A granted bonus credits the performer and is kept in the bonus list.
  rt::Result<BonusOutcome> claimStampBonus(std::int64_t performerCode, std::int64_t points, std::int64_t now);
  rt::Status clearStampCard(std::int64_t performerCode, std::int64_t now);
  // The operator's setting of a card: `stamps` earned (0 to 10), a new interval (1 minute
  // to a day), the interval starting now and no bonus paid for it yet.
  rt::Status setStampCard(std::int64_t performerCode, int stamps, int intervalMinutes, std::int64_t now);
  // Every bonus granted, oldest first.
  rt::Result<std::vector<StampBonus>> stampBonuses();

  // Credits one diamond to the pair unless one was credited less than `minGapSeconds` ago.
  // Nothing when either code is unknown or the gap is too short; else the performer's total.
  rt::Result<std::optional<std::int64_t>> creditDiamond(std::int64_t performerCode, std::int64_t memberCode,
                                                       std::int64_t now, std::int64_t minGapSeconds);
  // Every credited diamond, oldest first.
  rt::Result<std::vector<DiamondCredit>> diamondCredits();

  rt::Status registerPush(Role role, const std::string& loginId, const std::string& terminal,
                          const std::string& regId, std::int64_t now);
  std::int64_t pushRegistrationCount(Role role, const std::string& loginId);
  // The push tokens registered for an account, the most recently registered first.
  std::vector<std::string> pushTokens(Role role, const std::string& loginId);
  // Keeps a notification for one device until the push channel has handed it over.
  rt::Result<std::int64_t> queueNotification(const std::string& regId, Role role, const std::string& loginId,
                                             const std::string& data, std::int64_t now);
  // The device's undelivered notifications queued at or after `queuedSince`, oldest
  // first, at most the `limit` newest of them.
  std::vector<QueuedNotification> pendingNotifications(const std::string& regId, std::int64_t queuedSince, int limit);
  rt::Status markNotificationDelivered(std::int64_t id, std::int64_t now);
  std::vector<SentNotification> sentNotifications(Role role, const std::string& loginId);

  rt::Status recordUpload(const std::string& kind, std::int64_t ownerCode, const std::string& fileName,
                          std::int64_t bytes, std::int64_t now);
  std::int64_t uploadCount(const std::string& kind, std::int64_t ownerCode);

  rt::Status appendLogLines(const std::string& tag, const std::vector<std::string>& lines, std::int64_t now);
  std::int64_t logLineCount(const std::string& tag);

  rt::Status recordAttribution(const AttributionRecord& record);
  // Every stored report, oldest first.
  rt::Result<std::vector<AttributionRecord>> attributionRecords();

  rt::Status recordReport(const ChatReport& report);
  // Every stored report, oldest first.
  rt::Result<std::vector<ChatReport>> reports();

  static constexpr int kCardSize = 10;
  static constexpr std::int64_t kStampToleranceSeconds = 10;

 private:
  ServiceState(std::unique_ptr<Database> db, PasswordHasher hasher) : db_(std::move(db)), hasher_(hasher) {}
  rt::Status createSchema();

  std::unique_ptr<Database> db_;
  PasswordHasher hasher_;
};

const char* roleName(Role role);

}  // namespace svc
