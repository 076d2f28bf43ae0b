/*
 * Wraps a SQLite connection and its prepared statements, turning failed calls into a SqliteError
 * that holds the path and SQLite's own message. A statement is prepared, bound, stepped while Step
 * answers true with columns read in between, and reset before it is bound again. Statements must
 * be destroyed before their database is closed, because sqlite3_close refuses while one is still
 * open.
 */
#include "host/sqlite_database.h"

namespace Kymora {

SqliteDatabase::SqliteDatabase(const std::string& path, int flags, const char* what)
    : path_(path), what_(what) {
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A handle comes back even for most failures: its message says why.
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // The message belongs to the handle, so it was copied first. A constructor that throws gets no
    // destructor call, hence the close here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(what_ + " \"" + path_ + "\": " + reason);
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDatabase::~SqliteDatabase() {
  if (db_) sqlite3_close(db_);
}

void SqliteDatabase::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

void SqliteDatabase::Close() {
  if (!db_) return;
  // On failure db_ is kept: Fail reads its message and the destructor can try again.
  if (sqlite3_close(db_) != SQLITE_OK) Fail();
  db_ = nullptr;
}

// SQLite keeps only the latest error of a connection, so this must directly follow the failed
// call.
void SqliteDatabase::Fail() const {
  throw SqliteError(what_ + " \"" + path_ + "\": " + (db_ ? sqlite3_errmsg(db_) : "closed"));
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db.Handle(), sql, -1, &statement_, nullptr) != SQLITE_OK) db.Fail();
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

// Parameter indexes count from 1, whereas the column indexes of the readers below count from 0.
SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) db_.Fail();
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
  if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) db_.Fail();
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go once this returns.
  if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK)
    db_.Fail();
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, std::span<const uint8_t> bytes) {
  // An empty blob is a blob, not a null: a pointer that is never read stands for it.
  static const uint8_t kNothing = 0;
  const void* data = bytes.empty() ? &kNothing : bytes.data();
  if (sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    db_.Fail();
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) db_.Fail();
  return *this;
}

bool SqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Fail throws, so no path ends without a value.
  db_.Fail();
}

void SqliteStatement::Run() {
  // Rows the statement yields are discarded.
  while (Step()) {
  }
  Reset();
}

void SqliteStatement::Reset() {
  // sqlite3_reset alone keeps the bound values; clearing them makes parameters not bound again
  // read as NULL.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::IsNull(int column) const {
  // Ask this before Text or another reader, since a conversion there can leave the column's type
  // undefined.
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::Real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The size is asked after the text, whose fetch may convert the value to UTF-8 and change its
  // length. Using it keeps embedded zero bytes.
  const int bytes = sqlite3_column_bytes(statement_, column);
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

std::vector<uint8_t> SqliteStatement::Blob(int column) const {
  // SQLite gives a null pointer for an empty blob as well as for NULL, so both become an empty
  // vector; IsNull tells them apart.
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
  const int bytes = sqlite3_column_bytes(statement_, column);
  return data ? std::vector<uint8_t>(data, data + bytes) : std::vector<uint8_t>();
}

}  // namespace Kymora
