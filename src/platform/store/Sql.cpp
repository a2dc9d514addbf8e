/*
 * Wraps SQLite so that a null connection or failed prepare leaves a null statement, which Bind
 * skips, Step reports as SQLITE_MISUSE and the column readers answer with null, 0 or empty text.
 */
#include "platform/store/Sql.h"

namespace eng::sql {

Statement::Statement(sqlite3* db, const char* text) {
    if (db && sqlite3_prepare_v2(db, text, -1, &_stmt, nullptr) != SQLITE_OK) _stmt = nullptr;
}

Statement::~Statement() { sqlite3_finalize(_stmt); }

Statement& Statement::Bind(int index, int64_t value) {
    if (_stmt) sqlite3_bind_int64(_stmt, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may die before Step.
    if (_stmt) sqlite3_bind_text(_stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::Step() { return _stmt ? sqlite3_step(_stmt) : SQLITE_MISUSE; }

bool Statement::Run() {
    // Starting from SQLITE_ROW forces the first Step; rows are discarded.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = Step();
    return rc == SQLITE_DONE;
}

bool Statement::Null(int column) const { return !_stmt || sqlite3_column_type(_stmt, column) == SQLITE_NULL; }

int64_t Statement::Int(int column) const { return _stmt ? sqlite3_column_int64(_stmt, column) : 0; }

std::string Statement::Text(int column) const {
    if (!_stmt) return {};
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    // The byte count keeps embedded zeros, and is read after the text because fetching that may
    // convert the value.
    return text
               ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(_stmt, column)))
               : std::string();
}

bool Exec(sqlite3* db, const char* text) {
    return db && sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Error(sqlite3* db) { return db ? sqlite3_errmsg(db) : "no database"; }

} // namespace eng::sql
