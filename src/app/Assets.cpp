#include "app/Assets.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unordered_map>

#include "app/SoundSynth.h"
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
ClipList MakeClips() {
    ClipList v;
    for (int i = 0; i < SoundSynth::kGameClipCount; ++i) v.push_back(SoundSynth::MakeGameClip(i));
    return v;
}
std::future<ClipList>& PendingClips() {
    static std::future<ClipList> pending;
    return pending;
}
} // namespace

void Assets::PrepareClipsInBackground() {
    // Synthesis is plain arithmetic on buffers of our own: safe off the main thread. Without
    // threads the clips are made on first use instead.
    if (!eng::Platform::HasThreads()) return;
    if (!PendingClips().valid()) PendingClips() = std::async(std::launch::async, MakeClips);
}

const std::vector<std::shared_ptr<eng::AudioClip>>& Assets::Clips() {
    static const ClipList clips = [] {
        return PendingClips().valid() ? PendingClips().get() : MakeClips();
    }();
    return clips;
}
