/*
 * Records a game's input as lines of text, one per frame, and plays such text back into the
 * engine. A writer is opened on a file or in memory, writes its header at once, takes one Frame
 * call per game frame, and is finished with Close for the file or read with Snapshot for the
 * memory text. Frame lines lean on the frame before, so the writer and the parser keep matching
 * running state: time step, key masks and last finger positions. Load checks the path and passes
 * the stream to Parse, which expands the text into full frames; FeedNext then feeds one of them
 * per call.
 */
#include "app/Replay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/config/ConfigFile.h"
#include "platform/engine/Random.h"
#include "platform/engine/compat/CharConv.h"
#include "platform/engine/Time.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/loop/Engine.h"
#include "platform/render/Screen.h"
#include "platform/ui/UISystem.h"

namespace {

constexpr const char* kMagic = "quillaby-replay 1";
constexpr const char* kRunMagic = "quillaby-replay 2";
// Held and pressed keys travel as bits of an unsigned mask, bit k for key k, so the key count must
// not exceed the bits of that type.
constexpr int kKeys = int(eng::Key::Count);
constexpr size_t kMaxTouches = 20;
// Output sizes a phone or a window may have.
constexpr int kMinSide = 64, kMaxSide = 8192;

std::string Shortest(float v) { return eng::compat::ShortestText(v); }

// A double exactly, as a hexadecimal float.
std::string Exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// A finite double in [0, most] read whole (hexadecimal or decimal).
bool ParseExact(const std::string& text, double most, double& out) {
    // The longest text "%a" gives for a double is 24 characters, so the limit of 32 leaves room
    // for all that Exact writes.
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The end pointer refuses trailing text such as "1.5x", and isfinite refuses "inf" and "nan",
    // which strtod accepts. Note that out is overwritten even when the answer is false.
    return end == text.c_str() + text.size() && std::isfinite(out) && out >= 0 && out <= most;
}

bool ParseFloat(std::string_view text, float& out) { return eng::compat::ParseWholeFloat(text, out); }

// The whole text must be the number: from_chars skips no spaces, takes no leading "+" and no "0x",
// and reports overflow through ec, while the pointer test refuses a tail as in "12x".
template <class I> bool ParseInt(std::string_view text, I& out, int base = 10) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// One coordinate against the finger's last one: "=", an exact "+D"/"-D", or "@V".
std::string Coordinate(float value, float last, bool known) {
    if (known && value == last) return "=";
    if (known) {
        const float d = value - last;
        // A difference is used only if adding it back gives the very same float. From 100 to 102.5
        // it does, giving "+2.5"; from 100 to 0.1 rounding loses the low digits, so the value is
        // written whole as "@0.1".
        if (last + d == value) return (d >= 0 ? "+" : "") + Shortest(d);
    }
    return "@" + Shortest(value);
}

// Undoes Coordinate and must be given the same last position the writer had. "=" and differences
// need a known finger; "@V" works without one. A minus is left in place as the sign of the
// difference.
bool ReadCoordinate(std::string_view text, float last, bool known, float& out) {
    if (text == "=") {
        out = last;
        return known;
    }
    if (!text.empty() && text[0] == '@') return ParseFloat(text.substr(1), out);
    if (!known || text.empty()) return false;
    float d = 0;
    if (!ParseFloat(text[0] == '+' ? text.substr(1) : text, d)) return false;
    out = last + d;
    return true;
}

// These letters must agree with the "BMSE" check in Parse and with the 'E' tests there and in
// FeedNext.
char PhaseChar(eng::TouchPhase p) {
    switch (p) {
    case eng::TouchPhase::Began: return 'B';
    case eng::TouchPhase::Moved: return 'M';
    case eng::TouchPhase::Stationary: return 'S';
    case eng::TouchPhase::Ended: return 'E';
    }
    return 'S';
}

// Passing an earlier result as h continues that hash, so several texts can be folded into one
// value, as ConfigDigest does.
uint64_t Fnv1a(std::string_view text, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// One token without spaces: \\, \s, \n, \r stand for themselves, \0 for the empty string.
std::string Escape(const std::string& text) {
    // The empty string needs a token of its own, or the reader's word splitting would lose it. It
    // cannot clash with a real backslash followed by 0, since that backslash is doubled below.
    if (text.empty()) return "\\0";
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ' ': out += "\\s"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& token, std::string& out) {
    out.clear();
    if (token == "\\0") return true;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '\\') {
            out += token[i];
            continue;
        }
        // A lone backslash at the end is refused, and so is an unknown escape; "\0" counts only as
        // the entire token, handled above. On failure out may hold the part decoded so far.
        if (++i == token.size()) return false;
        switch (token[i]) {
        case '\\': out += '\\'; break;
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
        }
    }
    return true;
}

// A piece of a line fit to quote in a one-line reason: what is not printable ASCII is shown as '?'.
std::string Quote(const std::string& line) {
    std::string out = line.substr(0, 60);
    // Where char is signed, bytes from 0x80 up are negative and fall under the first test; where
    // it is unsigned, the second one catches them.
    for (char& c : out)
        if (c < 0x20 || c > 0x7e) c = '?';
    return "'" + out + "'";
}

// The services' pages live on a canvas of their own above the game's (DesktopScreens). What a new
// finger pressed is asked of the frame that routed it: a tap may have closed its page since.
bool OnServicesPage(const eng::Touch& t) {
    eng::GameObject* hit = eng::UISystem::PressedCanvas(t.fingerId);
    if (!hit) hit = eng::UISystem::Raycast(t.position);
    return hit && hit->Root() && hit->Root()->name == "Services Canvas";
}

} // namespace

// Entries whose number does not parse are skipped without a report. Parse lets through only the
// types i, f and s, so the last branch is for strings.
void LoadPrefs(const ReplayHeader& header, eng::SettingsStore& store) {
    for (const auto& e : header.prefs) {
        if (e.type == 'i') {
            int v = 0;
            if (ParseInt(e.value, v)) store.SetInt(e.key, v);
        } else if (e.type == 'f') {
            float v = 0;
            if (ParseFloat(e.value, v)) store.SetFloat(e.key, v);
        } else {
            store.SetString(e.key, e.value);
        }
    }
}

// Gives 16 hex digits, or an empty string if either file fails to load. The names are hashed along
// with the contents and the order is fixed; changing either changes every digest and so no longer
// matches recordings made before.
std::string ConfigDigest(const std::string& configDir, std::vector<std::string>& errors) {
    uint64_t h = Fnv1a("");
    for (const char* name : {"scene.toml", "services.toml"}) {
        auto file = eng::ConfigFile::Load(configDir + "/" + name, errors);
        if (!file) return {};
        h = Fnv1a(name, h);
        // Where the scores go is not how the game plays.
        h = Fnv1a(file->Canonical({{"GameServices", "serverUrl"}}), h);
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool ReplayWriter::Open(const std::string& path, const ReplayHeader& header, std::string& error) {
    _path = path;
    _file.open(path, std::ios::binary | std::ios::trunc);
    // _sink points at a member of this same writer, so the writer has to stay at its address while
    // recording goes on.
    _sink = &_file;
    if (!_file) {
        error = "cannot write replay " + path;
        return false;
    }
    WriteHeader(header);
    return bool(_file);
}

void ReplayWriter::OpenInMemory(const ReplayHeader& header) {
    _sink = &_memory;
    WriteHeader(header);
}

// Builds a complete replay text without touching the writer: the pending repeat count is added to
// the copy and not reset, so recording can go on and a later call still gives a correct text.
std::string ReplayWriter::Snapshot(const std::vector<ReplayResult>& results) const {
    std::string text = _memory.str();
    if (_repeats > 0) text += "*" + std::to_string(_repeats) + "\n";
    for (const ReplayResult& r : results)
        text += "result " + std::to_string(r.run) + " " + std::to_string(r.score) + " " +
                std::to_string(r.frames) + " " + r.cause + "\n";
    return text + "end " + std::to_string(_frames) + "\n";
}

void ReplayWriter::WriteHeader(const ReplayHeader& header) {
    std::ostream& _out = *_sink;
    // Frame compares against these, so the first frame has a size token only if the output differs
    // from the header's size.
    _width = header.width;
    _height = header.height;
    // A start state decides the format: with it the second first line is used, and Parse then
    // insists on the plays, clock and step lines written below.
    _out << (header.start ? kRunMagic : kMagic) << "\nseed " << header.seed << "\nconfig " << header.config
         << "\nsize " << header.width << " " << header.height << "\n";
    if (!header.player.empty()) _out << "player " << Escape(header.player) << "\n";
    if (!header.runId.empty()) _out << "run " << Escape(header.runId) << "\n";
    if (const auto& st = header.start) {
        _out << "plays " << st->plays << "\nclock " << Exact(st->clock.time) << " "
             << Exact(st->clock.unscaledTime) << " " << Shortest(st->clock.timeScale) << " "
             << st->clock.frameCount << "\nstep " << Exact(st->stepRemainder) << "\n";
        if (st->adsReady) _out << "ads ready\n";
    }
    for (const auto& e : header.prefs)
        _out << "pref " << e.type << " " << Escape(e.key) << " " << Escape(e.value) << "\n";
    _out << "frames\n";
}

// Run-length coding of equal lines: the first is written, later ones are just counted, and the
// count goes out when a different line comes or at the end. Three equal idle frames become "." and
// "*2".
void ReplayWriter::Emit(const std::string& line) {
    std::ostream& _out = *_sink;
    if (_frames > 0 && line == _previous) {
        ++_repeats;
        return;
    }
    if (_repeats > 0) _out << "*" << _repeats << "\n";
    _repeats = 0;
    _out << line << "\n";
    _previous = line;
}

// Call once per game frame after input is updated. It gathers the tokens for what changed, resets
// the one-frame items (seeds, lost focus) and passes the line to Emit.
void ReplayWriter::Frame() {
    std::string line;
    auto add = [&](const std::string& token) {
        if (!line.empty()) line += ' ';
        line += token;
    };
    for (uint64_t seed : _seeds) add("s" + std::to_string(seed));
    _seeds.clear();
    const float dt = eng::Time::UnscaledDeltaTime();
    if (dt != _dt) add("t" + Shortest(dt));
    _dt = dt;
    unsigned held = 0, down = 0;
    for (int k = 0; k < kKeys; ++k) {
        if (eng::Input::GetKey(eng::Key(k))) held |= 1u << k;
        if (eng::Input::GetKeyDown(eng::Key(k))) down |= 1u << k;
    }
    // Both masks are compared with the last frame's, because the pressed mask also has to be
    // cleared. Pressing key 0 and holding it gives "k1/1", then "k1/0", then no token.
    if (held != _held || down != _down) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "k%x/%x", held, down);
        add(buf);
    }
    _held = held;
    _down = down;
    // Touches are in the output's pixels: a replay takes each new size where the game did.
    const int w = eng::Screen::OutputWidth(), h = eng::Screen::OutputHeight();
    if (w > 0 && h > 0 && (w != _width || h != _height))
        add("z" + std::to_string(w) + "," + std::to_string(h));
    _width = w > 0 ? w : _width;
    _height = h > 0 ? h : _height;
    if (_focusLost) add("f");
    _focusLost = false;
    for (int i = 0; i < eng::Input::TouchCount(); ++i) {
        const eng::Touch t = eng::Input::GetTouch(i);
        if (t.fingerId == eng::Input::KeyboardFingerId()) continue;
        // A finger put down on a page of the phone's services (sign-in, leaderboard) is the page's:
        // a replay has no such page, and the game under it never saw the finger.
        const bool firstSeen = t.phase == eng::TouchPhase::Began ||
                               (t.phase == eng::TouchPhase::Ended && !_last.count(t.fingerId));
        // Whose finger it is gets settled at first sight and kept until it lifts. One that starts
        // on a page and slides off stays out, and one that starts in the game stays recorded even
        // over a page.
        if (firstSeen && OnServicesPage(t)) _servicesFingers.insert(t.fingerId);
        if (_servicesFingers.count(t.fingerId)) {
            if (t.phase == eng::TouchPhase::Ended) _servicesFingers.erase(t.fingerId);
            continue;
        }
        auto it = _last.find(t.fingerId);
        const bool known = it != _last.end();
        const eng::Vec2 last = known ? it->second : eng::Vec2{};
        add(std::to_string(t.fingerId) + ":" + PhaseChar(t.phase) + ":" +
            Coordinate(t.position.x, last.x, known) + "," + Coordinate(t.position.y, last.y, known));
        // Forgetting the finger at its lift makes a reused id start with absolute coordinates
        // again. Parse drops its entry at the same point; the two must stay in step or differences
        // would be added to the wrong base.
        if (t.phase == eng::TouchPhase::Ended)
            _last.erase(t.fingerId);
        else
            _last[t.fingerId] = t.position;
    }
    // An idle frame still needs a line, since the number of lines and repeats is the number of
    // frames.
    Emit(line.empty() ? "." : line);
    ++_frames;
}

std::string Describe(const ReplayResult& r) {
    return "run " + std::to_string(r.run) + ": score " + std::to_string(r.score) + ", " +
           std::to_string(r.frames) + " frames, ended by " + r.cause;
}

// Writes to _file directly, so it belongs with Open and not with OpenInMemory. The pending repeat
// must go out before the results. A cause has to be one word of letters, or Parse will not read it
// back whole.
bool ReplayWriter::Close(const std::vector<ReplayResult>& results, std::string& error) {
    std::ofstream& _out = _file;
    if (_repeats > 0) _out << "*" << _repeats << "\n";
    _repeats = 0;
    for (const ReplayResult& r : results)
        _out << "result " << r.run << " " << r.score << " " << r.frames << " " << r.cause << "\n";
    _out << "end " << _frames << "\n";
    _out.flush();
    _out.close();
    // Tested after flush and close, because buffered output may fail only then; errors from
    // earlier writes are still set on the stream too.
    if (!_out) {
        error = "cannot write replay " + _path + " (disk full?)";
        return false;
    }
    return true;
}

std::optional<ReplayReader> ReplayReader::Load(const std::string& path, std::string& error) {
    // Only a regular file of bounded size: a FIFO would wait for a writer and a device (/dev/zero)
    // never ends.
    namespace fs = std::filesystem;
    // With the error_code forms a missing or unreadable path throws nothing: both checks are
    // passed over and the failed open below reports it.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
        const char* kind = fs::is_directory(status) ? "a directory"
                           : fs::is_fifo(status)    ? "a FIFO"
                           : fs::is_socket(status)  ? "a socket"
                                                    : "a device";
        error = path + ": cannot open the replay: is " + std::string(kind) + " (expected a --record file)";
        return std::nullopt;
    }
    if (const auto size = fs::file_size(path, ec); !ec && size > kMaxBytes) {
        error = path + ": too large for a replay (" + std::to_string(size) + " bytes, expected at most " +
                std::to_string(kMaxBytes) + ")";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the replay";
        return std::nullopt;
    }
    return Parse(in, path, error);
}

// Reads the header, then the frames, and succeeds only if the end line's count matches. Any fault
// stops it with path, line number and reason in error. maxFrames bounds the expanded frames, not
// the lines.
std::optional<ReplayReader> ReplayReader::Parse(std::istream& in, const std::string& path, std::string& error,
                                                long maxFrames) {
    ReplayReader r;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    if (!std::getline(in, line) || (++lineNo, line != kMagic && line != kRunMagic))
        return fail("not a replay (expected " + std::string(kMagic) + " or " + kRunMagic + ")");
    const bool ofRun = line == kRunMagic;
    RunStart start;
    start.adsReady = false;
    bool haveSeed = false, haveConfig = false, havePlays = false, haveClock = false, haveStep = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line == "frames") break;
        std::istringstream words(line);
        std::string key, value, text;
        words >> key;
        // When the value does not parse, the chain falls through to the last branch, so "seed x"
        // is reported as an unexpected header line.
        if (key == "seed" && (words >> r._header.seed))
            haveSeed = true;
        else if (key == "config" && (words >> r._header.config))
            haveConfig = true;
        else if ((key == "player" || key == "run") && words >> value && Unescape(value, text)) {
            (key == "player" ? r._header.player : r._header.runId) = text;
        } else if (key == "pref") {
            std::string type, k, v;
            eng::SettingsStore::Entry e;
            if (!(words >> type >> k >> v) || type.size() != 1 ||
                std::string_view("ifs").find(type[0]) == std::string_view::npos || !Unescape(k, e.key) ||
                !Unescape(v, e.value))
                return fail("bad pref line");
            e.type = type[0];
            r._header.prefs.push_back(std::move(e));
        } else if (key == "size") {
            // A side that is missing or not a number counts as 0 and so fails the minimum. The
            // size line itself may be absent; only seed and config are required of both formats.
            const int w = (words >> r._header.width) ? r._header.width : 0;
            const int h = (words >> r._header.height) ? r._header.height : 0;
            if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide)
                return fail("bad size line (two sides of " + std::to_string(kMinSide) + " to " +
                            std::to_string(kMaxSide) + " pixels)");
        } else if (ofRun && key == "plays") {
            if (!(words >> start.plays) || start.plays < -1 || start.plays > 1000000000)
                return fail("bad plays line");
            havePlays = true;
        } else if (ofRun && key == "clock") {
            std::string time, unscaled, scale;
            // A day of play at most; a time scale the game sets (0 paused, 1 playing).
            if (!(words >> time >> unscaled >> scale >> start.clock.frameCount) ||
                !ParseExact(time, 86400.0, start.clock.time) ||
                !ParseExact(unscaled, 86400.0, start.clock.unscaledTime) ||
                !ParseFloat(scale, start.clock.timeScale) ||
                (start.clock.timeScale != 0 && start.clock.timeScale != 1) || start.clock.frameCount < 0 ||
                start.clock.frameCount > kMaxFrames)
                return fail("bad clock line");
            haveClock = true;
        } else if (ofRun && key == "step") {
            std::string remainder;
            if (!(words >> remainder) || !ParseExact(remainder, 1.0, start.stepRemainder))
                return fail("bad step line");
            haveStep = true;
        } else if (ofRun && line == "ads ready") {
            start.adsReady = true;
        } else {
            return fail("unexpected header line " + Quote(line));
        }
    }
    if (!haveSeed || !haveConfig) return fail("header without seed or config");
    if (ofRun) {
        if (!havePlays || !haveClock || !haveStep) return fail("run header without plays, clock or step");
        r._header.start = start;
    }

    auto tooLong = [&] { return "more than " + std::to_string(maxFrames) + " frames"; };
    std::map<int, eng::Vec2> last;
    // What holds before the first frame: a step of 1/60 second and no keys. The writer's starting
    // values must agree, as it leaves out whatever equals them.
    FrameInput state{{}, 1.0f / 60.0f, 0, 0, {}};
    std::string previous;
    long declared = -1;
    auto parseFrame = [&](const std::string& text, FrameInput& f) -> bool {
        // Seeds, touches, size and lost focus belong to a single frame and are cleared; dt, held
        // and down are left alone, which carries them over when their tokens are absent. A size of
        // 0 means no change.
        f.seeds.clear();
        f.touches.clear();
        f.width = f.height = 0;
        f.focusLost = false;
        if (text == ".") return true;
        std::istringstream tokens(text);
        std::string tok;
        while (tokens >> tok) {
            const std::string_view v(tok);
            if (v[0] == 's') {
                uint64_t seed = 0;
                if (!ParseInt(v.substr(1), seed)) return false;
                f.seeds.push_back(seed);
            } else if (v[0] == 't') {
                // Phrased as a negated range so that NaN, for which every comparison is false, is
                // refused as well.
                if (!ParseFloat(v.substr(1), f.dt) || !(f.dt >= 0 && f.dt < 10)) return false;
            } else if (v[0] == 'z') {
                const size_t comma = v.find(',');
                if (comma == std::string_view::npos || !ParseInt(v.substr(1, comma - 1), f.width) ||
                    !ParseInt(v.substr(comma + 1), f.height) || f.width < kMinSide || f.height < kMinSide ||
                    f.width > kMaxSide || f.height > kMaxSide)
                    return false;
            } else if (v == "f") {
                f.focusLost = true;
            } else if (v[0] == 'k') {
                const size_t slash = v.find('/');
                if (slash == std::string_view::npos || !ParseInt(v.substr(1, slash - 1), f.held, 16) ||
                    !ParseInt(v.substr(slash + 1), f.down, 16))
                    return false;
            } else {
                // In "0:M:+2.5,=" the marks are at 1, 3 and 8, giving id 0, phase M, x "+2.5" and
                // y "=". A failed find gives npos, and npos + 1 wraps to 0, so the later searches
                // are still valid and the next test refuses the token. c2 at c1 + 2 means a phase
                // of exactly one letter.
                const size_t c1 = v.find(':'), c2 = v.find(':', c1 + 1), comma = v.find(',', c2 + 1);
                if (c1 == std::string_view::npos || c2 != c1 + 2 || comma == std::string_view::npos)
                    return false;
                Touch t{};
                if (!ParseInt(v.substr(0, c1), t.id)) return false;
                t.phase = v[c1 + 1];
                if (std::string_view("BMSE").find(t.phase) == std::string_view::npos) return false;
                auto it = last.find(t.id);
                const bool known = it != last.end();
                const eng::Vec2 was = known ? it->second : eng::Vec2{};
                if (!ReadCoordinate(v.substr(c2 + 1, comma - c2 - 1), was.x, known, t.position.x) ||
                    !ReadCoordinate(v.substr(comma + 1), was.y, known, t.position.y))
                    return false;
                if (t.phase == 'E')
                    last.erase(t.id);
                else
                    last[t.id] = t.position;
                // More fingers than a hand of screens holds is no player's input, and each repeat
                // of such a frame would copy them all.
                if (f.touches.size() >= kMaxTouches) return false;
                f.touches.push_back(t);
            }
        }
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.rfind("result ", 0) == 0) {
            std::istringstream words(line.substr(7));
            ReplayResult res;
            if (!(words >> res.run >> res.score >> res.frames >> res.cause) ||
                !std::all_of(res.cause.begin(), res.cause.end(),
                             [](char c) { return std::isalpha((unsigned char)c); }))
                return fail("bad result line");
            r._results.push_back(res);
            continue;
        }
        // Reading stops here, so whatever follows the end line is ignored.
        if (line.rfind("end ", 0) == 0) {
            if (!ParseInt(std::string_view(line).substr(4), declared)) return fail("bad end line");
            break;
        }
        if (!line.empty() && line[0] == '*') {
            long n = 0;
            if (previous.empty() || !ParseInt(std::string_view(line).substr(1), n) || n < 1 || n > 100000000)
                return fail("bad repeat");
            // Checked before expanding, so a short line with a huge count is turned away without
            // filling memory.
            if (n > maxFrames - long(r._frames.size())) return fail(tooLong());
            for (long i = 0; i < n; ++i) {
                // The line is parsed anew each time instead of copying the frame, since
                // differences add up: with x at 10, "0:M:+2,=" gives 12, and "*3" after it gives
                // 14, 16 and 18.
                if (!parseFrame(previous, state)) return fail("bad frame");
                r._frames.push_back(state);
            }
            continue;
        }
        if (line.empty() || !parseFrame(line, state)) return fail("bad frame " + Quote(line));
        if (long(r._frames.size()) >= maxFrames) return fail(tooLong());
        r._frames.push_back(state);
        previous = line;
    }
    // declared stays at -1 until an end line is read, which tells a recording that broke off from
    // one of zero frames.
    if (declared < 0)
        return fail("replay cut short (no end line after " + std::to_string(r._frames.size()) + " frames)");
    if (declared != long(r._frames.size()))
        return fail("replay cut short (expected " + std::to_string(declared) + " frames, got " +
                    std::to_string(r._frames.size()) + ")");
    for (const FrameInput& f : r._frames) r._seconds += f.dt;
    return r;
}

// Feeds the next frame's input and returns its time step for the caller to advance by. The caller
// must make sure a frame is left, as the index is not checked. With dropEnded, lifts are not
// passed on and those fingers stay as Input last had them.
float ReplayReader::FeedNext(eng::Engine& engine, bool dropEnded) {
    const FrameInput& f = _frames[_next++];
    // Comes before the touches, whose positions are in pixels of the new size.
    if (f.width > 0) engine.ResizeHeadless(f.width, f.height);
    if (f.focusLost && engine.onFocusChanged) engine.onFocusChanged(false);
    _seedFed.reset();
    // Seeds are applied in recorded order, so the last one stands, and _seedFed keeps that one or
    // stays empty if the frame had none.
    for (uint64_t seed : f.seeds) {
        eng::Random::InitState(seed);
        _seedFed = seed;
    }
    for (int k = 0; k < kKeys; ++k) {
        const bool held = f.held & (1u << k), down = f.down & (1u << k);
        const eng::Key key = eng::Key(k);
        if (down) {
            // Pressed since the last frame (and maybe already let go): press it afresh.
            eng::Input::SetKey(key, false);
            eng::Input::SetKey(key, true);
        }
        // Sets the state at the end of the frame: a key tapped between frames ("k0/1") is pressed
        // above and let go here.
        eng::Input::SetKey(key, held);
    }
    for (const Touch& t : f.touches) {
        if (t.phase == 'E' && dropEnded) continue;
        if (t.phase == 'E') {
            // A finger put down and lifted between two frames is reported once as ended.
            eng::Input::SetFinger(t.id, true, t.position);
            eng::Input::SetFinger(t.id, false, t.position);
        } else {
            // Began, Moved and Stationary are fed alike, as Input is told only that the finger is
            // down and where.
            eng::Input::SetFinger(t.id, true, t.position);
        }
    }
    return f.dt;
}
