/*
 * Checks that voices follow the same rules on an open device, without one, and while a clip's
 * samples are still being made, and that clips turn down bad data with one error. The tests share
 * one process-wide AudioSystem, so the fixture closes and unpauses it around each test and gathers
 * the log in `lines`. Tests that need a device pick SDL's dummy driver through EnvVar before
 * calling Open. The others play silent voices, whose time they move on with Advance. Tone and
 * Burst build the clips in memory, so no sound files are needed.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using eng::AudioClip;
using eng::AudioSystem;
using eng::Log;
using eng::LogLevel;

// Makes a sine of about 421 Hz at the default rate (0.06 radians a frame), well below full scale.
// Tone(0.1, 2) gives 4410 frames, which is 8820 interleaved samples.
std::shared_ptr<AudioClip> Tone(double seconds, int channels = 1, int rate = 44100) {
    const auto frames = std::size_t(std::lround(seconds * rate));
    std::vector<int16_t> samples(frames * std::size_t(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t frame = i / std::size_t(channels); // every channel carries the same tone
        samples[i] = int16_t(8000.0 * std::sin(double(frame) * 0.06));
    }
    return AudioClip::FromPcm("tone", std::move(samples), rate, channels);
}

// Sets an environment variable for the scope and puts the previous value back.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : _name(name) {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // survive the change. `_old` stays empty when the variable was not set, which is not the
        // same as set to an empty string.
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    ~EnvVar() {
        // A variable that did not exist is removed again. Setting it to an empty string would
        // leave later tests with a variable they never had.
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

struct LogLine {
    LogLevel level;
    std::string text;
};

// Every test starts and ends with the device closed, and records the log lines it causes.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AudioSystem::Get().Close();
        AudioSystem::Get().SetPaused(false);
        // SDL counts the users of a subsystem, so this reads 0 only if Close gave back every hold
        // on audio.
        ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is held elsewhere";
        // Installed last, so lines logged by the Close above don't count towards the test.
        Log::SetListener([this](LogLevel level, const std::string& text) { lines.push_back({level, text}); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it is removed before the fixture is destroyed,
        // and before Close can log anything more.
        Log::SetListener({});
        AudioSystem::Get().Close();
        // Unpaused before the Advance below, because silent time stands still during a pause.
        AudioSystem::Get().SetPaused(false);
        // Forget any silent voices a test left behind.
        AudioSystem::Get().Advance(1e9);
    }
    std::vector<LogLine> lines;
};

using AudioSystemTest = AudioTest;
using AudioClipTest = AudioTest;

TEST_F(AudioSystemTest, DummyDeviceOpensAndLoopPlaysUntilStopped) {
    // SDL reads this variable when its audio starts, so it has to be set before Open.
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    auto& audio = AudioSystem::Get();
    ASSERT_TRUE(audio.Open());
    EXPECT_TRUE(audio.Available());
    EXPECT_TRUE(audio.Open()) << "opening an open device is fine";

    const int voice = audio.Play(Tone(0.05), 0.5f, true);
    EXPECT_GT(voice, 0);
    audio.SetVolume(voice, 2.0f); // clamped, not an error
    // One second is twenty lengths of the 0.05 second clip.
    audio.Advance(1.0);
    EXPECT_TRUE(audio.IsPlaying(voice)) << "a loop outlasts its clip";
    audio.Stop(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
    audio.Stop(voice); // twice is harmless

    audio.Close();
    EXPECT_FALSE(audio.Available());
    EXPECT_TRUE(lines.empty());
}

TEST_F(AudioSystemTest, DeviceKeepsClipAliveWhileItPlays) {
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    auto& audio = AudioSystem::Get();
    ASSERT_TRUE(audio.Open());
    auto clip = Tone(0.1, 2);
    // A weak pointer watches the clip without keeping it alive. After clip.reset() only the
    // playing voice can be holding it.
    std::weak_ptr<AudioClip> watch = clip;
    const int voice = audio.Play(clip, 1.0f, true);
    clip.reset();
    ASSERT_FALSE(watch.expired());
    audio.Advance(0.5);
    EXPECT_TRUE(audio.IsPlaying(voice));
    audio.Stop(voice);
    // No Advance comes between, so Stop itself must have dropped the last reference.
    EXPECT_TRUE(watch.expired()) << "a stopped voice lets its clip go";
}

TEST_F(AudioSystemTest, ClipOutlivesDeviceAndPlaysOnTheNextOne) {
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    auto& audio = AudioSystem::Get();
    auto clip = Tone(0.2);
    ASSERT_TRUE(audio.Open());
    const int before = audio.Play(clip, 1.0f, true);
    audio.Close();
    EXPECT_FALSE(audio.IsPlaying(before)) << "closing ends the device's voices";
    ASSERT_TRUE(audio.Open());
    // The same clip object plays again after a full close and open, so nothing in it may depend on
    // the device that has gone.
    const int after = audio.Play(clip, 1.0f, true);
    EXPECT_TRUE(audio.IsPlaying(after));
    audio.Stop(after);
}

TEST_F(AudioSystemTest, ImpossibleDriverRunsSilentWithOneWarning) {
    auto& audio = AudioSystem::Get();
    {
        EnvVar driver("SDL_AUDIODRIVER", "nonexistent");
        // SDL has no driver of this name, so its audio cannot start. Open reports that by
        // returning false, and play goes on with silent voices.
        EXPECT_FALSE(audio.Open());
    }
    EXPECT_FALSE(audio.Available());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    // Searching backwards from position 0 can match only at the start, which makes this a "starts
    // with" test.
    EXPECT_EQ(lines[0].text.rfind("audio: no audio device (", 0), 0u) << lines[0].text;
    EXPECT_TRUE(lines[0].text.ends_with("); the game runs silent")) << lines[0].text;
    // The comparison text has empty brackets, so a longer line must have something between them.
    EXPECT_GT(lines[0].text.size(), std::string("audio: no audio device (); the game runs silent").size())
        << "names the reason";

    auto clip = Tone(0.5);
    std::set<int> ids;
    for (int i = 0; i < 3; ++i) ids.insert(audio.Play(clip, 1.0f, false));
    EXPECT_EQ(ids.size(), 3u);
    // The set is sorted, so a positive first id means all three are positive. 0 is what Play
    // returns when there is no voice.
    EXPECT_GT(*ids.begin(), 0);
    for (int id : ids) {
        EXPECT_TRUE(audio.IsPlaying(id));
        audio.SetVolume(id, 0.2f);
        audio.Stop(id);
        EXPECT_FALSE(audio.IsPlaying(id));
    }
    // Pausing, resuming and closing without a device must not add a second warning.
    audio.SetPaused(true);
    audio.SetPaused(false);
    audio.Close();
    EXPECT_EQ(lines.size(), 1u) << "silence is reported once";
}

TEST_F(AudioSystemTest, SilentOneShotPlaysForItsLength) {
    auto& audio = AudioSystem::Get();
    const int voice = audio.Play(Tone(0.5), 1.0f, false);
    EXPECT_TRUE(audio.IsPlaying(voice));
    // 0.4 seconds is still inside the 0.5 second clip; the further 0.2 brings it to 0.6, past the
    // end.
    audio.Advance(0.4);
    EXPECT_TRUE(audio.IsPlaying(voice));
    audio.Advance(0.2);
    EXPECT_FALSE(audio.IsPlaying(voice));
    EXPECT_EQ(audio.VoiceCount(), 0u) << "finished voices are forgotten";
}

TEST_F(AudioSystemTest, SilentLoopPlaysUntilStopped) {
    auto& audio = AudioSystem::Get();
    const int voice = audio.Play(Tone(0.5), 1.0f, true);
    // 600 frames of 1/60 second make ten seconds, twenty times the clip's length.
    for (int frame = 0; frame < 600; ++frame) audio.Advance(1.0 / 60.0);
    EXPECT_TRUE(audio.IsPlaying(voice));
    audio.Stop(voice);
    EXPECT_FALSE(audio.IsPlaying(voice));
}

TEST_F(AudioSystemTest, PauseHoldsSilentTime) {
    auto& audio = AudioSystem::Get();
    const int voice = audio.Play(Tone(0.5), 1.0f, false);
    audio.SetPaused(true);
    // Two seconds would end the 0.5 second clip four times over if paused time counted.
    audio.Advance(2.0);
    EXPECT_TRUE(audio.IsPlaying(voice));
    audio.SetPaused(false);
    audio.Advance(0.6);
    EXPECT_FALSE(audio.IsPlaying(voice));
}

// A clip still being made plays silently (the game sees it playing) and a loop joins the device,
// from its start, once the samples arrive; samples of the wrong length keep it silent for good.
TEST_F(AudioSystemTest, DeferredLoopJoinsTheDeviceWhenItsSamplesArrive) {
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    auto& audio = AudioSystem::Get();
    ASSERT_TRUE(audio.Open());
    struct Case {
        const char* name;
        std::size_t samplesGiven;
        bool joins;
    };
    // 4410 frames in two channels need 8820 samples, so 100 is the wrong length.
    for (const Case c : {Case{"right length", 8820, true}, Case{"wrong length", 100, false}}) {
        SCOPED_TRACE(c.name);
        lines.clear();
        bool made = false;
        // Returning false means "not yet", and the source is asked again on a later Advance. It
        // captures `made` and `c` by reference, so the clip must not ask for samples after this
        // round of the loop.
        auto clip = AudioClip::Deferred("late", 4410, 44100, 2, [&](std::vector<int16_t>& samples) {
            if (!made) return false;
            samples.assign(c.samplesGiven, 1000);
            return true;
        });
        ASSERT_NE(clip, nullptr);
        // 4410 frames at 44100 a second, taken from the declared numbers alone.
        EXPECT_DOUBLE_EQ(clip->Length(), 0.1) << "known before the samples";
        const int voice = audio.Play(clip, 0.5f, true);
        audio.Advance(1.0 / 60);
        EXPECT_TRUE(audio.IsPlaying(voice));
        EXPECT_EQ(audio.DeviceVoiceCount(), 0u) << "nothing on the device while it is made";
        made = true;
        audio.Advance(1.0 / 60);
        // True in both cases: a refused clip goes on as a silent loop, so the game sees no
        // difference.
        EXPECT_TRUE(audio.IsPlaying(voice));
        EXPECT_EQ(audio.DeviceVoiceCount(), c.joins ? 1u : 0u);
        EXPECT_EQ(lines.size(), c.joins ? 0u : 1u);
        audio.Advance(1.0 / 60);
        EXPECT_EQ(lines.size(), c.joins ? 0u : 1u) << "refused once, not every frame";
        audio.Stop(voice);
        EXPECT_EQ(audio.DeviceVoiceCount(), 0u);
    }
    // No source at all: silent for good, without a word.
    auto never = AudioClip::Deferred("never", 4410, 44100, 2, nullptr);
    // The wrong-length case left its line here, which would spoil the check that this clip logs
    // nothing.
    lines.clear();
    const int voice = audio.Play(never, 1.0f, true);
    audio.Advance(1.0);
    EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_EQ(audio.DeviceVoiceCount(), 0u);
    EXPECT_TRUE(lines.empty());
    audio.Stop(voice);
}

TEST_F(AudioSystemTest, NullClipIsIgnored) {
    auto& audio = AudioSystem::Get();
    const std::size_t before = audio.VoiceCount();
    EXPECT_EQ(audio.Play(nullptr, 1.0f, true), 0);
    EXPECT_EQ(audio.VoiceCount(), before);
    // The id 0 stands for no voice, so a caller may pass the result of an ignored Play to
    // IsPlaying and Stop without checking it.
    EXPECT_FALSE(audio.IsPlaying(0));
    audio.Stop(0);
    EXPECT_TRUE(lines.empty());
}

// A clip at `peak` of full scale that decays to silence over its length, like a blast.
std::shared_ptr<AudioClip> Burst(double seconds, float peak) {
    const auto frames = std::size_t(std::lround(seconds * 44100));
    std::vector<int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double fade = 1.0 - double(i) / double(frames);
        // The phase of a quarter turn starts the sine at its crest, so the very first sample is
        // the loudest: 32767 times 0.7 is about 22936.
        samples[i] = int16_t(32767.0 * peak * fade * std::sin(double(i) * 0.05 + 1.5707963));
    }
    return AudioClip::FromPcm("burst", std::move(samples), 44100, 1);
}

TEST_F(AudioClipTest, PeakFromIsTheLoudestSampleStillToCome) {
    auto clip = Burst(1.0, 0.7f);
    EXPECT_NEAR(clip->PeakFrom(0), 0.7f, 0.01f);
    // Halfway through, the fade is 0.5, so the peak left is 0.7 times 0.5. The margin allows for
    // the next crest coming slightly later.
    EXPECT_NEAR(clip->PeakFrom(0.5), 0.35f, 0.02f);
    EXPECT_LT(clip->PeakFrom(0.95), 0.06f);
    // Past the end there is nothing left to hear, and the answer is 0 rather than an error.
    EXPECT_EQ(clip->PeakFrom(1.5), 0.0f);
}

TEST_F(AudioClipTest, LengthComesFromFramesAndRate) {
    struct Case {
        std::size_t samples;
        int rate, channels;
        double seconds;
    };
    // Length is samples divided by channels, then by rate: 44100 stereo samples are 22050 frames,
    // or 0.5 seconds. An empty clip is valid and has length 0.
    const Case cases[] = {
        {22050, 44100, 1, 0.5}, {44100, 44100, 2, 0.5}, {16000, 16000, 1, 1.0}, {0, 44100, 1, 0.0}};
    for (const Case& c : cases) {
        auto clip = AudioClip::FromPcm("c", std::vector<int16_t>(c.samples, 100), c.rate, c.channels);
        ASSERT_TRUE(clip);
        EXPECT_DOUBLE_EQ(clip->Length(), c.seconds) << c.samples << " samples, " << c.channels << " ch";
        EXPECT_EQ(clip->Name(), "c");
    }
}

TEST_F(AudioClipTest, BadPcmIsRefusedWithOneErrorNamingTheClip) {
    struct Case {
        std::size_t samples;
        int rate, channels;
    };
    // In turn: too many channels, none, a zero rate, a negative rate, and 101 samples in stereo,
    // which leaves half a frame over.
    const Case cases[] = {{100, 44100, 3}, {100, 44100, 0}, {100, 0, 1}, {100, -44100, 1}, {101, 44100, 2}};
    for (const Case& c : cases) {
        // Cleared each round, so the count below belongs to this case alone.
        lines.clear();
        EXPECT_FALSE(AudioClip::FromPcm("broken", std::vector<int16_t>(c.samples), c.rate, c.channels));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_NE(lines[0].text.find("'broken'"), std::string::npos) << lines[0].text;
    }
}

TEST_F(AudioClipTest, WavFileRoundTripsAndBadFilesAreNamed) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("quillaby-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto original = Tone(0.25, 2, 22050);
    const auto wav = original->EncodeWav();
    const auto good = (dir / "tone.wav").string();
    // The temporary stream closes at the end of the statement, so the whole file is written before
    // it is loaded.
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    const auto junk = (dir / "junk.wav").string();
    std::ofstream(junk) << "not a wave file";

    auto loaded = AudioClip::FromWavFile(good);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Channels(), 2);
    EXPECT_EQ(loaded->SampleRate(), 22050);
    // Compared with the original and not with 0.25, because 0.25 times 22050 is 5512.5 and Tone
    // rounds it to 5513 whole frames.
    EXPECT_DOUBLE_EQ(loaded->Length(), original->Length());
    EXPECT_EQ(loaded->samples(), original->samples());
    EXPECT_TRUE(lines.empty());

    // One file exists without being a wave file, the other does not exist; both must give no clip
    // and a single error containing the path.
    for (const std::string& bad : {junk, (dir / "missing.wav").string()}) {
        lines.clear();
        EXPECT_FALSE(AudioClip::FromWavFile(bad));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_NE(lines[0].text.find(bad), std::string::npos) << lines[0].text;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
