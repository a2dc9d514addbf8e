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
            _storeHasMore = true;
        }
    }
    _wake.notify_one();
}

void VerifyQueue::Stop() {
    {
        std::lock_guard hold(_lock);
        if (_stopping && _workers.empty()) return;
        _stopping = true;
    }
    _wake.notify_all();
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
            // Without news, look at the store now and then: another process may have left runs there.
            _wake.wait_for(hold, std::chrono::seconds(5),
                           [&] { return _stopping || !_queue.empty() || _storeHasMore; });
            if (_stopping) return;
            if (_queue.empty() && _storeHasMore) {
                _storeHasMore = false;
                hold.unlock();
                std::vector<RunRecord> pending;
                try {
                    pending = _store.PendingRuns(_length);
                } catch (const StoreError& e) {
                    ServerLog::Error(std::string("pending runs: ") + e.what());
                }
                hold.lock();
                std::unordered_set<std::string> queued(_queue.begin(), _queue.end());
                for (RunRecord& r : pending)
                    if (!queued.count(r.runId) && _queue.size() < _length)
                        _queue.push_back(std::move(r.runId));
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
        if (!run || run->status != RunStatus::Pending) return; // settled by another worker or removed
        const Verdict verdict = _verifier.Verify(*run);
        std::lock_guard player(_boards.PlayerLock(run->playerId));
        auto changes = _store.SetRunStatus(runId, verdict.ranked ? RunStatus::Ranked : RunStatus::Refused,
                                           verdict.ranked ? std::string() : verdict.reason);
        if (!changes) return;
        _boards.Apply(*changes);
        ServerLog::Debug("run " + runId + (verdict.ranked ? " ranked" : " refused: " + verdict.reason));
    } catch (const std::exception& e) {
        ServerLog::Error("run " + runId + " stays pending: " + e.what());
        // Back off a little so a failing store or verifier does not spin; the run is tried again later.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard hold(_lock);
        _storeHasMore = true;
    }
}

} // namespace srv
