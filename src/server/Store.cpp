#include "server/Store.h"

namespace srv {

const char* RunStatusName(RunStatus status) {
    switch (status) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Ranked: return "ranked";
    case RunStatus::Refused: return "refused";
    }
    return "pending";
}

std::optional<RunStatus> ParseRunStatus(std::string_view name) {
    if (name == "pending") return RunStatus::Pending;
    if (name == "ranked") return RunStatus::Ranked;
    if (name == "refused") return RunStatus::Refused;
    return std::nullopt;
}

std::unique_ptr<Store> OpenStore(const std::string& url) {
    constexpr std::string_view sqlite = "sqlite:", postgres = "postgres:";
    if (url.starts_with(sqlite) && url.size() > sqlite.size())
        return OpenSqliteStore(url.substr(sqlite.size()));
    if (url.starts_with(postgres)) return OpenPostgresStore(url.substr(postgres.size()));
    throw StoreError("store '" + url + "': expected sqlite:PATH or postgres:CONNINFO");
}

} // namespace srv
