/*
 * Wraps one SQLite connection, with run() as the path for parameterised statements: prepare, bind,
 * step, finalize. queryInteger() is built on it, while transaction() brackets a body with fixed
 * scripts on the same connection, so whatever the body runs through this object belongs to the
 * transaction. Error texts, changes() and lastInsertId() reflect the connection's latest activity,
 * so read them before running anything else.
 */
#include "service/state/database.h"

#include <sqlite3.h>

namespace svc {

std::int64_t SqlRow::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqlRow::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqlRow::text(int column) const {
  const auto* p = sqlite3_column_text(statement_, column);
  // Ask for the size after the text, since fetching the text may convert the value and change its
  // byte count. Using the size keeps embedded zero bytes.
  const int n = sqlite3_column_bytes(statement_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

bool SqlRow::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

rt::Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // the same time.
  const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually supplies a handle even when opening fails; its message must be copied before
    // the handle is closed.
    std::string message = "cannot open database " + path + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
    sqlite3_close(handle);
    return rt::makeError(std::move(message));
  }
  // A statement that meets another connection's lock retries for up to 2 seconds before failing.
  sqlite3_busy_timeout(handle, 2000);
  std::unique_ptr<Database> db(new Database(handle));
  if (auto s = db->executeScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;"); !s)
    return s.error();
  return db;
}

Database::~Database() { sqlite3_close(db_); }

rt::Error Database::lastError(std::string_view what) const {
  return rt::makeError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

rt::Status Database::executeScript(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return rt::makeError("database script failed: " + text);
  }
  return {};
}

rt::Status Database::run(std::string_view sql, const std::vector<SqlValue>& params,
                         const std::function<void(const SqlRow&)>& onRow) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
    return lastError("prepare");
  // Finalizes the statement on each way out, after the error text has been built.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(statement, sqlite3_finalize);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite counts parameters from 1, so params[0] binds to index 1.
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(params[i])) {
      rc = sqlite3_bind_null(statement, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
      rc = sqlite3_bind_int64(statement, index, *n);
    } else if (const auto* x = std::get_if<double>(&params[i])) {
      rc = sqlite3_bind_double(statement, index, *x);
    } else {
      const auto& s = std::get<std::string>(params[i]);
      // TRANSIENT makes SQLite take its own copy of the text.
      rc = sqlite3_bind_text(statement, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) return lastError("bind");
  }
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return lastError("step");
    // The row is a view of the current step; callbacks must copy what they want to keep.
    if (onRow) onRow(SqlRow(statement));
  }
}

rt::Result<std::optional<std::int64_t>> Database::queryInteger(std::string_view sql,
                                                               const std::vector<SqlValue>& params) {
  std::optional<std::int64_t> value;
  auto s = run(sql, params, [&](const SqlRow& row) {
    // Keeps the first value that is not NULL; no rows, or only NULLs, leave the result empty.
    if (!value && !row.isNull(0)) value = row.integer(0);
  });
  if (!s) return s.error();
  return value;
}

std::int64_t Database::changes() const { return sqlite3_changes(db_); }
std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

rt::Status Database::transaction(const std::function<rt::Status()>& body) {
  // IMMEDIATE takes the write lock now, so a conflict shows before the body runs. SQLite refuses a
  // BEGIN inside a transaction, so calls cannot be nested.
  if (auto s = executeScript("BEGIN IMMEDIATE;"); !s) return s;
  auto result = body();
  if (!result) {
    (void)executeScript("ROLLBACK;");
    // The caller gets the body's error, whatever the rollback returned.
    return result;
  }
  return executeScript("COMMIT;");
}

}  // namespace svc
