/*
 * Gives the store tests databases to run on. A kind from StoreKinds goes with a TempDir into
 * FreshStoreUrl, and the URL it returns is what the other functions take. The URL's prefix picks
 * the database library, so it must stay "sqlite:" or "postgres:".
 */
#include "server/TestStores.h"

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace srv::test {

std::vector<std::string> StoreKinds() {
    std::vector<std::string> kinds{"sqlite"};
    const char* pg = std::getenv("QB_TEST_PG_CONNINFO");
    if (pg && *pg) kinds.emplace_back("postgres");
    return kinds;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-server-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name only after this
    // call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    _path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::string FreshStoreUrl(const std::string& kind, const TempDir& dir) {
    // Only the path is made here, so two calls with the same dir name the same database.
    if (kind == "sqlite") return "sqlite:" + (dir.Path() / "store.db").string();
    // One schema per store, named after the process and a counter, so parallel tests never meet.
    static std::atomic<int> counter{0};
    const std::string schema = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    const std::string conninfo = std::getenv("QB_TEST_PG_CONNINFO");
    pqxx::connection c(conninfo);
    pqxx::work w(c);
    // Schemas are not dropped after use, and a later process can get the same id and so the same
    // name.
    w.exec0("DROP SCHEMA IF EXISTS " + schema + " CASCADE");
    w.exec0("CREATE SCHEMA " + schema);
    w.commit();
    // Every connection opened with this URL starts in the new schema; the space-joined option
    // needs a conninfo in key=value form.
    return "postgres:" + conninfo + " options=-csearch_path=" + schema;
}

void ExecOnStore(const std::string& url, const std::string& sql) {
    constexpr std::string_view postgres = "postgres:", sqlite = "sqlite:";
    if (url.starts_with(postgres)) {
        pqxx::connection c(url.substr(postgres.size()));
        pqxx::work w(c);
        w.exec(sql);
        w.commit();
        return;
    }
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open(url.substr(sqlite.size()).c_str(), &db) != SQLITE_OK) {
        why = "cannot open";
    } else {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            why = error ? error : "failed";
        sqlite3_free(error);
    }
    // Closed before the throw, and after a failed open too, since SQLite usually hands back a
    // handle even then.
    sqlite3_close(db);
    if (!why.empty()) throw std::runtime_error(url + ": " + why);
}

void MakeSchemaBeforePlays(const std::string& url) {
    ExecOnStore(url, url.starts_with("postgres:")
                         ? "DROP TABLE plays, plays_unread; UPDATE quillaby_schema SET version = 1"
                         : "DROP TABLE plays; DROP TABLE plays_unread; PRAGMA user_version = 0");
}

} // namespace srv::test
