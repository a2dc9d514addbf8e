#pragma once
// Proving a score: one run's recording replayed headless with the game's own code over the config it
// must have been played with. A run recording is a session recording (Replay.h) of exactly one
// finished run: the saved values and play count it started from, its seed, the config digest, every
// frame's input and time, continues included. `quillaby --record FILE` over a one-run session
// writes one; a live game cuts one from its session at each run's end (RunRecording.h).
//
// The replay ends with the run: its score, cause and frames must be the recorded ones, and the score
// the one the player claims. What does not hold comes back as a one-line reason for the player and
// the operator ("replayed to 212, not 480", "recorded with another config", "damaged recording: ...").
//
// One engine runs at a time in a process (its clock, input and the game's singletons are the
// process's own), so Verify holds a lock for the replay: verifying in parallel takes processes.
#include <optional>
#include <string>
#include <string_view>

#include "app/SceneConfig.h"

struct ReplayVerifierLimits {
    size_t maxBytes = 1 << 20;           // a longer recording is refused unread
    double maxGameSeconds = 30.0 * 60.0; // of recorded frame time
    // Frames replayed at most: 30 minutes at four times the usual frame rate. A recording of many
    // tiny frames is refused by it rather than replayed for ever.
    long maxFrames = 30L * 60 * 60 * 4;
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

// A digest of what was played (seed, saved values, every frame): the same for a recording resent
// under another header, so a service can refuse a run already ranked for someone else.
std::string PlayDigest(std::string_view recording);
