#pragma once
// Recorded sessions and runs. A recording holds what a session started from (the base seed, the digest of
// the config it ran with, the screen size) and, frame by frame, what the input layer handed the game:
// the frame time, every touch with its phase and position (the head reads its movement in each
// physics step), the keys, and the seeds the session set as runs began. Played back headless over
// the same config, it repeats the session exactly: same runs, scores, frames and causes.
//
// The file is text. After a header of "key value" lines (with one "pref TYPE KEY VALUE" line per saved
// value, spaces and backslashes escaped, and "player ID" and "run ID" for a run sent online) comes one line
// per frame; a line "*N" says that the frame before it happened N more times. A frame line lists,
// space-separated: "sSEED" (a run's seed, set before the frame), "tDT" (the frame time from now on),
// "kHELD/DOWN" (key bits, hex, from now on), "zW,H" (the output's size in pixels from now on, when it
// changed: a browser page lowers its resolution when frames run slow, a window is resized, a phone turns),
// "f" (the window lost focus before the frame: a run being played pauses), and each touch as "ID:PHASE:X,Y"
// with PHASE one of B M S E and X, Y either "=" (as the finger's last position), "+D"/"-D" (moved by D from
// it) or "@V" (at V); "." is a frame with none of these. Floats are written in their shortest form that reads
// back to the same value. Then one "result RUN SCORE FRAMES CAUSE" line per finished run and "end FRAMES".
//
// "quillaby-replay 1" is a session's recording from the program's start. "quillaby-replay 2" is one
// run's: its frames start with the one its Play was tapped in, its saved values are those the run
// started from, and its header says what else the game held there: "plays N" (the play counter before
// the run added one), "clock TIME UNSCALED SCALE FRAMES" and "step REMAINDER" (the clock between the
// frame before and the run's first; times as hexadecimal floats, exact) and "ads ready" (the ad network
// at rest with a video loaded, as a fresh one gets after it has started). Its one result is the run's,
// and its "size" is the screen's at the run's start.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Time.h"
#include "platform/store/SettingsStore.h"

namespace eng {
class Engine;
}

// What a recorded run ended with: the replay must end the same way.
struct ReplayResult {
    int run = 0;
    int score = 0;
    long frames = 0;
    std::string cause;
    bool operator==(const ReplayResult&) const = default;
};
std::string Describe(const ReplayResult& r);

// What a run's recording restores at the run's start, beyond the saved values and the seed.
struct RunStart {
    int plays = 0; // GamePlayManager::gamePlayCount before the run's start counts it
    eng::Clock clock;
    double stepRemainder = 0; // scaled time not yet stepped by physics
    bool adsReady = true;
};

struct ReplayHeader {
    uint64_t seed = 0;
    std::string config; // ConfigDigest of the config folder
    int width = 540;
    int height = 960;
    // The saved values the session started with; a replay starts from them in memory and saves nothing.
    std::vector<eng::SettingsStore::Entry> prefs;
    // A run sent to a leaderboard names who played it and the run's id there (one token each).
    std::string player;
    std::string runId;
    // Set for a run's recording (version 2), empty for a session's.
    std::optional<RunStart> start;
};
// Puts the recorded saved values into a store.
void LoadPrefs(const ReplayHeader& header, eng::SettingsStore& store);

// A digest of the config folder's scene.toml and services.toml as parsed (comments and layout do not
// count, every value does). Empty, with a line in errors, when a file cannot be read.
std::string ConfigDigest(const std::string& configDir, std::vector<std::string>& errors);

class ReplayWriter {
  public:
    // Starts the file; false with a one-line reason.
    bool Open(const std::string& path, const ReplayHeader& header, std::string& error);
    // Keeps the recording in memory instead, for Snapshot.
    void OpenInMemory(const ReplayHeader& header);
    // A memory recording: the whole of it so far as a finished recording with these runs' results.
    std::string Snapshot(const std::vector<ReplayResult>& results) const;
    // The seed a run is about to start from (before the frame that starts it).
    void Seed(uint64_t seed) { _seeds.push_back(seed); }
    // The window lost focus (the game paused a run being played): said with the next frame.
    void FocusLost() { _focusLost = true; }
    // After each frame: reads that frame's input from the input layer, and the output's size.
    void Frame();
    // Writes what is left and the runs' results and closes; false with a one-line reason (a full disk).
    bool Close(const std::vector<ReplayResult>& results, std::string& error);
    long frames() const { return _frames; }

  private:
    void Emit(const std::string& line);
    void WriteHeader(const ReplayHeader& header);
    std::ofstream _file;
    std::ostringstream _memory;
    std::ostream* _sink = &_file;
    std::string _path;
    std::vector<uint64_t> _seeds;
    std::map<int, eng::Vec2> _last; // each finger's last position
    std::set<int> _servicesFingers; // fingers on a services page, left out
    float _dt = -1;
    unsigned _held = 0, _down = 0;
    int _width = 0, _height = 0; // the output's size the last frame was recorded at
    bool _focusLost = false;
    std::string _previous;
    long _repeats = 0;
    long _frames = 0;
};

class ReplayReader {
  public:
    // Reads and checks the whole file; nothing with a one-line reason naming the file and line. Only a
    // regular file of at most kMaxBytes is read (a FIFO or a device is refused at once).
    static std::optional<ReplayReader> Load(const std::string& path, std::string& error);
    // The same from text already in memory; name stands for the file in reasons. A recording of more
    // than maxFrames frames is refused before they are all read (repeats count as the frames they
    // stand for), so a short text cannot ask for unbounded memory.
    static std::optional<ReplayReader> Parse(std::istream& in, const std::string& name, std::string& error,
                                             long maxFrames = kMaxFrames);
    // Enough for a day of play at 60 frames a second.
    static constexpr long kMaxFrames = 24L * 3600 * 60;
    static constexpr unsigned long long kMaxBytes = 256ull << 20;

    const ReplayHeader& header() const { return _header; }
    long frames() const { return long(_frames.size()); }
    // The sum of the recorded frame times, seconds.
    double seconds() const { return _seconds; }
    bool Done() const { return _next >= _frames.size(); }
    // Before the next frame: sets its seed (if any), feeds its touches and keys to the input layer, and
    // gives the engine the output size and the loss of focus it had; gives the frame time to step it with.
    // dropEnded leaves out the fingers lifted in it (a run's first frame: the tap on Play, which the
    // replay makes on its own menu).
    float FeedNext(eng::Engine& engine, bool dropEnded = false);
    // The seed the last FeedNext set, if it set one.
    std::optional<uint64_t> seedFed() const { return _seedFed; }
    // The runs as they ended when recorded.
    const std::vector<ReplayResult>& results() const { return _results; }

  private:
    struct Touch {
        int id;
        char phase;
        eng::Vec2 position;
    };
    struct FrameInput {
        std::vector<uint64_t> seeds;
        float dt;
        unsigned held, down;
        std::vector<Touch> touches;
        int width = 0, height = 0; // a new output size, when it changed before this frame
        bool focusLost = false;
    };
    ReplayHeader _header;
    std::vector<FrameInput> _frames;
    size_t _next = 0;
    std::optional<uint64_t> _seedFed;
    std::vector<ReplayResult> _results;
    double _seconds = 0;
};
