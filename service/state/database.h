#pragma once
// A thin owner of one SQLite connection. Statements are always prepared with bound
// parameters; no SQL text is ever built from outside input.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace svc {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class SqlRow {
 public:
  explicit SqlRow(sqlite3_stmt* statement) : statement_(statement) {}
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3_stmt* statement_;
};

class Database {
 public:
  static rt::Result<std::unique_ptr<Database>> open(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs a fixed script of our own (schema), never outside text.
  rt::Status executeScript(const char* sql);
  // Runs one statement with bound parameters; `onRow` sees each result row.
  rt::Status run(std::string_view sql, const std::vector<SqlValue>& params,
                 const std::function<void(const SqlRow&)>& onRow = {});
  // The first column of the first row, if any.
  rt::Result<std::optional<std::int64_t>> queryInteger(std::string_view sql, const std::vector<SqlValue>& params);
  std::int64_t changes() const;
  std::int64_t lastInsertId() const;

  // Runs `body` in one transaction; an error from it rolls everything back.
  rt::Status transaction(const std::function<rt::Status()>& body);

 private:
  explicit Database(sqlite3* handle) : db_(handle) {}
  rt::Error lastError(std::string_view what) const;

  sqlite3* db_;
};

}  // namespace svc
