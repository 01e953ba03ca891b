/*
 * Turns SQLite failures into HistoryError messages that begin with the database file's name, and
 * wraps one prepared statement, which is prepared in the constructor and finalized in the
 * destructor. Every failing prepare, step or exec throws; Run and Reset leave the statement ready
 * to be bound and stepped again.
 */
#include "history/sqlite_statement.h"

#include <sqlite3.h>

#include "format/visible_text.h"

namespace tolvane {

void ThrowSqlite(sqlite3* db, int code, std::string_view file) {
    std::string text = VisibleControlCharacters(file) + ": ";
    // Masking the low byte maps an extended result code to its primary one, so each BUSY variant
    // gets the locked message.
    switch (code & 0xff) {
        case SQLITE_FULL:
            text += "the disk is full: nothing was remembered";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            text += "another program holds the history locked: tried for too long";
            break;
        case SQLITE_NOTADB:
            text += "not a history database (another kind of file)";
            break;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            text += "cannot be written: ";
            // Without a connection, SQLite's generic text for the code takes the place of the
            // connection's last message.
            text += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            break;
        case SQLITE_CORRUPT:
            text += "the history database is damaged";
            break;
        default:
            text += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    }
    throw HistoryError(text);
}

Statement::Statement(sqlite3* db, std::string_view sql, std::string_view file)
    : db_(db), file_(file) {
    // Passing the length lets `sql` be any string view, whether or not it ends in a NUL.
    const int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc, file_);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob, not NULL, for an empty name.
    sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                        SQLITE_TRANSIENT);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset before throwing so the statement is not left part-way through a step; ThrowSqlite
    // never returns.
    sqlite3_reset(stmt_);
    ThrowSqlite(db_, rc, file_);
}

void Statement::Run() {
    Step();
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Clearing the bindings means a reused statement sees NULL for any parameter that is not bound
    // again.
    sqlite3_clear_bindings(stmt_);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::Blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // A NULL column and an empty blob both give an empty view; a non-empty view points into
    // SQLite's buffer and lasts only until the statement steps or resets.
    if (data == nullptr || size <= 0) return {};
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void Execute(sqlite3* db, const char* sql, std::string_view file) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqlite(db, rc, file);
}

}  // namespace tolvane
