#include "server/Store.h"

namespace srv {

std::unique_ptr<Store> OpenPostgresStore(const std::string&) {
    throw StoreError("PostgreSQL store not built yet");
}

} // namespace srv
