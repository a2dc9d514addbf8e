#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <utility>
#include <vector>

// An empty variable counts as unset; otherwise the result would be a folder at the root of the
// disk. With neither variable set, the data goes to a folder relative to the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quillaby";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quillaby";
    return "quillaby-data";
}

std::string DefaultConfigDir() {
    // Next to the program first (an installed copy), then the source tree it was built from.
    std::error_code ec;
    // For a program at /opt/q/bin/quillaby the candidates are /opt/q/bin/config, then
    // /opt/q/config. If the link can't be read, ec is set instead of an exception thrown, and the
    // source tree's folder is used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const auto& dir : {exe.parent_path() / "config", exe.parent_path().parent_path() / "config"})
            if (std::filesystem::exists(dir / "scene.toml", ec)) return dir.string();
    }
    return std::string(QUILLABY_SOURCE_DIR) + "/config";
}

namespace {
namespace fs = std::filesystem;

// Numbers are written in decimal: CLI11 would also take 0x10 as 16 and 0b11 as 3.
const CLI::Validator kDecimalWhole(
    [](std::string& v) -> std::string {
        if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos)
            return "Value " + v + " is not a whole number in decimal digits";
        return {};
    },
    "DECIMAL");
const CLI::Validator kDecimalNumber(
    [](std::string& v) -> std::string {
        // Digits with an optional fraction and exponent: no hex, no inf or nan, nothing after.
        size_t i = 0, digits = 0;
        auto run = [&] {
            size_t n = 0;
            while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i, ++n;
            return n;
        };
        digits += run();
        if (i < v.size() && v[i] == '.') ++i, digits += run();
        bool good = digits > 0;
        if (good && i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
            ++i;
            if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
            good = run() > 0;
        }
        if (!good || i != v.size()) return "Value " + v + " is not a number in decimal digits";
        return {};
    },
    "DECIMAL");

// A file the program will write at the end of a session (or as it goes): found unwritable only then, a
// long session's result would be lost. Empty when it can be written.
std::string CheckOutputFile(const std::string& path) {
    // The error_code overloads don't throw: a query that fails answers false and the next test
    // decides.
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_directory(p, ec)) return "is a folder, expected a file name";
    // Writing over an existing file needs permission on the file itself, so its folder is not
    // tested.
    if (fs::exists(p, ec)) return access(path.c_str(), W_OK) == 0 ? "" : "exists and may not be written";
    // A bare name such as "shot.png" has an empty parent path, which is_directory would reject, so
    // "." stands in for it.
    const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec)) return "folder " + parent.string() + " does not exist";
    // Creating a file needs both write and search permission on the folder.
    if (access(parent.c_str(), W_OK | X_OK) != 0) return "folder " + parent.string() + " may not be written";
    return {};
}
} // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& out) {
    CLI::App app{"Quillaby: steer the snake up an endless field of numbered blocks."};
    app.set_version_flag("--version", std::string("quillaby ") + QUILLABY_VERSION);
    app.add_flag("--headless", out.headless, "run without a window or audio device, fixed 1/60 s frames");
    // A flag that may name a player: --autoplay alone is the expert.
    auto* autoplayOpt =
        app.add_flag("--autoplay{expert}", out.autoplayMode,
                     "let the autopilot play; =idle never steers, =novice reacts late and aims roughly")
            ->check(CLI::IsMember({"expert", "idle", "novice"}));
    app.add_flag("--decline-continue", out.declineContinue,
                 "the autopilot lets every continue offer run out instead of watching the video");
    app.add_flag("--instant-ads", out.instantAds,
                 "the desktop ad network starts, loads and plays its videos at once (headless soaks)");
    app.add_flag("--buy-skins", out.buySkins,
                 "before each run, buy the cheapest skin the saved balance covers (unattended shop soaks)");
    app.add_option("--runs", out.runs, "stop after N runs")
        ->check(kDecimalWhole)
        ->check(CLI::Range(1L, 1000000000L));
    app.add_option("--seconds", out.seconds,
                   "stop after S seconds: of game time headless, of wall time in a window")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // Range lets NaN through: every comparison with it is false.
                char* end = nullptr;
                const double d = std::strtod(v.c_str(), &end);
                if (end == v.c_str() || *end != '\0' || !std::isfinite(d))
                    return "Value " + v + " is not a finite number";
                return {};
            },
            "FINITE"))
        ->check(kDecimalNumber)
        ->check(CLI::Range(0.001, 1e9));
    app.add_option("--frames", out.frames, "stop after F frames")
        ->check(kDecimalWhole)
        ->check(CLI::Range(1L, 1000000000L));
    std::string seedText;
    auto* seedOpt =
        app.add_option("--seed", seedText, "seed of the random draws, 0 to 2^64-1 (a run repeats exactly)")
            ->check(CLI::Validator(
                [](std::string& v) -> std::string {
                    if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos)
                        return "Value " + v + " is not a whole number from 0 to 18446744073709551615";
                    try {
                        (void)std::stoull(v);
                    } catch (...) {
                        return "Value " + v + " is larger than 18446744073709551615";
                    }
                    return {};
                },
                "SEED"));
    out.dataDir = DefaultDataDir();
    app.add_option("--data-dir", out.dataDir, "folder of the saved progress")
        ->check(CLI::Validator(
            [](std::string& v) -> std::string {
                // An empty name would play from memory and save nothing, without a word.
                return v.empty() ? "an empty folder name (expected a folder for the saved progress)" : "";
            },
            "DIR"))
        ->capture_default_str();
    out.configDir = DefaultConfigDir();
    app.add_option("--config", out.configDir, "folder with scene.toml and services.toml")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    app.add_flag("--summary", out.summary, "print one JSON line per run and a closing line with totals");
    app.add_option("--screenshot", out.screenshot, "write the last frame as PNG to FILE");
    app.add_option("--log-file", out.logFile, "write every log message to FILE, one per line");
    app.add_option("--record", out.record,
                   "write the seed, the config's digest and every frame's input to FILE, for --replay");
    app.add_option("--record-runs", out.recordRuns,
                   "write each finished run's own recording, from its Play, to DIR/run-N.rec (what the "
                   "online leaderboard is sent); with --replay, cut the recorded session's runs")
        ->check(CLI::ExistingDirectory);
    auto* replayOpt = app.add_option("--replay", out.replay,
                                     "play a --record file back headless: the same runs, scores and frames")
                          ->check(CLI::ExistingFile);
    replayOpt->excludes(app.get_option("--autoplay"));
    // A replay already is a recording; one made of it would lack the runs' seeds and not replay.
    replayOpt->excludes(app.get_option("--record"));
    // A recording keeps the input, not the purchases: played back, it would tell another story.
    app.get_option("--buy-skins")->excludes(replayOpt)->excludes(app.get_option("--record"));
    app.add_option("--width", out.width, "window width in pixels")
        ->check(kDecimalWhole)
        ->check(CLI::Range(160, 8192));
    app.add_option("--height", out.height, "window height in pixels")
        ->check(kDecimalWhole)
        ->check(CLI::Range(160, 8192));
    app.add_option("--fps", out.fps,
                   "window: frames drawn per second, 24 to 500 (default: the display's refresh rate)")
        ->check(kDecimalWhole)
        ->check(CLI::Range(24, 500));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << "quillaby " << QUILLABY_VERSION << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // One line: the argument and what was expected.
        std::string msg = e.what();
        std::replace(msg.begin(), msg.end(), '\n', ' ');
        std::cerr << "quillaby: " << msg << " (see --help)\n";
        return 2;
    }
    if (seedOpt->count() > 0) out.seed = std::stoull(seedText);
    out.autoplay = autoplayOpt->count() > 0;
    // Paths are checked before the session starts, not found bad at its end.
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> bad;
    if (fs::exists(out.dataDir, ec) && !fs::is_directory(out.dataDir, ec))
        bad.push_back({"--data-dir " + out.dataDir, "is a file, expected a folder"});
    for (auto [flag, path] : {std::pair<const char*, const std::string*>{"--screenshot", &out.screenshot},
                              {"--log-file", &out.logFile},
                              {"--record", &out.record}}) {
        if (path->empty()) {
            // Given as '' the file would be skipped without a word.
            if (app.get_option(flag)->count() > 0)
                bad.push_back({flag, "an empty file name (expected a file)"});
            continue;
        }
        if (std::string why = CheckOutputFile(*path); !why.empty())
            bad.push_back({std::string(flag) + " " + *path, why});
    }
    if (!bad.empty()) {
        std::cerr << "quillaby: " << bad[0].first << ": " << bad[0].second << " (see --help)\n";
        return 2;
    }
    return std::nullopt;
}
