#pragma once
// The verifier that proves scores: each run's recording is replayed with the game's own code (the
// game's libraries, linked into this program), and the run is ranked only when the replay ends with
// the score sent and the recorded cause.
//
// The game runs one engine per process, so every worker thread of the queue replays in a child
// process of its own (this program with --verify-worker), started on the thread's first run and kept
// for the next. A child that crashes is started afresh and the run refused ("the replay failed"); a
// child that does not answer within the time budget is killed, and the run refused.
//
// A recording sent to the service names the player who sent it; its play is its PlayDigest, which
// the store keeps for each ranked run, so the same play sent again under another name or run_id is
// refused.
#include "server/RunVerifier.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace srv {

class ReplayRunVerifier final : public RunVerifier {
  public:
    // program: this program's path; gameConfigDir: the config the accepted runs are played with.
    ReplayRunVerifier(std::string program, std::string gameConfigDir, double timeoutSeconds = 60);
    ~ReplayRunVerifier() override;
    bool Immediate() const override { return false; }
    Verdict Verify(const RunRecord& run) override;
    std::string Play(const RunRecord& run) const override;

  private:
    struct Child {
        pid_t pid = -1;
        int to = -1, from = -1;
    };
    bool Start(Child& c, std::string& error);
    static void Stop(Child& c, bool kill);
    Verdict Refuse(const std::string& reason) { return {false, reason}; }

    std::string _program, _configDir;
    double _timeoutSeconds;
    std::mutex _lock;
    std::map<std::thread::id, Child> _children;
};

// The child's side of --verify-worker: answers requests on stdin until it closes. Exit code 0.
int RunVerifyWorker(const std::string& gameConfigDir);
// --verify FILE: prints the replayed score and cause, or the reason the run is refused.
// 0 verified, 1 refused, 2 the file or the config could not be read.
int VerifyRecordingFile(const std::string& path, const std::string& gameConfigDir);

} // namespace srv
