#include "server/Store.h"

namespace srv {

std::unique_ptr<Store> OpenSqliteStore(const std::string&) { throw StoreError("SQLite store not built yet"); }

} // namespace srv
