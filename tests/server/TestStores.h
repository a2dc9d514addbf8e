#pragma once
// The stores the store tests run against: SQLite in a fresh temporary folder always, and PostgreSQL
// when QB_TEST_PG_CONNINFO names a server (each store gets an empty schema of its own there).
#include "server/Store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace srv::test {

// "sqlite", and "postgres" when QB_TEST_PG_CONNINFO is set.
std::vector<std::string> StoreKinds();

// A temporary folder removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return _path; }

  private:
    std::filesystem::path _path;
};

// A store URL with nothing in it: "sqlite:DIR/store.db" or "postgres:CONNINFO" on a schema made empty.
std::string FreshStoreUrl(const std::string& kind, const TempDir& dir);

// Runs SQL straight on a store URL's database, as an operator's tool or an older program would;
// throws std::runtime_error with the database's message when it fails.
void ExecOnStore(const std::string& url, const std::string& sql);
// Takes a closed store's database back to the schema from before plays were kept.
void MakeSchemaBeforePlays(const std::string& url);

} // namespace srv::test
