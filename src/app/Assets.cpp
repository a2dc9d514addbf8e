#include "app/Assets.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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
            for (const auto& d : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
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

// What the sound worker hands to the main thread for one clip: the samples and a line to log there
// (the log is the main thread's).
struct ClipJob {
    std::atomic<bool> done{false};
    std::vector<int16_t> samples;
    std::string note;
    bool warning = false;
};
using JobList = std::vector<std::shared_ptr<ClipJob>>;
JobList& PendingJobs() {
    static JobList jobs;
    return jobs;
}

void MakeClip(int index, ClipJob& job, const std::string& cacheDir) {
    const std::string name = SoundSynth::GameClipName(index);
    const std::string path = cacheDir.empty() ? "" : cacheDir + "/" + name + ".pcm";
    const std::string key = SoundSynth::Revision();
    const std::size_t count =
        SoundSynth::GameClipFrames(index) * std::size_t(SoundSynth::GameClipChannels(index));
    std::string problem;
    if (!path.empty() && SoundCache::Load(path, key, count, job.samples, problem)) return;
    const auto start = std::chrono::steady_clock::now();
    job.samples = SoundSynth::GameClipSamples(index);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    if (index == SoundSynth::kMusicIndex) job.note = "sound: music made in " + std::to_string(ms) + " ms";
    if (!problem.empty()) {
        job.note = "sound: cached " + path + " ignored (" + problem + "); made it again";
        job.warning = true;
    }
    std::string saveProblem;
    if (!path.empty() && !SoundCache::Save(path, key, job.samples, saveProblem)) {
        job.note = "sound: " + name + " made, but not cached: " + saveProblem;
        job.warning = true;
    }
}

void MakeClips(const JobList& jobs, const std::string& cacheDir) {
    // On a busy machine the frames come first and the sounds join later.
    eng::Platform::LowerThisThreadsPriority();
    // In table order: the effects are quick, the music comes last.
    for (int i = 0; i < int(jobs.size()); ++i) {
        MakeClip(i, *jobs[std::size_t(i)], cacheDir);
        jobs[std::size_t(i)]->done.store(true, std::memory_order_release);
    }
}

std::shared_ptr<eng::AudioClip> DeferredClip(int index) {
    eng::AudioClip::SampleSource source;
    if (std::size_t(index) < PendingJobs().size()) {
        source = [index, job = PendingJobs()[std::size_t(index)]](std::vector<int16_t>& samples) {
            if (!eng::Platform::HasThreads() && !job->done.load(std::memory_order_acquire)) {
                // No worker: made the first time the device wants it (one wait, then it is there).
                MakeClip(index, *job, "");
                job->done.store(true, std::memory_order_release);
            }
            if (!job->done.load(std::memory_order_acquire)) return false;
            if (job->warning)
                eng::Log::Warning(job->note);
            else if (!job->note.empty())
                eng::Log::Info(job->note);
            samples = std::move(job->samples);
            return true;
        };
    }
    return eng::AudioClip::Deferred(SoundSynth::GameClipName(index), SoundSynth::GameClipFrames(index),
                                    SoundSynth::kSampleRate, SoundSynth::GameClipChannels(index),
                                    std::move(source));
}
} // namespace

void Assets::PrepareClipsInBackground(const std::string& cacheDir) {
    if (!PendingJobs().empty()) return;
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) PendingJobs().push_back(std::make_shared<ClipJob>());
    // Synthesis is plain arithmetic on buffers of our own: safe off the main thread. Detached:
    // quitting before the sounds are made must not wait for them; a cache file is only ever renamed
    // into place whole. Without threads each clip is made when the device first wants it.
    if (eng::Platform::HasThreads()) std::thread(MakeClips, PendingJobs(), cacheDir).detach();
}

const std::vector<std::shared_ptr<eng::AudioClip>>& Assets::Clips() {
    static const ClipList clips = [] {
        ClipList v;
        for (int i = 0; i < SoundSynth::kGameClipCount; ++i) v.push_back(DeferredClip(i));
        return v;
    }();
    return clips;
}
