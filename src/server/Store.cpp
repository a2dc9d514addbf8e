/*
 * Holds the parts of the store that do not depend on a backend: run statuses to and from their
 * words, the wording of a refusal over a held play, and the choice of backend by URL prefix.
 * SetRunStatus goes through the virtual SettleRun, so both backends share it.
 */
#include "server/Store.h"

namespace srv {

const char* RunStatusName(RunStatus status) {
    switch (status) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Ranked: return "ranked";
    case RunStatus::Refused: return "refused";
    }
    // Reached only when status holds a value outside the three enumerators.
    return "pending";
}

std::optional<RunStatus> ParseRunStatus(std::string_view name) {
    if (name == "pending") return RunStatus::Pending;
    if (name == "ranked") return RunStatus::Ranked;
    if (name == "refused") return RunStatus::Refused;
    return std::nullopt;
}

std::string PlayHeldReason(const PlayRecord& holder, const std::string& playerId) {
    // Another player's run id is theirs to know.
    if (holder.playerId != playerId) return "a run already ranked for another player";
    return "already ranked as run " + holder.runId;
}

std::optional<std::vector<BoardChange>> Store::SetRunStatus(const std::string& runId, RunStatus status,
                                                            const std::string& reason) {
    // The empty play means this run claims none, so it cannot be refused over a held one.
    auto settled = SettleRun(runId, status, reason, {});
    if (!settled) return std::nullopt;
    return std::move(settled->changes);
}

std::unique_ptr<Store> OpenStore(const std::string& url) {
    constexpr std::string_view sqlite = "sqlite:", postgres = "postgres:";
    // A bare "sqlite:" fails the size test and ends in the throw; "sqlite:a.db" opens "a.db".
    if (url.starts_with(sqlite) && url.size() > sqlite.size())
        return OpenSqliteStore(url.substr(sqlite.size()));
    if (url.starts_with(postgres)) return OpenPostgresStore(url.substr(postgres.size()));
    throw StoreError("store '" + url + "': expected sqlite:PATH or postgres:CONNINFO");
}

} // namespace srv
