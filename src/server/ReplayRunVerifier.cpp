/*
 * Holds both ends of a pipe protocol that replays runs in child processes, and a one-off check of
 * a recording file. Verify sends a header line with the claimed score and two lengths, then the
 * raw player id and recording, and reads back one line. RunVerifyWorker serves the same requests
 * from stdin in a loop. Each calling thread has its own child, looked up under the lock; the
 * exchange runs outside it, so threads can replay side by side.
 */
#include "server/ReplayRunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/ReplayVerifier.h"
#include "platform/engine/Log.h"
#include "server/ServerLog.h"

extern char** environ;

namespace srv {
namespace {

// The largest request a child reads: a recording past the verifier's own limit is refused unread.
constexpr std::size_t kMaxRequest = 2u << 20;

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        // A pipe may take only part of the data; the loop goes on with the rest.
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

// Reads one line (without its newline) within the deadline; false on EOF, an error or the deadline.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    for (;;) {
        // Worked out again for each byte, so a child that trickles its answer cannot stretch the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char c;
        const ssize_t r = ::read(fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (c == '\n') return true;
        // Stops an answer that never sends a newline from growing without bound.
        if (line.size() > 4096) return false;
        line += c;
    }
}

bool ReadExactly(std::FILE* in, std::string& out, std::size_t n) {
    out.resize(n);
    return n == 0 || std::fread(out.data(), 1, n, in) == n;
}

} // namespace

ReplayRunVerifier::ReplayRunVerifier(std::string program, std::string gameConfigDir, double timeoutSeconds)
    : _program(std::move(program)), _configDir(std::move(gameConfigDir)), _timeoutSeconds(timeoutSeconds) {}

ReplayRunVerifier::~ReplayRunVerifier() {
    // The lock covers the map, not the exchanges with the children, so no Verify may still be
    // running here.
    std::lock_guard hold(_lock);
    for (auto& [id, c] : _children) Stop(c, false);
}

bool ReplayRunVerifier::Start(Child& c, std::string& error) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of children that other threads start meanwhile. A child
    // holding a copy of another's input would keep that one from seeing EOF, and Stop could wait
    // on it for ever.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for a verifying process";
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        error = "cannot make a pipe for a verifying process";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as 0 and 1 do not inherit close-on-exec, so they alone of these pipes reach
    // the new program.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string flag = "--verify-worker", configFlag = "--game-config";
    std::string config = _configDir, name = _program;
    char* argv[] = {name.data(), flag.data(), configFlag.data(), config.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, _program.c_str(), &actions, nullptr, argv, environ);
    // The child's ends are closed here next. If fromChild[1] stayed open in this process, the
    // child's death would not show as EOF in ReadLine.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        error = "cannot start a verifying process (" + _program + ")";
        return false;
    }
    c = {pid, toChild[1], fromChild[0]};
    return true;
}

// Closes the pipes, waits for the child so that no zombie is left, and resets c to pid -1, which
// makes the next Verify start another. Does nothing for a child that is not running.
void ReplayRunVerifier::Stop(Child& c, bool kill) {
    if (c.pid <= 0) return;
    if (kill) ::kill(c.pid, SIGKILL);
    ::close(c.to); // the child ends when its input closes
    ::close(c.from);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    c = {};
}

std::string ReplayRunVerifier::Play(const RunRecord& run) const { return PlayDigest(run.recording); }

Verdict ReplayRunVerifier::Verify(const RunRecord& run) {
    Child* child = nullptr;
    {
        // Inserting into a std::map leaves its other elements in place and no entry is erased, so
        // the pointer stays good after the lock is released.
        std::lock_guard hold(_lock);
        child = &_children[std::this_thread::get_id()];
    }
    std::string error;
    if (child->pid <= 0 && !Start(*child, error)) throw std::runtime_error(error); // stays pending
    // Score 120, an 8-byte id and a 5000-byte recording give "verify 120 8 5000". As the lengths
    // are sent first, the id and the recording may hold any bytes, newlines included.
    const std::string header = "verify " + std::to_string(run.score) + " " +
                               std::to_string(run.playerId.size()) + " " +
                               std::to_string(run.recording.size()) + "\n";
    std::string answer;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(_timeoutSeconds));
    const bool sent = WriteAll(child->to, header.data(), header.size()) &&
                      WriteAll(child->to, run.playerId.data(), run.playerId.size()) &&
                      WriteAll(child->to, run.recording.data(), run.recording.size());
    if (!sent || !ReadLine(child->from, answer, deadline)) {
        // ReadLine returns false for EOF and for the deadline alike; the clock tells them apart.
        const bool late = sent && std::chrono::steady_clock::now() >= deadline;
        // The pipes may hold half a request or an answer still to come, which the next run would
        // take for its own, so the child cannot be kept.
        Stop(*child, true);
        ServerLog::Error("run " + run.runId + ": the verifying process " +
                         (late ? "did not answer in time" : "ended") + "; another is started");
        return Refuse(late ? "replay over its time budget" : "the replay failed");
    }
    if (answer.rfind("ranked ", 0) == 0) return {};
    if (answer.rfind("refused ", 0) == 0) return Refuse(answer.substr(8));
    // Any other answer means the two ends are out of step, so this child goes too.
    Stop(*child, true);
    return Refuse("the replay failed");
}

int RunVerifyWorker(const std::string& gameConfigDir) {
    eng::Log::SetStderrEnabled(false); // the game's own lines are not the service's
    ReplayVerifier verifier;
    std::string error;
    // A failed load does not end the child: it stays and answers each request with a refusal that
    // gives the reason.
    const bool loaded = verifier.Load(gameConfigDir, error);
    std::FILE* in = stdin;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        long long claimed = 0;
        std::size_t playerLen = 0, recordingLen = 0;
        // The lengths are checked before anything is allocated for them. After a bad header the
        // start of the next request is unknown, so the child exits instead of reading on.
        if (std::sscanf(line, "verify %lld %zu %zu", &claimed, &playerLen, &recordingLen) != 3 ||
            playerLen > 1024 || recordingLen > kMaxRequest)
            return 1;
        std::string player, recording;
        if (!ReadExactly(in, player, playerLen) || !ReadExactly(in, recording, recordingLen)) return 1;
        std::string answer;
        if (!loaded) {
            answer = "refused the service cannot read its game config";
        } else {
            const RunVerdict v = verifier.Verify(recording, int(claimed), player);
            answer = v.verified ? "ranked " + std::to_string(v.score) + " " + std::to_string(v.frames) + " " +
                                      v.cause
                                : "refused " + v.reason;
        }
        answer += "\n";
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        // Output to a pipe is buffered in full; without the flush the answer would stay here while
        // the parent waits out its deadline.
        std::fflush(stdout);
    }
    return 0;
}

int VerifyRecordingFile(const std::string& path, const std::string& gameConfigDir) {
    eng::Log::SetStderrEnabled(false);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "quillaby-server: --verify %s: cannot read the file\n", path.c_str());
        return 2;
    }
    ReplayVerifier verifier;
    std::string error;
    // Unlike the worker, which goes on and refuses each request, this ends at once with 2, so a
    // bad config is not mistaken for a refused recording.
    if (!verifier.Load(gameConfigDir, error)) {
        std::fprintf(stderr, "quillaby-server: --game-config: %s\n", error.c_str());
        return 2;
    }
    // Read no more than a recording may hold, and one byte to tell it is over.
    std::string text(verifier.limits.maxBytes + 1, '\0');
    file.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(file.gcount()));
    if (text.size() > verifier.limits.maxBytes) {
        std::printf("refused: recording too large (over %zu bytes)\n", verifier.limits.maxBytes);
        return 1;
    }
    const RunVerdict v = verifier.Verify(text);
    if (!v.verified) {
        std::printf("refused: %s\n", v.reason.c_str());
        return 1;
    }
    std::printf("verified: score %d, ended by %s, %ld frames (%.1f s of play)\n", v.score, v.cause.c_str(),
                v.frames, v.gameSeconds);
    return 0;
}

} // namespace srv
