#pragma once
// Proving a score: a run's recording replayed headless with the game's own code over the config it
// must have been played with. The game sends each run with a recording of its own (Replay.h, version
// 2): the saved values, play counter, seed and clock its run started from, every frame's input and
// time from the frame its Play was tapped in, continues included, and the run's result. The replay
// brings a fresh game to that start (its ads at rest with a video loaded, as every such run started,
// then the clock, counter and seed set) and taps its menu's Play, so a run costs its own frames
// whatever the session before it. A session's recording (version 1, from the program's start) proves
// its last run: `quillaby --record FILE` over a one-run session writes one, and the game sends one for
// a run whose start could not be cut (RunCut.h).
//
// The replay ends with the last run: each earlier run must end as recorded, and the last with its
// recorded score, cause and frames and the score the player claims. What does not hold comes back as a
// one-line reason for the player and the operator ("replayed to 212, not 480", "recorded with another
// config", "damaged recording: ...").
//
// One engine runs at a time in a process (its clock, input and the game's singletons are the
// process's own), so Verify holds a lock for the replay: verifying in parallel takes processes.
#include <optional>
#include <string>
#include <string_view>

#include "app/SceneConfig.h"

struct ReplayVerifierLimits {
    size_t maxBytes = 1 << 20;               // a longer recording is refused unread
    double maxGameSeconds = 30.0 * 60.0;     // of the run's game time
    double maxSessionSeconds = 2.0 * 3600.0; // of recorded frame time (a session's, or a run's own)
    // Frames replayed at most: two hours at 60 a second. A recording of many tiny frames is refused
    // by it rather than replayed for ever.
    long maxFrames = 2L * 3600 * 60;
    double maxWallSeconds = 30.0; // of replaying; a replay past it is refused
};

struct RunVerdict {
    bool verified = false; // replayed to the recorded and claimed result
    int score = 0;         // as replayed (0 when it could not be)
    std::string cause;     // as replayed: "length" or "gameKiller"
    long frames = 0;       // the run's frames, as replayed
    double gameSeconds = 0;
    std::string reason; // why not, one line; empty when verified
};

class ReplayVerifier {
  public:
    // Reads the config folder runs must have been played with; false with a reason naming the file.
    bool Load(const std::string& configDir, std::string& error);
    // The digest a recording must carry (ConfigDigest of that folder).
    const std::string& digest() const { return _digest; }

    // Replays the recording's run. claimedScore, when given, is the score the player sent with it;
    // player, when given, must be the one the recording names.
    RunVerdict Verify(std::string_view recording, std::optional<int> claimedScore = std::nullopt,
                      const std::string& player = {}) const;

    ReplayVerifierLimits limits;

  private:
    SceneConfig _config;
    std::string _digest;
};

// A digest of what was played (seed, saved values, a run's start, every frame): the same for a
// recording resent under another header, so a service can refuse a run already ranked for someone
// else.
std::string PlayDigest(std::string_view recording);
