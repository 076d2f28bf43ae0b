// A thin layer over SQLite for the host's saved documents: a database and its statements as
// objects that close themselves, every failure thrown as one line that names the file.
//
//   SqliteDatabase db(path, SQLITE_OPEN_READONLY, "cannot open");
//   SqliteStatement rows(db, "SELECT name FROM channels ORDER BY channel");
//   while (rows.Step()) names.push_back(rows.Text(0));
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kymora {

// SqliteError: what SQLite said, as one line naming the file.
class SqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteDatabase {
 public:
  // Opens the file (flags as for sqlite3_open_v2); a failure throws `what "path": reason`.
  SqliteDatabase(const std::string& path, int flags, const char* what);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Exec(): statements without results.
  void Exec(const char* sql);
  // Close(): closes now, throwing when SQLite cannot finish (the destructor only closes).
  void Close();

  sqlite3* Handle() const { return db_; }
  // Fail(): throws `what "path": SQLite's last message`.
  [[noreturn]] void Fail() const;

 private:
  sqlite3* db_ = nullptr;
  std::string path_;
  std::string what_;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteDatabase& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binding by position, from 1. Texts and blobs are copied.
  SqliteStatement& Bind(int index, int64_t value);
  SqliteStatement& Bind(int index, double value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindBlob(int index, std::span<const uint8_t> bytes);
  SqliteStatement& BindNull(int index);

  // Step(): true while there is a row; false once done.
  bool Step();
  // Run(): one step of a statement without results, then a reset for the next bindings.
  void Run();
  void Reset();

  bool IsNull(int column) const;
  int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  std::vector<uint8_t> Blob(int column) const;

 private:
  SqliteDatabase& db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace Kymora
