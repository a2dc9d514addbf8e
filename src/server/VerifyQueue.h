#pragma once
// Worker threads that settle pending runs: each asks the verifier, stores the verdict and puts a
// ranked run on the boards. Runs that do not fit the in-memory queue (and those left pending by an
// earlier process) wait in the store, and the workers fetch them from there when the queue runs dry.
#include "server/Leaderboards.h"
#include "server/RunVerifier.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace srv {

class VerifyQueue {
  public:
    VerifyQueue(Store& store, Leaderboards& boards, RunVerifier& verifier, std::size_t length, int workers);
    ~VerifyQueue(); // Stop()
    VerifyQueue(const VerifyQueue&) = delete;
    VerifyQueue& operator=(const VerifyQueue&) = delete;

    // Queues a stored pending run; when the queue is full it stays in the store for later.
    void Push(const std::string& runId);
    // Lets the workers finish the run each is on and joins them; queued runs stay pending in the
    // store, for the next start.
    void Stop();
    // Runs in memory waiting for a worker.
    std::size_t Waiting();

  private:
    void Work();
    void Settle(const std::string& runId);

    Store& _store;
    Leaderboards& _boards;
    RunVerifier& _verifier;
    std::size_t _length;
    std::mutex _lock;
    std::condition_variable _wake;
    std::deque<std::string> _queue;
    bool _stopping = false;
    // Set when a run was left in the store (full queue, failed verdict, start-up): look there.
    bool _storeHasMore = true;
    // Runs whose verdict failed: tried again after a delay that doubles up to a minute.
    struct Retry {
        int64_t dueMs = 0;
        int64_t delayMs = 0;
    };
    std::unordered_map<std::string, Retry> _retries;
    std::vector<std::thread> _workers;
};

} // namespace srv
