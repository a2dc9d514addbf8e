#pragma once
// Small helpers for the platform services that keep their own tables in the settings file. Only
// platform sources include this (it needs SQLite's header).
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace eng::sql {

// A prepared statement, finalized when it goes.
class Statement {
  public:
    Statement(sqlite3* db, const char* text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return _stmt != nullptr; }
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, std::string_view value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Runs to the end; true when it finished without an error.
    bool Run();
    bool Null(int column) const;
    int64_t Int(int column) const;
    std::string Text(int column) const;

  private:
    sqlite3_stmt* _stmt = nullptr;
};

// Runs statements that return no rows; true when all succeeded.
bool Exec(sqlite3* db, const char* text);
// The connection's last error, for messages.
std::string Error(sqlite3* db);

} // namespace eng::sql
