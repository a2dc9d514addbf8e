// Large first-frame pictures kept between starts: read back exactly as made, and never trusted when
// the file is another picture's, damaged, cut or padded.
#include "platform/engine/Log.h"
#include "platform/render/PictureCache.h"
#include "platform/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A full-screen picture with detail everywhere (a rasterised gradient), as the background tiles are.
const std::string kTile =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="160"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#123456"/><stop offset="1" stop-color="#fedcba"/></linearGradient></defs><rect width="90" height="160" fill="url(#g)"/><circle cx="45" cy="80" r="30" fill="#ff8800"/></svg>)svg";
// Both sides are six times the tile's own 90 x 160, so Stretch keeps its proportions.
constexpr int kW = 540, kH = 960; // well above the size kept

// A folder name of this process's own, by process id and test name, so tests running side by side
// do not share files. It has to be built inside a running test, since current_test_info() is null
// elsewhere. The folder itself is not made here.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("quillaby-pictures-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The error_code form does not throw, so a folder that was never made, or cannot be removed,
    // does not end the run from a destructor.
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Keeps warning lines while it lives. The listener holds `this`, so the object must stay where it
// was built, and the destructor takes the listener off before `lines` goes. It leaves no listener
// behind rather than putting back an earlier one, so two of these cannot be nested.
struct Warnings {
    std::vector<std::string> lines;
    Warnings() {
        Log::SetListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Warning) lines.push_back(line);
        });
    }
    ~Warnings() { Log::SetListener({}); }
};

// A first frame of one renderer drawing the tile: what it made and read back, and its pixels.
struct FirstFrame {
    std::size_t rasterised = 0, loaded = 0;
    std::vector<std::uint32_t> pixels;
};
// Plays one program start. The renderer is new on each call, so the folder is all that carries
// over between calls. The first LoadSvg merely notes the picture, MakeGatheredSvgs makes or reads
// it, and the second LoadSvg fetches it for drawing. If the renderer or the tile fails, the counts
// stay 0 and the pixels empty, which the callers' checks catch.
FirstFrame Start(const std::string& folder) {
    FirstFrame f;
    auto r = Renderer::CreateOffscreen(kW, kH);
    if (!r) return f;
    r->SetPictureCache(folder);
    r->GatherSvgs();
    r->LoadSvg(kTile, kW, kH, "tile", Renderer::SvgFit::Stretch);
    r->MakeGatheredSvgs();
    auto tile = r->LoadSvg(kTile, kW, kH, "tile", Renderer::SvgFit::Stretch);
    if (!tile) return f;
    r->DrawTexture(*tile, kW / 2.0f, kH / 2.0f, kW, kH);
    f.rasterised = r->SvgRasterisedCount();
    f.loaded = r->SvgLoadedCount();
    // One 32-bit value a pixel, rows packed without gaps: the pitch handed to SDL is 540 * 4 =
    // 2160 bytes.
    f.pixels.resize(std::size_t(kW) * kH);
    SDL_RenderReadPixels(static_cast<SDL_Renderer*>(r->SdlRenderer()), nullptr, SDL_PIXELFORMAT_ARGB8888,
                         f.pixels.data(), kW * 4);
    return f;
}

} // namespace

TEST(PictureCacheTest, AFirstFramesLargePictureIsReadBackOnTheNextStartExactlyAsMade) {
    Folder folder;
    const FirstFrame first = Start(folder.path.string());
    ASSERT_EQ(first.rasterised, 1u);
    EXPECT_EQ(first.loaded, 0u);
    const PictureCache cache(folder.path.string());
    // The key has to match the one the renderer builds for the Stretch load in Start, or PathOf
    // would name a different file.
    EXPECT_TRUE(std::filesystem::exists(cache.PathOf({kTile, kW, kH, true, false})));

    // A second renderer with the same folder: the counts swap from one made and none read to none
    // made and one read.
    const FirstFrame second = Start(folder.path.string());
    EXPECT_EQ(second.rasterised, 0u);
    EXPECT_EQ(second.loaded, 1u);
    EXPECT_EQ(second.pixels, first.pixels);

    // Without a folder nothing is kept or read.
    const FirstFrame none = Start("");
    EXPECT_EQ(none.rasterised, 1u);
    EXPECT_EQ(none.pixels, first.pixels);
}

TEST(PictureCacheTest, AFileThatIsNotThePictureIsRefusedAndTheRealOneMadeAgain) {
    Folder folder;
    const PictureCache cache(folder.path.string());
    const PictureCache::Key key{kTile, kW, kH, true, false};
    const std::string path = cache.PathOf(key);
    const FirstFrame made = Start(folder.path.string());
    // The bytes of a valid file, kept so that each case below spoils a fresh copy of them.
    std::vector<char> good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The pixels alone take 540 * 960 * 4 = 2,073,600 bytes. This also stops the test when the
    // first start kept nothing, before the cases index into the bytes or drop 100 of them.
    ASSERT_GT(good.size(), std::size_t(kW) * kH * 4);

    // `spoil` changes the file's bytes in place; `problem` is a piece of the message Load must
    // give for it.
    struct Case {
        const char* name;
        std::function<void(std::vector<char>&)> spoil;
        const char* problem;
    };
    const Case cases[] = {
        {"a pixel flipped", [](std::vector<char>& f) { f[f.size() / 2] ^= 0x10; }, "damaged"},
        {"cut short", [](std::vector<char>& f) { f.resize(f.size() - 100); }, "cut short"},
        {"padded", [](std::vector<char>& f) { f.push_back(0); }, "longer"},
        {"not ours", [](std::vector<char>& f) { std::memcpy(f.data(), "GIF89a..", 8); },
         "not a picture file"},
        {"another picture's", [](std::vector<char>& f) { f[32] ^= 1; }, "another picture"},
        {"empty", [](std::vector<char>& f) { f.clear(); }, "not a picture file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bad = good;
        c.spoil(bad);
        {
            // The enclosing block closes the stream, so the whole file is written before Load
            // opens it.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bad.data(), std::streamsize(bad.size()));
        }
        std::string problem;
        SDL_Surface* s = cache.Load(key, problem);
        EXPECT_EQ(s, nullptr);
        // Reached with a surface just when the check above has failed; freeing it keeps that
        // failure from adding a leak.
        if (s) SDL_FreeSurface(s);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;

        // A start meets it: one warning naming the picture, the picture made again and kept anew.
        Warnings warnings;
        const FirstFrame again = Start(folder.path.string());
        EXPECT_EQ(again.rasterised, 1u);
        EXPECT_EQ(again.pixels, made.pixels);
        ASSERT_EQ(warnings.lines.size(), 1u);
        EXPECT_NE(warnings.lines[0].find("tile"), std::string::npos) << warnings.lines[0];
        // One more start reads the file the last one wrote, which shows the spoilt file was
        // replaced and not merely passed over.
        EXPECT_EQ(Start(folder.path.string()).loaded, 1u);
    }
}

TEST(PictureCacheTest, TheFolderKeepsTheMostRecentlyUsedPictures) {
    Folder folder;
    const PictureCache cache(folder.path.string());
    // One surface serves all the saves, since the files are told apart by key and not by pixels.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    const std::string svg = "<svg/>";
    std::string problem;
    // Four more than the folder may hold, so four have to go.
    const std::size_t made = PictureCache::kMaxFiles + 4;
    for (std::size_t i = 0; i < made; ++i) {
        // Eight by eight, saved under sizes of its own: the folder sees as many pictures.
        const PictureCache::Key key{svg, 8, 8, i % 2 == 0, false};
        // Each added space makes another source text, and so another key. At i = 0 nothing is
        // added and the flag is true, so that key equals `first` below.
        const std::string text = svg + std::string(i, ' ');
        PictureCache::Key named = key;
        named.svg = text;
        ASSERT_TRUE(cache.Save(named, s, problem)) << problem;
        // The first one is read back each time: in use, it stays.
        if (i > 0) {
            const PictureCache::Key first{svg, 8, 8, true, false};
            SDL_Surface* back = cache.Load(first, problem);
            EXPECT_NE(back, nullptr) << i << ": " << problem;
            if (back) SDL_FreeSurface(back);
        }
    }
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path))
        files += e.path().extension() == ".pict";
    // Equality checks both ways: old files are dropped, and no more of them than needed.
    EXPECT_EQ(files, PictureCache::kMaxFiles);

    // A folder that cannot be made: false, saying why.
    const PictureCache nowhere("/proc/quillaby-pictures");
    // /proc takes no new folders, even from root, so this fails whoever runs the test.
    EXPECT_FALSE(nowhere.Save({svg, 8, 8, true, false}, s, problem));
    EXPECT_FALSE(problem.empty());
    SDL_FreeSurface(s);
}
