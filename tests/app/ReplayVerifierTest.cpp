// Run verification: a one-run session's recording made by the real program (autopilot, --record; its
// run has a continue) and a later run's own recording (--record-runs) replay to their scores; each kind
// of tampering with either is refused with its reason, never a crash or a stall.
#include "app/ReplayVerifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "support/CaseNames.h"

namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Records runs of the autopilot with the real program into a fresh folder: the session's recording,
// or with file "runs/run-N.rec" run N's own.
std::string Record(int runs, int seed, const std::string& file = "run.rec") {
    char tmpl[] = "/tmp/quillaby-verify-XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const fs::path dir = tmpl;
    fs::create_directory(dir / "runs");
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
                            " --headless --autoplay --runs " + std::to_string(runs) + " --seed " +
                            std::to_string(seed) + " --data-dir " + (dir / "data").string() + " --record " +
                            (dir / "run.rec").string() + " --record-runs " + (dir / "runs").string() +
                            " > /dev/null 2>&1";
    std::string text = std::system(cmd.c_str()) == 0 ? ReadAll(dir / file) : "";
    fs::remove_all(dir);
    return text;
}

// Index of the first frame line and of the "end" line.
size_t FirstFrame(const std::vector<std::string>& l) {
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] == "frames") return i + 1;
    return l.size();
}
size_t EndLine(const std::vector<std::string>& l) {
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].rfind("end ", 0) == 0) return i;
    return l.size();
}

class ReplayVerifierTest : public ::testing::Test {
  protected:
    // Recorded once per process, when first needed (ctest runs each case in a process of its own).
    static const std::string& One() {
        static const std::string text = Record(1, 7);
        return text;
    }
    static const std::string& Two() {
        static const std::string text = Record(2, 7);
        return text;
    }
    // The second run of that session, its own recording from its Play.
    static const std::string& Second() {
        static const std::string text = Record(2, 7, "runs/run-2.rec");
        return text;
    }
    void SetUp() override {
        eng::Log::SetStderrEnabled(false);
        // The replays' own lines are dropped, not kept for the process's first listener.
        eng::Log::SetListener([](eng::LogLevel, const std::string&) {});
        one = &One();
        ASSERT_FALSE(one->empty()) << "the program did not record a run";
        std::string error;
        ASSERT_TRUE(verifier.Load(std::string(QUILLABY_SOURCE_DIR) + "/config", error)) << error;
    }
    static int RecordedScore(const std::string& text) {
        for (const auto& line : Lines(text))
            if (line.rfind("result ", 0) == 0) {
                std::istringstream words(line.substr(7));
                int run = 0, score = -1;
                words >> run >> score;
                return score;
            }
        return -1;
    }
    void TearDown() override {
        eng::Log::SetListener({});
        eng::Log::SetStderrEnabled(true);
    }
    const std::string* one = nullptr;
    ReplayVerifier verifier;
};

TEST_F(ReplayVerifierTest, AOneRunSessionRecordingVerifiesToItsScore) {
    const RunVerdict v = verifier.Verify(*one);
    EXPECT_TRUE(v.verified) << v.reason;
    EXPECT_EQ(v.reason, "");
    EXPECT_EQ(v.score, RecordedScore(*one));
    EXPECT_GT(v.frames, 60);
    EXPECT_TRUE(v.cause == "length" || v.cause == "gameKiller") << v.cause;
    // The same verifier again, from scratch: nothing of the last replay is left over.
    const RunVerdict again = verifier.Verify(*one, v.score);
    EXPECT_TRUE(again.verified) << again.reason;
    EXPECT_EQ(again.frames, v.frames);
}

struct Tamper {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    std::optional<int> claimDelta; // a claimed score this far from the recorded one
    std::string player;            // the player the service expects
    std::string reasonStarts;
    const char* runReasonStarts = nullptr; // for a run's own recording, when it differs
};

std::string EditLines(const std::string& text, const std::function<void(std::vector<std::string>&)>& f) {
    auto lines = Lines(text);
    f(lines);
    return Join(lines);
}

// Turns the first leftward step of the finger in the middle of the run into a long step right (a
// step the head cannot have taken against the screen's right edge): every later position follows
// from it.
std::string OneInputChanged(const std::string& text) {
    return EditLines(text, [](std::vector<std::string>& l) {
        const size_t from = FirstFrame(l) + (EndLine(l) - FirstFrame(l)) / 3;
        for (size_t i = from; i < l.size(); ++i) {
            const size_t at = l[i].find(":M:-");
            if (at == std::string::npos) continue;
            const size_t comma = l[i].find(',', at);
            l[i] = l[i].substr(0, at + 3) + "+150" + l[i].substr(comma);
            return;
        }
    });
}

// The recording with its header line that starts with `key` written as `line`.
std::function<std::string(const std::string&)> HeaderLineAs(std::string key, std::string line) {
    return [key = std::move(key), line = std::move(line)](const std::string& t) {
        return EditLines(t, [&](std::vector<std::string>& l) {
            for (auto& each : l)
                if (each.rfind(key, 0) == 0) each = line;
        });
    };
}

const Tamper kTampers[] = {
    {"ScoreClaimedHigher", [](const std::string& t) { return t; }, 268, "", "replayed to "},
    {"ResultLineEdited",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             for (auto& line : l)
                 if (line.rfind("result ", 0) == 0) {
                     std::istringstream w(line.substr(7));
                     int run, score;
                     std::string rest;
                     w >> run >> score;
                     std::getline(w, rest);
                     line = "result " + std::to_string(run) + " " + std::to_string(score + 268) + rest;
                 }
         });
     },
     268, "", "replayed to "},
    {"OneInputChanged", OneInputChanged, std::nullopt, "", "replayed "},
    {"FramesCutFromTheMiddle",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             const size_t first = FirstFrame(l), end = EndLine(l);
             const size_t from = first + (end - first) / 2;
             const size_t n = std::min<size_t>(40, end - from - 1);
             l.erase(l.begin() + long(from), l.begin() + long(from + n));
             // The frame count is fixed up, as a careful cheat would.
             long frames = 0;
             for (size_t i = first; l[i].rfind("result ", 0) != 0 && l[i].rfind("end ", 0) != 0; ++i)
                 frames += l[i][0] == '*' ? std::stol(l[i].substr(1)) : 1;
             l[EndLine(l)] = "end " + std::to_string(frames);
         });
     },
     std::nullopt, "", ""},
    {"FramesCutAtTheEnd",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) { l.erase(l.begin() + long(EndLine(l)) - 30); });
     },
     std::nullopt, "", "damaged recording"},
    {"Truncated", [](const std::string& t) { return t.substr(0, t.size() / 2); }, std::nullopt, "",
     "damaged recording"},
    {"AnotherConfig", HeaderLineAs("config ", "config 0123456789abcdef"), std::nullopt, "",
     "recorded with another config"},
    // A screen no phone has would ask the replay for a picture of that size.
    {"OutputOfNoScreen", HeaderLineAs("size ", "size 100000 100000"), std::nullopt, "", "damaged recording"},
    {"AnotherPlayersRecording",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) { l.insert(l.begin() + 2, "player p-alice"); });
     },
     std::nullopt, "p-bob", "recorded by another player"},
    {"NoPlayerNamed", [](const std::string& t) { return t; }, std::nullopt, "p-bob",
     "the recording names no player"},
    {"Huge", [](const std::string& t) { return t + std::string(1 << 20, '.'); }, std::nullopt, "",
     "recording too large"},
    {"Binary",
     [](const std::string&) {
         std::mt19937 rng(3);
         std::string bytes(4096, '\0');
         for (char& c : bytes) c = char(rng());
         return bytes;
     },
     std::nullopt, "", "damaged recording"},
    {"BinaryAfterTheHeader",
     [](const std::string& t) {
         std::string out = t.substr(0, t.find("frames\n") + 7);
         for (int i = 0; i < 2000; ++i) out += char(i * 37);
         return out;
     },
     std::nullopt, "", "damaged recording"},
    {"RepeatAskingForBillionsOfFrames",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             l.insert(l.begin() + long(FirstFrame(l)) + 1, "*100000000");
             l[EndLine(l)] = "end 100000900";
         });
     },
     std::nullopt, "", "damaged recording"},
    {"SessionTooLong",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             // Four-second frames: over two hours in a few lines.
             const size_t first = FirstFrame(l);
             l.insert(l.begin() + long(first), {"t4", "*1900", "t0.016666668"});
             l[EndLine(l)] = "end " + std::to_string(std::stol(l[EndLine(l)].substr(4)) + 1902);
         });
     },
     std::nullopt, "", "session over 120 minutes", "recording over 120 minutes"},
    {"RunDoesNotEnd",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             const size_t first = FirstFrame(l);
             // Only the first frames, the run's result kept.
             std::vector<std::string> kept(l.begin(), l.begin() + long(first) + 10);
             for (size_t i = first; i < l.size(); ++i)
                 if (l[i].rfind("result ", 0) == 0) kept.push_back(l[i]);
             long frames = 0;
             for (size_t i = first; i < first + 10; ++i)
                 frames += l[i][0] == '*' ? std::stol(l[i].substr(1)) : 1;
             kept.push_back("end " + std::to_string(frames));
             l = kept;
         });
     },
     std::nullopt, "", "the run does not end in its recording"},
    {"ScreenSizeOfNoScreen",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             for (auto& line : l)
                 if (line.rfind("size ", 0) == 0) line = "size 0 2000000000";
         });
     },
     std::nullopt, "", "damaged recording"},
    {"Empty", [](const std::string&) { return std::string(); }, std::nullopt, "", "damaged recording"},
    {"CauseOfControlBytes",
     [](const std::string& t) {
         return EditLines(t, [](std::vector<std::string>& l) {
             for (auto& line : l)
                 if (line.rfind("result ", 0) == 0)
                     line = line.substr(0, line.rfind(' ') + 1) + "\x1b[2Jlength";
         });
     },
     std::nullopt, "", "damaged recording"},
};

// Each tampering, with a one-run session's recording and with a later run's own.
struct FormTamper {
    std::string name;
    const Tamper* tamper;
    bool ofRun;
};
void PrintTo(const FormTamper& t, std::ostream* os) { *os << t.name; }
std::vector<FormTamper> FormTampers() {
    std::vector<FormTamper> all;
    for (const Tamper& t : kTampers) {
        all.push_back({std::string("Session") + t.name, &t, false});
        all.push_back({std::string("Run") + t.name, &t, true});
    }
    return all;
}

class RunTamperTest : public ReplayVerifierTest, public ::testing::WithParamInterface<FormTamper> {};

TEST_P(RunTamperTest, IsRefusedWithItsReason) {
    const Tamper& t = *GetParam().tamper;
    const std::string& original = GetParam().ofRun ? Second() : *one;
    ASSERT_EQ(original.rfind(GetParam().ofRun ? "quillaby-replay 2\n" : "quillaby-replay 1\n", 0), 0u);
    const std::string text = t.edit(original);
    std::optional<int> claim;
    if (t.claimDelta) claim = RecordedScore(original) + *t.claimDelta;
    const auto started = std::chrono::steady_clock::now();
    const RunVerdict v = verifier.Verify(text, claim, t.player);
    for (char c : v.reason) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "unprintable in: " << v.reason;
    EXPECT_FALSE(v.verified);
    EXPECT_FALSE(v.reason.empty());
    const std::string reason = GetParam().ofRun && t.runReasonStarts ? t.runReasonStarts : t.reasonStarts;
    EXPECT_EQ(v.reason.rfind(reason, 0), 0u) << v.reason;
    EXPECT_EQ(v.reason.find('\n'), std::string::npos) << v.reason;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 10.0);
}

INSTANTIATE_TEST_SUITE_P(Tampered, RunTamperTest, ::testing::ValuesIn(FormTampers()), CaseName());

TEST_F(ReplayVerifierTest, ScoreClaimedOverAnEditedResultNamesBoth) {
    const int score = RecordedScore(*one);
    const RunVerdict v = verifier.Verify(*one, score + 268);
    EXPECT_EQ(v.reason, "replayed to " + std::to_string(score) + ", not " + std::to_string(score + 268));
}

TEST_F(ReplayVerifierTest, ASessionOfTwoRunsProvesItsLastRun) {
    ASSERT_FALSE(Two().empty());
    const RunVerdict v = verifier.Verify(Two());
    EXPECT_TRUE(v.verified) << v.reason;
    const auto lines = Lines(Two());
    int last = -1;
    for (const auto& l : lines)
        if (l.rfind("result 2 ", 0) == 0) last = std::stoi(l.substr(9));
    EXPECT_EQ(v.score, last);
    // The first run's result edited: the second run's proof fails with it.
    std::string edited = Two();
    const size_t at = edited.find("\nresult 1 ") + 10;
    edited.insert(at, "1");
    EXPECT_EQ(verifier.Verify(edited).reason.rfind("run 1 of the session replayed otherwise", 0), 0u)
        << verifier.Verify(edited).reason;
}

TEST_F(ReplayVerifierTest, ARunsOwnRecordingProvesItAlone) {
    ASSERT_EQ(Second().rfind("quillaby-replay 2\n", 0), 0u) << "the second run starts with the ads at rest";
    const RunVerdict v = verifier.Verify(Second());
    EXPECT_TRUE(v.verified) << v.reason;
    EXPECT_EQ(v.score, RecordedScore(Second()));
    // The same run as the session's last, at the cost of its own frames.
    const RunVerdict session = verifier.Verify(Two());
    EXPECT_EQ(v.score, session.score);
    EXPECT_EQ(v.frames, session.frames);
    EXPECT_LT(Second().size(), Two().size());
    EXPECT_NE(PlayDigest(Second()), PlayDigest(Two()));
}

// A run's header is a run's: its lines in a session's recording, or a run's recording with the
// results of two, are no recording of ours.
TEST_F(ReplayVerifierTest, RunAndSessionHeadersDoNotMix) {
    const std::string sessionWithPlays =
        EditLines(*one, [](std::vector<std::string>& l) { l.insert(l.begin() + 2, "plays 3"); });
    EXPECT_EQ(verifier.Verify(sessionWithPlays).reason.rfind("damaged recording", 0), 0u);
    const std::string twoResults = EditLines(Second(), [](std::vector<std::string>& l) {
        const size_t end = EndLine(l);
        l.insert(l.begin() + long(end), l[end - 1]);
    });
    EXPECT_EQ(verifier.Verify(twoResults).reason.rfind("damaged recording", 0), 0u)
        << verifier.Verify(twoResults).reason;
    for (const char* bad :
         {"clock nan 0x0p+0 1 0", "clock 0x1p+60 0x0p+0 1 0", "clock 0x0p+0 0x0p+0 2 0",
          "clock 0x0p+0 0x0p+0 0.5 0", "clock 0x0p+0 0x0p+0 1 -5", "plays -7", "step 0x1p+3", "step"}) {
        const std::string key = std::string(bad).substr(0, std::string(bad).find(' '));
        const std::string edited = EditLines(Second(), [&](std::vector<std::string>& l) {
            for (auto& line : l)
                if (line.rfind(key + " ", 0) == 0) line = bad;
        });
        EXPECT_EQ(verifier.Verify(edited).reason.rfind("damaged recording", 0), 0u)
            << bad << ": " << verifier.Verify(edited).reason;
    }
}

TEST_F(ReplayVerifierTest, ARunPastItsGameTimeIsRefused) {
    verifier.limits.maxGameSeconds = 20;
    EXPECT_EQ(verifier.Verify(*one).reason, "run over 20 seconds");
}

TEST_F(ReplayVerifierTest, AReplayPastItsTimeBudgetIsRefused) {
    verifier.limits.maxWallSeconds = 0;
    EXPECT_EQ(verifier.Verify(*one).reason, "replay over its time budget");
}

TEST_F(ReplayVerifierTest, APlayerNamedInTheRecordingVerifiesForThatPlayer) {
    const std::string named = EditLines(*one, [](std::vector<std::string>& l) {
        l.insert(l.begin() + 2, "player p-alice");
        l.insert(l.begin() + 3, "run r-1");
    });
    const RunVerdict v = verifier.Verify(named, RecordedScore(*one), "p-alice");
    EXPECT_TRUE(v.verified) << v.reason;
}

TEST_F(ReplayVerifierTest, PlayDigestIgnoresWhoSentTheRunButNotWhatWasPlayed) {
    const std::string resent = EditLines(*one, [](std::vector<std::string>& l) {
        l.insert(l.begin() + 2, "player p-mallory");
        l.insert(l.begin() + 3, "run r-99");
    });
    EXPECT_EQ(PlayDigest(resent), PlayDigest(*one));
    EXPECT_NE(PlayDigest(OneInputChanged(*one)), PlayDigest(*one));
    EXPECT_NE(PlayDigest(Two()), PlayDigest(*one));
}

} // namespace
