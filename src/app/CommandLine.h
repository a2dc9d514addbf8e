#pragma once
// The program's command line.
#include <cstdint>
#include <optional>
#include <string>

struct CommandLine {
    bool headless = false;
    bool autoplay = false;
    std::string autoplayMode = "expert"; // with autoplay: "expert", "idle" (never steers) or "novice"
    bool declineContinue = false;        // the autopilot lets every continue offer run out
    bool instantAds = false;             // the desktop ad network starts, loads and plays at once
    bool buySkins = false;               // before each run the cheapest affordable skin is bought
    long runs = 0;                       // 0: unbounded
    double seconds = 0;                  // 0: unbounded
    long frames = 0;                     // 0: unbounded
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::string configDir;
    bool summary = false;
    std::string screenshot;
    std::string logFile;
    std::string record;     // write the session's input here
    std::string recordRuns; // write each finished run's own recording into this folder
    std::string replay;     // play this recording back headless
    int width = 540;
    int height = 960;
    int fps = 0; // window: frames drawn per second; 0 follows the display
};

// Parses argv. Returns the exit code to stop with (0 after --help/--version, 2 for bad arguments,
// with one line printed), or nothing to go on.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& out);
// $XDG_DATA_HOME/quillaby, else ~/.local/share/quillaby.
std::string DefaultDataDir();
std::string DefaultConfigDir();
