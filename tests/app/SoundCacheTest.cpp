/*
 * Saves samples to a cache file and loads them back, checking that a load gives either exactly
 * what was saved or a refusal that leaves the caller's samples alone. A file is accepted only for
 * the same key and sample count it was saved with. One test makes the round trip with the real
 * music; the other spoils a good file in several ways and saves over it after each refusal. Every
 * test works in its own temporary directory, removed afterwards.
 */
#include "app/SoundCache.h"
#include "app/SoundSynth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class SoundCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/quillaby-cache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // "sub" does not exist yet, so the first Save has to create the directory as well as the
        // file.
        path = dir + "/sub/music.pcm";
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string ReadAll() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteAll(const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before Load opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string dir, path;
};

// What the music worker relies on: the cache gives back exactly what a fresh synthesis makes.
TEST_F(SoundCacheTest, CachedMusicEqualsAFreshSynthesis) {
    const std::vector<int16_t> fresh = SoundSynth::MusicSamples();
    std::string problem;
    ASSERT_TRUE(SoundCache::Save(path, SoundSynth::Revision(), fresh, problem)) << problem;
    std::vector<int16_t> cached;
    // The count is in samples, not frames: for music it is frames times channels, as the last
    // check spells out.
    ASSERT_TRUE(SoundCache::Load(path, SoundSynth::Revision(), fresh.size(), cached, problem)) << problem;
    EXPECT_EQ(cached, fresh);
    EXPECT_EQ(cached, SoundSynth::MakeGameClip(SoundSynth::kMusicIndex)->samples());
    EXPECT_EQ(fresh.size(), SoundSynth::MusicFrames() * SoundSynth::kMusicChannels);
}

// Any file that is not this build's whole cache is refused with a reason, and the samples handed in
// stay untouched; the next save replaces it.
TEST_F(SoundCacheTest, DamagedOrForeignFilesAreRefusedAndReplaced) {
    const std::vector<int16_t> samples{1, -2, 3, -4, 5, -6, 7, -8};
    std::string problem;
    ASSERT_TRUE(SoundCache::Save(path, "build A", samples, problem)) << problem;
    const std::string good = ReadAll();
    // damage turns the good file's bytes into the ones to write; key and count are what Load then
    // asks for.
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        const char* key;
        std::size_t count;
    };
    // The first two cases leave the file intact and ask for something else; the others ask
    // correctly for a spoilt file.
    const Case cases[] = {
        {"another build", [](const std::string& f) { return f; }, "build B", samples.size()},
        {"another length", [](const std::string& f) { return f; }, "build A", samples.size() + 2},
        {"flipped sample byte",
         [](const std::string& in) {
             std::string f = in;
             // The file keeps its length, so only a check on the content can notice this.
             f[f.size() - 3] ^= 0x40;
             return f;
         },
         "build A", samples.size()},
        {"cut short", [](const std::string& f) { return f.substr(0, f.size() - 5); }, "build A",
         samples.size()},
        {"cut in the header", [](const std::string& f) { return f.substr(0, 10); }, "build A",
         samples.size()},
        {"overlong", [](const std::string& f) { return f + "xx"; }, "build A", samples.size()},
        {"not a cache", [](const std::string&) { return std::string("RIFF....WAVEfmt "); }, "build A",
         samples.size()},
        {"empty", [](const std::string&) { return std::string(); }, "build A", samples.size()},
        {"huge key length",
         [](const std::string& in) {
             std::string f = in;
             f[8] = '\xff';
             f[9] = '\xff';
             return f;
         },
         "build A", samples.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(c.damage(good));
        // The 42 is a marker: a Load that cleared or filled the vector before it had finished
        // checking would lose it.
        std::vector<int16_t> out{42};
        EXPECT_FALSE(SoundCache::Load(path, c.key, c.count, out, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(out, std::vector<int16_t>{42});
        // The bad file is still in place, so Save has to overwrite it. The load after it must
        // replace the 42, not append to it.
        ASSERT_TRUE(SoundCache::Save(path, "build A", samples, problem)) << problem;
        ASSERT_TRUE(SoundCache::Load(path, "build A", samples.size(), out, problem)) << problem;
        EXPECT_EQ(out, samples);
    }
    std::vector<int16_t> out;
    // Both this and a bad file return false; the caller tells them apart by whether the problem
    // text is empty.
    EXPECT_FALSE(SoundCache::Load(dir + "/absent.pcm", "build A", 8, out, problem));
    EXPECT_TRUE(problem.empty()) << "no file yet is not a problem";
    // Directories cannot be created under /proc, even by root, which makes this a dependable way
    // to have Save fail.
    EXPECT_FALSE(SoundCache::Save("/proc/quillaby/music.pcm", "build A", samples, problem));
    EXPECT_FALSE(problem.empty());
}

} // namespace
