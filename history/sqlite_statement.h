// A thin hold on SQLite's handles: a statement that finalizes itself, and
// every failure turned into a HistoryError that names the database file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tolvane {

// Why the history could not be read or written: the message names the file
// and says what went wrong in words a user can act on.
class HistoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "FILE: the disk is full" and the like, for an SQLite result code.
[[noreturn]] void ThrowSqlite(sqlite3* db, int code, std::string_view file);

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql, std::string_view file);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int index, std::int64_t value);
    Statement& BindNull(int index);
    Statement& BindBlob(int index, std::string_view bytes);
    // True while a row is there to read; false once done.
    bool Step();
    // Steps a statement that returns no row, then resets it for another use.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string_view Blob(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string file_;
};

// Runs SQL without results (several statements allowed).
void Execute(sqlite3* db, const char* sql, std::string_view file);

}  // namespace tolvane
