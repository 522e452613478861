/*
 * Keeps the service's accounts, balances, stamp cards, diamonds, push queue and logs in SQLite
 * tables behind one db_ handle. open connects and brings the schema up to date before it hands out
 * the object; seed can then fill in the starting accounts. Changes made of several dependent
 * statements mostly run inside db_->transaction, whose lambda returns an error to fail or {} to
 * finish, while a refusal such as a short balance travels out in a captured variable. The caller
 * passes the time as now, and no method here reads a clock. Many plain reads drop database errors
 * and give an empty result instead.
 */
#include "service/state/service_state.h"

namespace svc {

namespace {

// Runs on every open, so each statement has IF NOT EXISTS. For the same reason an edit to a table
// here does not reach a state file that already has that table; a later column needs its own step
// in createSchema, as last_visit_at has. The UNIQUE and PRIMARY KEY rules back up checks made in
// code: one account per login_id within a table, one settlement per receipt_key.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS performers (
  code INTEGER PRIMARY KEY,
  login_id TEXT NOT NULL UNIQUE,
  handle TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0,
  waiting INTEGER NOT NULL DEFAULT 0,
  character TEXT NOT NULL DEFAULT '',
  points INTEGER NOT NULL DEFAULT 0,
  stamps INTEGER NOT NULL DEFAULT 0,
  stamp_interval_minutes INTEGER NOT NULL DEFAULT 20,
  stamp_last_at INTEGER NOT NULL DEFAULT 0,
  stamp_bonus_claimed INTEGER NOT NULL DEFAULT 0,
  diamonds INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS performer_options (
  performer_code INTEGER NOT NULL REFERENCES performers(code),
  option_id INTEGER NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (performer_code, option_id)
);
CREATE TABLE IF NOT EXISTS illegal_words (word TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS members (
  code INTEGER PRIMARY KEY,
  login_id TEXT NOT NULL UNIQUE,
  handle TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  points INTEGER NOT NULL DEFAULT 0,
  free_minutes INTEGER NOT NULL DEFAULT 0,
  banned INTEGER NOT NULL DEFAULT 0,
  one_click INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS settlements (
  receipt_key TEXT PRIMARY KEY,
  member_code INTEGER NOT NULL REFERENCES members(code),
  product_id TEXT NOT NULL,
  points INTEGER NOT NULL,
  settled_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS purchases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  member_code INTEGER NOT NULL REFERENCES members(code),
  performer_code INTEGER NOT NULL,
  points INTEGER NOT NULL,
  bought_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS diamond_credits (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  performer_code INTEGER NOT NULL REFERENCES performers(code),
  member_code INTEGER NOT NULL REFERENCES members(code),
  credited_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS push_registrations (
  role TEXT NOT NULL,
  login_id TEXT NOT NULL,
  reg_id TEXT NOT NULL,
  terminal TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (role, login_id, reg_id)
);
CREATE TABLE IF NOT EXISTS push_notifications (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  reg_id TEXT NOT NULL,
  role TEXT NOT NULL,
  login_id TEXT NOT NULL,
  data TEXT NOT NULL,
  queued_at INTEGER NOT NULL,
  delivered_at INTEGER
);
CREATE INDEX IF NOT EXISTS push_notifications_pending ON push_notifications (reg_id, delivered_at);
CREATE TABLE IF NOT EXISTS uploads (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  owner_code INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  uploaded_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS log_lines (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tag TEXT NOT NULL,
  line TEXT NOT NULL,
  received_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS chat_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  performer_code INTEGER NOT NULL,
  member_code INTEGER NOT NULL,
  target_kind TEXT NOT NULL,
  target_handle TEXT NOT NULL,
  reported_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS stamp_bonuses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  performer_code INTEGER NOT NULL REFERENCES performers(code),
  points INTEGER NOT NULL,
  granted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS attribution_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  activity TEXT NOT NULL,
  app_token TEXT NOT NULL,
  environment TEXT NOT NULL,
  event_token TEXT NOT NULL,
  callback_parameters TEXT NOT NULL,
  partner_parameters TEXT NOT NULL,
  revenue REAL,
  currency TEXT NOT NULL,
  received_at INTEGER NOT NULL
);
)sql";

// The order is a contract with performerFrom, which reads by position. password_hash is left out,
// so ordinary lookups never load it; authenticatePerformer appends it as column 10. A column added
// here moves that index too.
constexpr const char* kPerformerColumns =
    "code, login_id, handle, status, waiting, character, points, stamps, stamp_interval_minutes, diamonds";

// Expects the row to begin with kPerformerColumns in that order; further columns after them are
// ignored. The status number is cast without a range check, so the enum's values must stay in step
// with what is stored.
Performer performerFrom(const SqlRow& row) {
  Performer p;
  p.code = row.integer(0);
  p.loginId = row.text(1);
  p.handle = row.text(2);
  p.status = static_cast<PerformerStatus>(row.integer(3));
  p.waiting = row.integer(4) != 0;
  p.character = row.text(5);
  p.points = row.integer(6);
  p.stamps = static_cast<int>(row.integer(7));
  p.stampIntervalMinutes = static_cast<int>(row.integer(8));
  p.diamonds = row.integer(9);
  return p;
}

// Same contract as kPerformerColumns, here with memberFrom. These are columns 0 to 6, which is why
// authenticateMember finds the appended hash at 7.
constexpr const char* kMemberColumns = "code, login_id, handle, points, free_minutes, banned, one_click";

Member memberFrom(const SqlRow& row) {
  Member m;
  m.code = row.integer(0);
  m.loginId = row.text(1);
  m.handle = row.text(2);
  m.points = row.integer(3);
  m.freeMinutes = row.integer(4);
  m.banned = row.integer(5) != 0;
  m.oneClickAllowed = row.integer(6) != 0;
  return m;
}

// rest may start with FROM or with a comma and further columns, which is how the login queries add
// password_hash. Callers pass only constant text here and bind their values through ? parameters.
std::string select(const char* columns, const char* rest) { return std::string("SELECT ") + columns + " " + rest; }

}  // namespace

// These words are stored in the role column of the push tables and used to search it, so changing
// one would leave rows already written under the old word unfound.
const char* roleName(Role role) { return role == Role::Performer ? "performer" : "member"; }

// The schema is brought up to date before the object is returned, so callers never hold a state
// with missing tables. If that step fails, the unique_ptr destroys the half-opened state and the
// error goes back instead.
rt::Result<std::unique_ptr<ServiceState>> ServiceState::open(const std::string& path, PasswordHasher hasher) {
  auto db = Database::open(path);
  if (!db) return db.error();
  std::unique_ptr<ServiceState> state(new ServiceState(std::move(*db), hasher));
  if (auto s = state->createSchema(); !s) return s.error();
  return state;
}

// kSchema does not contain last_visit_at, so a brand new database also takes the ALTER path, right
// after its members table is created. The order matters: the table must exist before its columns
// can be listed.
rt::Status ServiceState::createSchema() {
  if (auto s = db_->executeScript(kSchema); !s) return s;
  // Columns added after the first schema; a state written before them gains them here.
  bool hasLastVisit = false;
  // SQLite has no IF NOT EXISTS for ADD COLUMN and fails on a duplicate name, so the column list
  // is read first. The callback runs once per column, and the || keeps an earlier match from being
  // overwritten by later names.
  if (auto s = db_->run("SELECT name FROM pragma_table_info('members')", {},
                        [&](const SqlRow& row) { hasLastVisit = hasLastVisit || row.text(0) == "last_visit_at"; });
      !s)
    return s;
  // SQLite accepts a NOT NULL column on a table with rows only with a non-null default. Existing
  // members therefore get 0, which recordVisit later reports as their previous visit.
  if (!hasLastVisit) return db_->executeScript("ALTER TABLE members ADD COLUMN last_visit_at INTEGER NOT NULL DEFAULT 0;");
  return {};
}

// A failed count gives false, so a database that cannot be read is not mistaken for a fresh one.
// Both tables must be empty; a single member is enough to make this false.
bool ServiceState::isEmpty() {
  auto performers = db_->queryInteger("SELECT COUNT(*) FROM performers", {});
  auto members = db_->queryInteger("SELECT COUNT(*) FROM members", {});
  return performers && members && performers->value_or(0) == 0 && members->value_or(0) == 0;
}

// Does not check that the state is empty: a code or login_id that already exists breaks a table
// constraint and ends the seeding with an error. Everything goes through one transaction, and the
// first failed hash or insert stops the loops.
rt::Status ServiceState::seed(const SeedData& data) {
  return db_->transaction([&]() -> rt::Status {
    for (const auto& s : data.performers) {
      auto hash = hasher_.hash(s.password);
      if (!hash) return hash.error();
      const auto& p = s.performer;
      // waiting and diamonds are not part of the insert, so a seeded performer starts with the
      // column defaults of 0 whatever the seed record holds there.
      if (auto r = db_->run("INSERT INTO performers (code, login_id, handle, password_hash, status, character, points, "
                            "stamps, stamp_interval_minutes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            {p.code, p.loginId, p.handle, *hash, static_cast<std::int64_t>(p.status), p.character,
                             p.points, static_cast<std::int64_t>(p.stamps),
                             static_cast<std::int64_t>(p.stampIntervalMinutes)});
          !r)
        return r;
      // The options refer to the performer's code, so they follow the performer's own row. The
      // same option id twice for one performer breaks the primary key and fails the seed.
      for (const auto& [id, value] : s.options)
        if (auto r = db_->run("INSERT INTO performer_options (performer_code, option_id, value) VALUES (?, ?, ?)",
                              {p.code, static_cast<std::int64_t>(id), value});
            !r)
          return r;
    }
    for (const auto& s : data.members) {
      auto hash = hasher_.hash(s.password);
      if (!hash) return hash.error();
      const auto& m = s.member;
      if (auto r = db_->run("INSERT INTO members (code, login_id, handle, password_hash, points, free_minutes, banned, "
                            "one_click) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                            {m.code, m.loginId, m.handle, *hash, m.points, m.freeMinutes,
                             static_cast<std::int64_t>(m.banned), static_cast<std::int64_t>(m.oneClickAllowed)});
          !r)
        return r;
    }
    // OR IGNORE lets a word appear twice in the seed without failing, unlike a repeated account.
    for (const auto& word : data.illegalWords)
      if (auto r = db_->run("INSERT OR IGNORE INTO illegal_words (word) VALUES (?)", {word}); !r) return r;
    return {};
  });
}

// An unknown login, a wrong password and a failed query give the same nullopt, so the caller
// cannot tell them apart. The hash stays in a local variable and is not part of the returned
// record.
std::optional<Performer> ServiceState::authenticatePerformer(const std::string& loginId, const std::string& password) {
  std::optional<Performer> found;
  std::string hash;
  (void)db_->run(select(kPerformerColumns, ", password_hash FROM performers WHERE login_id = ?"), {loginId},
                 [&](const SqlRow& row) {
                   found = performerFrom(row);
                   hash = row.text(10);
                 });
  // The order of the test matters: without a row the hash is still empty, and verify is then not
  // called.
  if (!found || !hasher_.verify(hash, password)) return std::nullopt;
  return found;
}

// Works as authenticatePerformer does, on the members table. The banned flag is not consulted
// here; it comes back in the record for the caller to act on.
std::optional<Member> ServiceState::authenticateMember(const std::string& loginId, const std::string& password) {
  std::optional<Member> found;
  std::string hash;
  (void)db_->run(select(kMemberColumns, ", password_hash FROM members WHERE login_id = ?"), {loginId},
                 [&](const SqlRow& row) {
                   found = memberFrom(row);
                   hash = row.text(7);
                 });
  if (!found || !hasher_.verify(hash, password)) return std::nullopt;
  return found;
}

// The password is hashed first, so a hashing failure ends the call before the database is touched.
// The count gives a taken login its own message; the UNIQUE rule on login_id would otherwise
// answer with a plain database error.
rt::Result<Member> ServiceState::createMember(const std::string& loginId, const std::string& handle,
                                              const std::string& password) {
  auto hash = hasher_.hash(password);
  if (!hash) return hash.error();
  auto taken = db_->queryInteger("SELECT COUNT(*) FROM members WHERE login_id = ?", {loginId});
  if (!taken) return taken.error();
  if (taken->value_or(0) > 0) return rt::makeError("login id already taken");
  // New members get a small welcome balance so that they can try a room at once.
  if (auto s = db_->run("INSERT INTO members (login_id, handle, password_hash, points, free_minutes) "
                        "VALUES (?, ?, ?, 100, 3)",
                        {loginId, handle, *hash});
      !s)
    return s.error();
  // The insert names no code, so SQLite assigns one: for an INTEGER PRIMARY KEY that is the row
  // id, which lastInsertId returns. It must be read before another insert. Reading the row back
  // also picks up defaults such as one_click = 1.
  auto m = member(db_->lastInsertId());
  if (!m) return rt::makeError("member vanished after insert");
  return *m;
}

// An empty result means either an unknown code or a failed query. Methods that change data use
// this as an existence check, so both cases count as unknown there.
std::optional<Performer> ServiceState::performer(std::int64_t code) {
  std::optional<Performer> found;
  (void)db_->run(select(kPerformerColumns, "FROM performers WHERE code = ?"), {code},
                 [&](const SqlRow& row) { found = performerFrom(row); });
  return found;
}

// Also called inside the transactions of settle, chargeMinute and creditDiamond, where it reads
// through the same db_ handle as the updates that follow.
std::optional<Member> ServiceState::member(std::int64_t code) {
  std::optional<Member> found;
  (void)db_->run(select(kMemberColumns, "FROM members WHERE code = ?"), {code},
                 [&](const SqlRow& row) { found = memberFrom(row); });
  return found;
}

std::vector<Performer> ServiceState::performers() {
  std::vector<Performer> all;
  (void)db_->run(select(kPerformerColumns, "FROM performers ORDER BY code"), {},
                 [&](const SqlRow& row) { all.push_back(performerFrom(row)); });
  return all;
}

// An unknown code matches no row and is not reported as an error. status and waiting are written
// in one statement, so they change together.
rt::Status ServiceState::setPerformerWork(std::int64_t code, PerformerStatus status, bool waiting) {
  return db_->run("UPDATE performers SET status = ?, waiting = ? WHERE code = ?",
                  {static_cast<std::int64_t>(status), static_cast<std::int64_t>(waiting), code});
}

// The literal 0 is also the status column's default. Renumbering PerformerStatus would mean
// changing both places along with the stored rows.
rt::Status ServiceState::markEveryoneOffline() {
  return db_->run("UPDATE performers SET status = 0, waiting = 0", {});
}

rt::Status ServiceState::setCharacter(std::int64_t code, const std::string& character) {
  return db_->run("UPDATE performers SET character = ? WHERE code = ?", {character, code});
}

// Returns exactly one value per id, in the order of ids, so callers can match the two lists by
// index. With ids 3, 7, 5 and no row for 7, the result is the value of 3, an empty string, the
// value of 5.
std::vector<std::string> ServiceState::optionValues(std::int64_t performerCode, const std::vector<std::int64_t>& ids) {
  std::vector<std::string> values;
  values.reserve(ids.size());
  for (auto id : ids) {
    // Declared inside the loop so that an id without a row gives an empty string and not the value
    // of the id before it.
    std::string value;
    (void)db_->run("SELECT value FROM performer_options WHERE performer_code = ? AND option_id = ?",
                   {performerCode, id}, [&](const SqlRow& row) { value = row.text(0); });
    values.push_back(std::move(value));
  }
  return values;
}

std::vector<std::string> ServiceState::illegalWords() {
  std::vector<std::string> words;
  (void)db_->run("SELECT word FROM illegal_words ORDER BY word", {},
                 [&](const SqlRow& row) { words.push_back(row.text(0)); });
  return words;
}

// Grants points at most once per receiptKey. Refusals leave the lambda with {} and are told
// through outcome; only database failures become an error. A repeat of a receipt by the same
// member is AlreadyGranted and adds nothing, so a caller may send it again.
rt::Result<SettlementOutcome> ServiceState::settle(std::int64_t memberCode, const std::string& receiptKey,
                                                   const std::string& productId, std::int64_t points,
                                                   std::int64_t now) {
  SettlementOutcome outcome = SettlementOutcome::Granted;
  auto s = db_->transaction([&]() -> rt::Status {
    if (!member(memberCode)) {
      outcome = SettlementOutcome::UnknownMember;
      return {};
    }
    // There are two layers here: owner is the query's success or error, *owner is empty when the
    // receipt is not yet known, and **owner is the member code it was settled for.
    auto owner = db_->queryInteger("SELECT member_code FROM settlements WHERE receipt_key = ?", {receiptKey});
    if (!owner) return owner.error();
    if (*owner) {
      outcome = **owner == memberCode ? SettlementOutcome::AlreadyGranted : SettlementOutcome::ReceiptOfAnotherMember;
      return {};
    }
    // The receipt row and the balance change belong to one transaction. A receipt stored without
    // its points would make every retry answer AlreadyGranted.
    if (auto r = db_->run("INSERT INTO settlements (receipt_key, member_code, product_id, points, settled_at) "
                          "VALUES (?, ?, ?, ?, ?)",
                          {receiptKey, memberCode, productId, points, now});
        !r)
      return r;
    return db_->run("UPDATE members SET points = points + ? WHERE code = ?", {points, memberCode});
  });
  if (!s) return s.error();
  return outcome;
}

// The points are added to the member's balance; performerCode is only recorded with the purchase.
// False means the member is unknown, banned or not allowed one-click buying, and nothing is
// written. There is no receipt key as in settle, so each accepted call adds points and a row.
rt::Result<bool> ServiceState::oneClickPurchase(std::int64_t memberCode, std::int64_t performerCode,
                                                std::int64_t points, std::int64_t now) {
  auto m = member(memberCode);
  if (!m || m->banned || !m->oneClickAllowed) return false;
  auto s = db_->transaction([&]() -> rt::Status {
    if (auto r = db_->run("INSERT INTO purchases (member_code, performer_code, points, bought_at) VALUES (?, ?, ?, ?)",
                          {memberCode, performerCode, points, now});
        !r)
      return r;
    return db_->run("UPDATE members SET points = points + ? WHERE code = ?", {points, memberCode});
  });
  if (!s) return s.error();
  return true;
}

rt::Status ServiceState::setMemberBanned(std::int64_t memberCode, bool banned) {
  return db_->run("UPDATE members SET banned = ? WHERE code = ?", {static_cast<std::int64_t>(banned), memberCode});
}

// Returns what was true before this visit and then stores now as the latest one. An unknown member
// is an error here, where chargeMinute gives an empty result.
rt::Result<ServiceState::Visit> ServiceState::recordVisit(std::int64_t memberCode, std::int64_t now) {
  Visit visit;
  auto s = db_->transaction([&]() -> rt::Status {
    auto previous = db_->queryInteger("SELECT last_visit_at FROM members WHERE code = ?", {memberCode});
    if (!previous) return previous.error();
    if (!*previous) return rt::makeError("unknown member");
    // Must be read before the update below, which overwrites it. A member with no recorded visit
    // gives 0.
    visit.previousAt = **previous;
    // Either kind of purchase counts: a settled receipt or a one-click purchase is enough to make
    // the sum greater than zero.
    auto bought = db_->queryInteger("SELECT (SELECT COUNT(*) FROM settlements WHERE member_code = ?) + "
                                    "(SELECT COUNT(*) FROM purchases WHERE member_code = ?)",
                                    {memberCode, memberCode});
    if (!bought) return bought.error();
    visit.hasPurchased = bought->value_or(0) > 0;
    return db_->run("UPDATE members SET last_visit_at = ? WHERE code = ?", {now, memberCode});
  });
  if (!s) return s.error();
  return visit;
}

// Takes one free minute if there is one, otherwise points. With 1 free minute, 100 points and a
// price of 60, the first call uses the free minute, the second leaves 40 points, and the third
// returns charged = false with the balance untouched. An empty optional means an unknown member.
rt::Result<std::optional<ServiceState::Charge>> ServiceState::chargeMinute(std::int64_t memberCode,
                                                                           std::int64_t points) {
  std::optional<Charge> result;
  auto s = db_->transaction([&]() -> rt::Status {
    auto m = member(memberCode);
    if (!m) return {};
    // Starts as a refusal with a copy of the member. Each branch that charges also adjusts this
    // copy, so the caller gets the balance after the charge without a second read.
    Charge charge{false, false, *m};
    if (m->freeMinutes > 0) {
      if (auto r = db_->run("UPDATE members SET free_minutes = free_minutes - 1 WHERE code = ?", {memberCode}); !r)
        return r;
      charge.charged = true;
      charge.usedFreeMinute = true;
      --charge.member.freeMinutes;
    } else if (m->points >= points) {
      if (auto r = db_->run("UPDATE members SET points = points - ? WHERE code = ?", {points, memberCode}); !r)
        return r;
      charge.charged = true;
      charge.member.points -= points;
    }
    // Set only once the branches are done. An unknown member has already left above, which keeps
    // the result empty and distinct from a member who cannot pay.
    result = charge;
    return {};
  });
  if (!s) return s.error();
  return result;
}

// False means nothing moved: the amount was not positive, the performer is unknown, or the member
// is unknown or has too few points.
rt::Result<bool> ServiceState::transferPoints(std::int64_t memberCode, std::int64_t performerCode,
                                              std::int64_t points) {
  bool moved = false;
  auto s = db_->transaction([&]() -> rt::Status {
    // A negative amount would turn the transfer round: -5 would pass points >= -5 and add 5 to the
    // member. The performer is checked before the member is debited, since the later credit would
    // silently match no row.
    if (points <= 0 || !performer(performerCode)) return {};
    // The balance test is part of the UPDATE itself, so check and debit are one step and the
    // balance cannot go below zero here.
    if (auto r = db_->run("UPDATE members SET points = points - ? WHERE code = ? AND points >= ?",
                          {points, memberCode, points});
        !r)
      return r;
    // changes() tells about the latest statement, so it has to be read before the credit below.
    // Anything but 1 means that the member is unknown or short of points.
    if (db_->changes() != 1) return {};
    moved = true;
    return db_->run("UPDATE performers SET points = points + ? WHERE code = ?", {points, performerCode});
  });
  if (!s) return s.error();
  return moved;
}

// More than a read: for a card that is not full it also restarts the waiting time, so the next
// stamp is counted from this call.
rt::Result<int> ServiceState::stampCardState(std::int64_t performerCode, std::int64_t now) {
  // A card whose bonus was paid but whose clear never came (a request lost on the way)
  // starts again here, or it would stay full and refused for good.
  if (auto s = clearStampCard(performerCode, now); !s) return s.error();
  // Read after the clearing, so a paid card is reported with 0 stamps and not with its old full
  // count.
  auto p = performer(performerCode);
  if (!p) return rt::makeError("unknown performer");
  // A full card still waiting for its bonus takes no more stamps, so its time is left alone.
  if (p->stamps < kCardSize)
    if (auto s = db_->run("UPDATE performers SET stamp_last_at = ? WHERE code = ?", {now, performerCode}); !s)
      return s.error();
  return p->stamps;
}

// Returns the count after the call. A stamp that comes too early, or on a full card, is no error:
// the count just comes back unchanged.
rt::Result<int> ServiceState::addStamp(std::int64_t performerCode, std::int64_t now) {
  int stamps = 0;
  auto s = db_->transaction([&]() -> rt::Status {
    std::int64_t last = 0, interval = 0;
    bool found = false;
    if (auto r = db_->run("SELECT stamps, stamp_last_at, stamp_interval_minutes FROM performers WHERE code = ?",
                          {performerCode},
                          [&](const SqlRow& row) {
                            found = true;
                            stamps = static_cast<int>(row.integer(0));
                            last = row.integer(1);
                            interval = row.integer(2);
                          });
        !r)
      return r;
    if (!found) return rt::makeError("unknown performer");
    // Times are in seconds and the interval in minutes. With an interval of 20 and a last stamp at
    // 5000, stamps are refused until 6200 less kStampToleranceSeconds. A performer whose
    // stamp_last_at is still 0 has effectively no wait.
    if (stamps >= kCardSize || now - last < interval * 60 - kStampToleranceSeconds) return {};
    ++stamps;
    return db_->run("UPDATE performers SET stamps = ?, stamp_last_at = ? WHERE code = ?",
                    {static_cast<std::int64_t>(stamps), now, performerCode});
  });
  if (!s) return s.error();
  return stamps;
}

// Sets the card outright, without the waiting rule of addStamp. Values outside the ranges are
// refused before anything is written. It also restarts the waiting time and resets the claimed
// flag, so a card set to kCardSize can be claimed at once.
rt::Status ServiceState::setStampCard(std::int64_t performerCode, int stamps, int intervalMinutes, std::int64_t now) {
  if (stamps < 0 || stamps > kCardSize) return rt::makeError("stamps out of range 0.." + std::to_string(kCardSize));
  if (intervalMinutes < 1 || intervalMinutes > kLongestStampIntervalMinutes)
    return rt::makeError("interval out of range 1.." + std::to_string(kLongestStampIntervalMinutes));
  if (auto s = db_->run("UPDATE performers SET stamps = ?, stamp_interval_minutes = ?, stamp_last_at = ?, "
                        "stamp_bonus_claimed = 0 WHERE code = ?",
                        {static_cast<std::int64_t>(stamps), static_cast<std::int64_t>(intervalMinutes), now,
                         performerCode});
      !s)
    return s;
  // SQLite counts matched rows even if their values stay the same, so anything but 1 here means
  // that no performer has this code.
  if (db_->changes() != 1) return rt::makeError("unknown performer");
  return {};
}

// Pays once per full card. The claimed flag stays set until clearStampCard or setStampCard resets
// it; until then further claims get AlreadyClaimed. As in settle, refusals go out through outcome
// and not as errors.
rt::Result<BonusOutcome> ServiceState::claimStampBonus(std::int64_t performerCode, std::int64_t points,
                                                       std::int64_t now) {
  BonusOutcome outcome = BonusOutcome::Granted;
  auto s = db_->transaction([&]() -> rt::Status {
    // Holds stamps first and the claimed flag second; it stays empty when no performer matches.
    std::optional<std::pair<std::int64_t, std::int64_t>> card;
    if (auto r = db_->run("SELECT stamps, stamp_bonus_claimed FROM performers WHERE code = ?", {performerCode},
                          [&](const SqlRow& row) { card = std::make_pair(row.integer(0), row.integer(1)); });
        !r)
      return r;
    if (!card) {
      outcome = BonusOutcome::UnknownPerformer;
      return {};
    }
    if (card->second != 0) {
      outcome = BonusOutcome::AlreadyClaimed;
      return {};
    }
    if (card->first < kCardSize) {
      outcome = BonusOutcome::CardNotFull;
      return {};
    }
    // Flag and points change in a single statement, so the bonus cannot be paid without the card
    // being marked. The stamps stay as they are, and the full card refuses new ones until it is
    // cleared.
    if (auto r = db_->run("UPDATE performers SET stamp_bonus_claimed = 1, points = points + ? WHERE code = ?",
                          {points, performerCode});
        !r)
      return r;
    return db_->run("INSERT INTO stamp_bonuses (performer_code, points, granted_at) VALUES (?, ?, ?)",
                    {performerCode, points, now});
  });
  if (!s) return s.error();
  return outcome;
}

rt::Result<std::vector<StampBonus>> ServiceState::stampBonuses() {
  std::vector<StampBonus> bonuses;
  auto s = db_->run("SELECT id, performer_code, points, granted_at FROM stamp_bonuses ORDER BY id", {},
                    [&](const SqlRow& row) {
                      bonuses.push_back({row.integer(0), row.integer(1), row.integer(2), row.integer(3)});
                    });
  if (!s) return s.error();
  return bonuses;
}

// An unpaid card or an unknown code matches no row and still succeeds, which is what lets
// stampCardState call this every time.
rt::Status ServiceState::clearStampCard(std::int64_t performerCode, std::int64_t now) {
  // Only a card whose bonus was paid starts again; clearing never throws stamps away.
  return db_->run("UPDATE performers SET stamps = 0, stamp_bonus_claimed = 0, stamp_last_at = ? "
                  "WHERE code = ? AND stamp_bonus_claimed = 1",
                  {now, performerCode});
}

// Adds one diamond and returns the performer's total after it. The result is empty when either
// side is unknown or this member credited this performer less than minGapSeconds ago; other
// members are not held back by that.
rt::Result<std::optional<std::int64_t>> ServiceState::creditDiamond(std::int64_t performerCode,
                                                                   std::int64_t memberCode, std::int64_t now,
                                                                   std::int64_t minGapSeconds) {
  std::optional<std::int64_t> total;
  auto s = db_->transaction([&]() -> rt::Status {
    if (!performer(performerCode) || !member(memberCode)) return {};
    // MAX over no rows gives NULL, so the first credit of a pair has no earlier time to wait for.
    auto last = db_->queryInteger("SELECT MAX(credited_at) FROM diamond_credits WHERE performer_code = ? AND "
                                  "member_code = ?",
                                  {performerCode, memberCode});
    if (!last) return last.error();
    // With a gap of 60 and a last credit at 1000, a call at 1059 is refused and one at 1060
    // counts.
    if (*last && now - **last < minGapSeconds) return {};
    if (auto r = db_->run("INSERT INTO diamond_credits (performer_code, member_code, credited_at) VALUES (?, ?, ?)",
                          {performerCode, memberCode, now});
        !r)
      return r;
    if (auto r = db_->run("UPDATE performers SET diamonds = diamonds + 1 WHERE code = ?", {performerCode}); !r) return r;
    auto sum = db_->queryInteger("SELECT diamonds FROM performers WHERE code = ?", {performerCode});
    if (!sum) return sum.error();
    total = sum->value_or(0);
    return {};
  });
  if (!s) return s.error();
  return total;
}

rt::Result<std::vector<DiamondCredit>> ServiceState::diamondCredits() {
  std::vector<DiamondCredit> credits;
  auto s = db_->run("SELECT id, performer_code, member_code, credited_at FROM diamond_credits ORDER BY id", {},
                    [&](const SqlRow& row) {
                      credits.push_back({row.integer(0), row.integer(1), row.integer(2), row.integer(3)});
                    });
  if (!s) return s.error();
  return credits;
}

// The key is role, login and reg_id together, so one account can hold several tokens and one token
// can belong to several accounts. Registering the same three again adds no row but refreshes
// terminal and updated_at, which moves the token to the front in pushTokens.
rt::Status ServiceState::registerPush(Role role, const std::string& loginId, const std::string& terminal,
                                      const std::string& regId, std::int64_t now) {
  return db_->run("INSERT INTO push_registrations (role, login_id, reg_id, terminal, updated_at) VALUES (?, ?, ?, ?, ?) "
                  "ON CONFLICT (role, login_id, reg_id) DO UPDATE SET terminal = excluded.terminal, "
                  "updated_at = excluded.updated_at",
                  {std::string(roleName(role)), loginId, regId, terminal, now});
}

// A failed query counts as 0, the same as no registrations.
std::int64_t ServiceState::pushRegistrationCount(Role role, const std::string& loginId) {
  auto n = db_->queryInteger("SELECT COUNT(*) FROM push_registrations WHERE role = ? AND login_id = ?",
                             {std::string(roleName(role)), loginId});
  return n ? n->value_or(0) : 0;
}

// The latest registered token comes first; reg_id settles ties, so the order is stable.
std::vector<std::string> ServiceState::pushTokens(Role role, const std::string& loginId) {
  std::vector<std::string> tokens;
  (void)db_->run("SELECT reg_id FROM push_registrations WHERE role = ? AND login_id = ? ORDER BY updated_at DESC, reg_id",
                 {std::string(roleName(role)), loginId}, [&](const SqlRow& row) { tokens.push_back(row.text(0)); });
  return tokens;
}

// The returned id is the one that markNotificationDelivered expects. The row starts with
// delivered_at NULL, which is what marks it as pending.
rt::Result<std::int64_t> ServiceState::queueNotification(const std::string& regId, Role role,
                                                         const std::string& loginId, const std::string& data,
                                                         std::int64_t now) {
  if (auto s = db_->run("INSERT INTO push_notifications (reg_id, role, login_id, data, queued_at) VALUES (?, ?, ?, ?, ?)",
                        {regId, std::string(roleName(role)), loginId, data, now});
      !s)
    return s.error();
  return db_->lastInsertId();
}

// The inner query takes the newest rows up to limit, and the outer one puts them back in the order
// they were queued. With ids 1 to 5 pending and a limit of 3, the result is 3, 4, 5. Reading does
// not mark them, so they come again until markNotificationDelivered is called.
std::vector<QueuedNotification> ServiceState::pendingNotifications(const std::string& regId, std::int64_t queuedSince,
                                                                   int limit) {
  std::vector<QueuedNotification> pending;
  (void)db_->run("SELECT id, data FROM (SELECT id, data FROM push_notifications WHERE reg_id = ? AND delivered_at IS NULL "
                 "AND queued_at >= ? ORDER BY id DESC LIMIT ?) ORDER BY id",
                 {regId, queuedSince, static_cast<std::int64_t>(limit)},
                 [&](const SqlRow& row) { pending.push_back({row.integer(0), row.text(1)}); });
  return pending;
}

// The NULL test keeps the first delivery time. A second call, or one with an unknown id, changes
// nothing and still succeeds.
rt::Status ServiceState::markNotificationDelivered(std::int64_t id, std::int64_t now) {
  return db_->run("UPDATE push_notifications SET delivered_at = ? WHERE id = ? AND delivered_at IS NULL", {now, id});
}

// Includes notifications still waiting in the queue; the last field of each entry tells whether it
// was delivered.
std::vector<SentNotification> ServiceState::sentNotifications(Role role, const std::string& loginId) {
  std::vector<SentNotification> sent;
  (void)db_->run("SELECT reg_id, data, delivered_at IS NOT NULL FROM push_notifications WHERE role = ? AND login_id = ? "
                 "ORDER BY id",
                 {std::string(roleName(role)), loginId},
                 [&](const SqlRow& row) { sent.push_back({row.text(0), row.text(1), row.integer(2) != 0}); });
  return sent;
}

// Stores only the details of the upload, not its content. ownerCode has no foreign key in the
// schema, so kind is needed to tell whose code it is.
rt::Status ServiceState::recordUpload(const std::string& kind, std::int64_t ownerCode, const std::string& fileName,
                                      std::int64_t bytes, std::int64_t now) {
  return db_->run("INSERT INTO uploads (kind, owner_code, file_name, bytes, uploaded_at) VALUES (?, ?, ?, ?, ?)",
                  {kind, ownerCode, fileName, bytes, now});
}

std::int64_t ServiceState::uploadCount(const std::string& kind, std::int64_t ownerCode) {
  auto n = db_->queryInteger("SELECT COUNT(*) FROM uploads WHERE kind = ? AND owner_code = ?", {kind, ownerCode});
  return n ? n->value_or(0) : 0;
}

// One transaction covers the whole batch, which also spares SQLite a commit per line. The lines
// share the same now, so their order is kept by the growing id.
rt::Status ServiceState::appendLogLines(const std::string& tag, const std::vector<std::string>& lines,
                                        std::int64_t now) {
  return db_->transaction([&]() -> rt::Status {
    for (const auto& line : lines)
      if (auto r = db_->run("INSERT INTO log_lines (tag, line, received_at) VALUES (?, ?, ?)", {tag, line, now}); !r)
        return r;
    return {};
  });
}

std::int64_t ServiceState::logLineCount(const std::string& tag) {
  auto n = db_->queryInteger("SELECT COUNT(*) FROM log_lines WHERE tag = ?", {tag});
  return n ? n->value_or(0) : 0;
}

rt::Status ServiceState::recordAttribution(const AttributionRecord& r) {
  // revenue starts as NULL at index 6 and is replaced only when present, so a report without
  // revenue stays different from one with 0. The order here must match the column list below.
  std::vector<SqlValue> params{r.activity,          r.appToken,          r.environment, r.eventToken,
                               r.callbackParameters, r.partnerParameters, nullptr,       r.currency,
                               r.receivedAt};
  if (r.revenue) params[6] = *r.revenue;
  return db_->run("INSERT INTO attribution_reports (activity, app_token, environment, event_token, callback_parameters, "
                  "partner_parameters, revenue, currency, received_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  params);
}

rt::Result<std::vector<AttributionRecord>> ServiceState::attributionRecords() {
  std::vector<AttributionRecord> records;
  auto s = db_->run("SELECT id, activity, app_token, environment, event_token, callback_parameters, partner_parameters, "
                    "revenue, currency, received_at FROM attribution_reports ORDER BY id",
                    {}, [&](const SqlRow& row) {
                      AttributionRecord r;
                      r.id = row.integer(0);
                      r.activity = row.text(1);
                      r.appToken = row.text(2);
                      r.environment = row.text(3);
                      r.eventToken = row.text(4);
                      r.callbackParameters = row.text(5);
                      r.partnerParameters = row.text(6);
                      // The id comes first in this query, so revenue is at 7 here and not at 6 as
                      // in recordAttribution. The NULL check leaves the optional empty for reports
                      // without revenue.
                      if (!row.isNull(7)) r.revenue = row.real(7);
                      r.currency = row.text(8);
                      r.receivedAt = row.integer(9);
                      records.push_back(std::move(r));
                    });
  if (!s) return s.error();
  return records;
}

// r.id is not used: the table assigns its own, and reports() returns that one.
rt::Status ServiceState::recordReport(const ChatReport& r) {
  return db_->run("INSERT INTO chat_reports (performer_code, member_code, target_kind, target_handle, reported_at) "
                  "VALUES (?, ?, ?, ?, ?)",
                  {r.performerCode, r.memberCode, r.targetKind, r.targetHandle, r.reportedAt});
}

// Returns the reports in the order they were stored. Unlike the lists that drop errors, a failed
// read is passed on, so an empty list really means no reports.
rt::Result<std::vector<ChatReport>> ServiceState::reports() {
  std::vector<ChatReport> records;
  auto s = db_->run("SELECT id, performer_code, member_code, target_kind, target_handle, reported_at FROM chat_reports "
                    "ORDER BY id",
                    {}, [&](const SqlRow& row) {
                      records.push_back({row.integer(0), row.integer(1), row.integer(2), row.text(3), row.text(4),
                                         row.integer(5)});
                    });
  if (!s) return s.error();
  return records;
}

}  // namespace svc
