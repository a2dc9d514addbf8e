#include "app/Assets.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <sstream>
#include <unordered_map>

#include "app/SoundCache.h"
#include "app/SoundSynth.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"

const std::string& Assets::Dir() {
    static const std::string dir = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            for (auto d : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
                if (std::filesystem::is_directory(d, ec)) return d.string();
        }
        return std::string(QUILLABY_SOURCE_DIR) + "/assets";
    }();
    return dir;
}

eng::SpriteRef Assets::Sprite(const std::string& relativePath, float width, float height) {
    static std::unordered_map<std::string, std::string> texts;
    auto it = texts.find(relativePath);
    if (it == texts.end()) {
        const std::string path = Dir() + "/" + relativePath;
        std::ifstream in(path);
        std::string svg;
        if (in) {
            std::ostringstream ss;
            ss << in.rdbuf();
            svg = ss.str();
        } else {
            eng::Log::Error("sprite " + path + ": cannot be read; drawing a placeholder");
            svg = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                  "<rect width='64' height='64' fill='#ff00ff'/></svg>";
        }
        it = texts.emplace(relativePath, std::move(svg)).first;
    }
    return eng::MakeSprite(relativePath, it->second, width, height);
}

namespace {
using ClipList = std::vector<std::shared_ptr<eng::AudioClip>>;

// The effects are quick (about 25 ms together); the music is not, so it is a deferred clip: the
// game starts without waiting for it and it joins the run once it is made.
ClipList MakeEffects() {
    ClipList v;
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i)
        v.push_back(i == SoundSynth::kMusicIndex ? nullptr : SoundSynth::MakeGameClip(i));
    return v;
}
std::future<ClipList>& PendingEffects() {
    static std::future<ClipList> pending;
    return pending;
}

// What the music's worker hands to the main thread: the samples and a line to log there (the log
// is the main thread's).
struct MusicJob {
    std::atomic<bool> done{false};
    std::vector<int16_t> samples;
    std::string note;
    bool warning = false;
};
std::shared_ptr<MusicJob>& PendingMusic() {
    static std::shared_ptr<MusicJob> job;
    return job;
}

void MakeMusic(const std::shared_ptr<MusicJob>& job, const std::string& cacheDir) {
    // Below the main thread: on a busy machine the frames come first and the music joins later.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    const std::string path = cacheDir.empty() ? "" : cacheDir + "/music.pcm";
    const std::string key = SoundSynth::MusicRevision();
    const std::size_t count = SoundSynth::MusicFrames() * SoundSynth::kMusicChannels;
    std::string problem;
    if (!path.empty() && SoundCache::Load(path, key, count, job->samples, problem)) {
        job->note = "sound: music read from the cache " + path;
    } else {
        const auto start = std::chrono::steady_clock::now();
        job->samples = SoundSynth::MusicSamples();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        job->note = "sound: music made in " + std::to_string(ms.count()) + " ms";
        std::string saveProblem;
        if (!problem.empty()) {
            job->note = "sound: cached music " + path + " ignored (" + problem + "); made it again";
            job->warning = true;
        }
        if (!path.empty() && !SoundCache::Save(path, key, job->samples, saveProblem)) {
            job->note = "sound: music made, but not cached: " + saveProblem;
            job->warning = true;
        }
    }
    job->done.store(true, std::memory_order_release);
}

std::shared_ptr<eng::AudioClip> DeferredMusic() {
    eng::AudioClip::SampleSource source;
    if (auto job = PendingMusic()) {
        source = [job](std::vector<int16_t>& samples) {
            if (!job->done.load(std::memory_order_acquire)) return false;
            if (job->warning)
                eng::Log::Warning(job->note);
            else if (!job->note.empty())
                eng::Log::Info(job->note);
            samples = std::move(job->samples);
            return true;
        };
    }
    return eng::AudioClip::Deferred(SoundSynth::GameClipName(SoundSynth::kMusicIndex),
                                    SoundSynth::MusicFrames(), SoundSynth::kSampleRate,
                                    SoundSynth::kMusicChannels, std::move(source));
}
} // namespace

void Assets::PrepareClipsInBackground(bool music, const std::string& cacheDir) {
    // Synthesis is plain arithmetic on buffers of our own: safe off the main thread. Without
    // threads the clips are made on first use instead.
    if (!eng::Platform::HasThreads()) return;
    if (!PendingEffects().valid()) PendingEffects() = std::async(std::launch::async, MakeEffects);
    if (music && !PendingMusic()) {
        PendingMusic() = std::make_shared<MusicJob>();
        // Detached: quitting before the music is made must not wait for it. A cache file is only
        // ever renamed into place whole.
        std::thread(MakeMusic, PendingMusic(), cacheDir).detach();
    }
}

const std::vector<std::shared_ptr<eng::AudioClip>>& Assets::Clips() {
    static const ClipList clips = [] {
        ClipList v = PendingEffects().valid() ? PendingEffects().get() : MakeEffects();
        v[SoundSynth::kMusicIndex] = DeferredMusic();
        return v;
    }();
    return clips;
}
