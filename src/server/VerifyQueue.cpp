/*
 * Settles pending runs on worker threads, keeping only ids in memory and treating the store as the
 * authority. Push fills a bounded deque; Work takes ids from it, refills it from the store when it
 * is empty, and passes each to Settle, which reads the run afresh, obtains a verdict and writes it
 * to the store before the boards. _lock guards the deque, the flags and the retry table, and is
 * not held during store or verifier calls.
 */
#include "server/VerifyQueue.h"

#include "server/ServerLog.h"

#include <chrono>
#include <unordered_set>

namespace srv {

VerifyQueue::VerifyQueue(Store& store, Leaderboards& boards, RunVerifier& verifier, std::size_t length,
                         int workers)
    : _store(store), _boards(boards), _verifier(verifier), _length(length) {
    for (int i = 0; i < workers; ++i) _workers.emplace_back([this] { Work(); });
}

VerifyQueue::~VerifyQueue() { Stop(); }

void VerifyQueue::Push(const std::string& runId) {
    {
        std::lock_guard hold(_lock);
        if (_queue.size() < _length) {
            _queue.push_back(runId);
        } else {
            // The id is dropped here, but the flag sends a worker to the store for it once the
            // deque is empty.
            _storeHasMore = true;
        }
    }
    _wake.notify_one();
}

void VerifyQueue::Stop() {
    {
        std::lock_guard hold(_lock);
        // Lets the destructor follow an explicit Stop without joining twice.
        if (_stopping && _workers.empty()) return;
        _stopping = true;
    }
    _wake.notify_all();
    // Joined without _lock, which workers need to finish Settle and to see _stopping.
    for (std::thread& t : _workers) t.join();
    _workers.clear();
}

std::size_t VerifyQueue::Waiting() {
    std::lock_guard hold(_lock);
    return _queue.size();
}

void VerifyQueue::Work() {
    for (;;) {
        std::string runId;
        {
            std::unique_lock hold(_lock);
            // Without news, look at the store now and then: another process may have left runs
            // there, and failed runs come due again.
            if (!_wake.wait_for(hold, std::chrono::seconds(1),
                                [&] { return _stopping || !_queue.empty() || _storeHasMore; }))
                _storeHasMore = true;
            if (_stopping) return;
            if (_queue.empty() && _storeHasMore) {
                // Cleared before unlocking, so a Push that overflows during the query can set it
                // again without being overwritten.
                _storeHasMore = false;
                hold.unlock();
                std::vector<RunRecord> pending;
                try {
                    pending = _store.PendingRuns(_length);
                } catch (const StoreError& e) {
                    ServerLog::Error(std::string("pending runs: ") + e.what());
                }
                hold.lock();
                // Built after relocking, because the deque may have changed during the query. A
                // run another worker is settling is not in this set and may be queued again;
                // Settle then finds it no longer pending.
                std::unordered_set<std::string> queued(_queue.begin(), _queue.end());
                const int64_t now = SteadyMs();
                for (RunRecord& r : pending) {
                    auto retry = _retries.find(r.runId);
                    if (retry != _retries.end() && retry->second.dueMs > now) continue;
                    if (!queued.count(r.runId) && _queue.size() < _length)
                        _queue.push_back(std::move(r.runId));
                }
                // A full batch may have left more behind: with a length of 100, 100 rows set the
                // flag and 40 do not.
                if (pending.size() >= _length) _storeHasMore = true;
            }
            if (_queue.empty()) continue;
            runId = std::move(_queue.front());
            _queue.pop_front();
        }
        Settle(runId);
    }
}

void VerifyQueue::Settle(const std::string& runId) {
    try {
        auto run = _store.FindRun(runId);
        // Not pending: settled by another worker, or removed by an operator.
        if (run && run->status == RunStatus::Pending) {
            const std::string play = _verifier.Play(*run);
            // A play already held is not replayed; the store decides again when it settles the run,
            // for a run that holds it may be settled meanwhile.
            const auto holder = play.empty() ? std::nullopt : _store.FindPlay(play);
            // A run that already holds this play itself is still verified.
            const Verdict verdict = holder && holder->runId != runId
                                        ? Verdict{false, PlayHeldReason(*holder, run->playerId)}
                                        : _verifier.Verify(*run);
            // Taken after verification, so a long replay does not hold it, and kept across
            // SettleRun and Apply so that holders of the same lock update the boards in commit
            // order.
            std::lock_guard player(_boards.PlayerLock(run->playerId));
            auto settled = _store.SettleRun(runId, verdict.ranked ? RunStatus::Ranked : RunStatus::Refused,
                                            verdict.ranked ? std::string() : verdict.reason, play);
            // None means the run stopped being pending after it was read, so the boards stay
            // untouched.
            if (settled) {
                _boards.Apply(settled->changes);
                ServerLog::Debug(
                    "run " + runId +
                    (settled->status == RunStatus::Ranked ? " ranked" : " refused: " + settled->reason));
            }
        }
        std::lock_guard hold(_lock);
        // Also reached when the run was gone or already settled, so its retry entry does not
        // linger.
        _retries.erase(runId);
    } catch (const std::exception& e) {
        // Tried again later, after a delay that doubles, so a failing store or verifier neither spins
        // nor fills the log.
        std::lock_guard hold(_lock);
        Retry& retry = _retries[runId];
        // A new entry starts at 0, giving delays of 1, 2, 4, 8, 16 and 32 s, then 60 s where
        // doubling would give 64.
        retry.delayMs = std::min<int64_t>(60'000, retry.delayMs ? retry.delayMs * 2 : 1000);
        retry.dueMs = SteadyMs() + retry.delayMs;
        ServerLog::Error("run " + runId + " stays pending, tried again in " +
                         std::to_string(retry.delayMs / 1000) + " s: " + e.what());
    }
}

} // namespace srv
