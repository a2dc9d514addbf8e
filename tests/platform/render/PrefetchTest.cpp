// Pictures made ahead on the renderer's worker: the frame that first shows them does not rasterise
// them, the cache takes them only into room it has, and a page's images and texts are made before
// the page shows.
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "platform/loop/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/SpritePreload.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldRenderer.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIImage.h"
#include "support/UIFixture.h"

using namespace eng;

namespace {

const std::string kStripes = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                             R"(<rect width="5" height="10" fill="#ff0000"/>)"
                             R"(<rect x="5" width="5" height="10" fill="#0000ff"/></svg>)";

// Frames until the worker's pictures have joined the cache (or five seconds).
template <class Done> bool FramesUntil(Renderer& r, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        r.BeginFrame();
    }
    return true;
}

class PrefetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Platform::HasThreads()) GTEST_SKIP() << "no threads: nothing is made ahead";
        r = Renderer::CreateOffscreen(64, 64);
        ASSERT_NE(r, nullptr);
        r->SetPrefetching(true);
        ASSERT_TRUE(r->Prefetching());
    }
    std::unique_ptr<Renderer> r;
};

TEST_F(PrefetchTest, APictureMadeAheadIsTheOneDrawnWithoutRasterising) {
    ASSERT_TRUE(r->Prefetch(kStripes, 40, 30));
    EXPECT_TRUE(r->Prefetch(kStripes, 40, 30)) << "on its way: asked again, nothing more is queued";
    ASSERT_TRUE(FramesUntil(*r, [&] { return r->SvgPrefetchedCount() == 1; }));
    const std::size_t made = r->SvgRasterisedCount();
    auto ahead = r->LoadSvg(kStripes, 40, 30, "stripes", Renderer::SvgFit::Stretch);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(r->SvgRasterisedCount(), made);
    EXPECT_EQ(ahead->Width(), 40);
    EXPECT_EQ(ahead->Height(), 30);

    // The same pixels as the picture made on the spot.
    auto fresh = Renderer::CreateOffscreen(64, 64);
    ASSERT_NE(fresh, nullptr);
    auto spot = fresh->LoadSvg(kStripes, 40, 30, "stripes", Renderer::SvgFit::Stretch);
    ASSERT_NE(spot, nullptr);
    r->Clear({0, 0, 0, 1});
    fresh->Clear({0, 0, 0, 1});
    r->DrawTexture(*ahead, 32, 32, 40, 30);
    fresh->DrawTexture(*spot, 32, 32, 40, 30);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t a[3], b[3];
            ASSERT_TRUE(r->ReadPixel(x, y, a[0], a[1], a[2]) && fresh->ReadPixel(x, y, b[0], b[1], b[2]));
            differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(PrefetchTest, OnlyIntoRoomTheCacheHasAndNeverPastItsBound) {
    // Room for one 40 x 30 picture and a little more.
    r->SetSvgCacheBudget(40 * 30 * 4 + 100);
    r->BeginFrame();
    auto held = r->LoadSvg(kStripes, 40, 30, "stripes", Renderer::SvgFit::Stretch);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(r->Prefetch(kStripes, 41, 30)) << "no room: refused";
    EXPECT_TRUE(r->Prefetch(kStripes, 40, 30)) << "already cached";
    EXPECT_FALSE(r->Prefetch(kStripes, 0, 30));
    EXPECT_FALSE(r->Prefetch("not a picture", 10, 10));
    for (int i = 0; i < 5; ++i) r->BeginFrame();
    EXPECT_EQ(r->SvgPrefetchedCount(), 0u);
    EXPECT_LE(r->SvgCacheBytes(), r->SvgCacheBudget());

    // Ten seconds of frames without drawing it: the old picture gives way to the one ahead.
    for (int i = 0; i < 601; ++i) r->BeginFrame();
    ASSERT_TRUE(r->Prefetch(kStripes, 39, 30));
    ASSERT_TRUE(FramesUntil(*r, [&] { return r->SvgPrefetchedCount() == 1; }));
    EXPECT_LE(r->SvgCacheBytes(), r->SvgCacheBudget());
    const std::size_t made = r->SvgRasterisedCount();
    r->LoadSvg(kStripes, 39, 30, "stripes", Renderer::SvgFit::Stretch);
    EXPECT_EQ(r->SvgRasterisedCount(), made);

    r->SetPrefetching(false);
    EXPECT_FALSE(r->Prefetch(kStripes, 10, 10)) << "off";
}

// Screen-sized art settling at a new size (a zoom that holds, a resized window) is made on the
// worker; meanwhile the nearest texture is scaled, and no frame waits for the rasterisation.
// A headless engine drawing offscreen with prefetching on, under a camera 10 units tall.
struct PrefetchingEngine {
    Engine engine;
    Camera* camera = nullptr;
    explicit PrefetchingEngine(int side) : engine(Config(side)) {
        std::string error;
        EXPECT_TRUE(engine.Init(error)) << error;
        engine.GetRenderer()->SetPrefetching(true);
        camera = engine.GetScene().CreateObject("Camera")->AddComponent<Camera>();
        camera->MakeMain();
        camera->orthographicSize = 5;
    }
    static EngineConfig Config(int side) {
        EngineConfig config;
        config.headless = true;
        config.render = true;
        config.width = side;
        config.height = side;
        return config;
    }
};

TEST_F(PrefetchTest, ScreenSizedArtSettlingAtANewSizeIsMadeOnTheWorker) {
    PrefetchingEngine pe(600);
    Engine& engine = pe.engine;
    Camera* camera = pe.camera;
    ASSERT_NE(engine.GetRenderer(), nullptr);
    Renderer& er = *engine.GetRenderer();
    engine.GetScene().CreateObject("Tile")->AddComponent<SpriteRenderer>()->sprite =
        MakeSprite("tile", kStripes, 10, 10);
    engine.Step(0);
    engine.RenderFrame();
    const std::size_t made = er.SvgRasterisedCount();
    camera->orthographicSize = 4.5f; // one step in, then held
    auto lastCopy = [&] {
        std::vector<DrawOp> ops;
        er.Record(&ops);
        engine.RenderFrame();
        er.Record(nullptr);
        DrawOp copy;
        for (const DrawOp& op : ops)
            if (op.kind == DrawOp::Kind::Copy) copy = op;
        return copy;
    };
    for (int i = 0; i <= WorldRenderer::kSettleFrames; ++i) lastCopy();
    EXPECT_FALSE(lastCopy().exact) << "settled: the old texture scaled while the new one is made";
    ASSERT_TRUE(FramesUntil(er, [&] { return er.SvgPrefetchedCount() == 1; }));
    const DrawOp settled = lastCopy();
    EXPECT_TRUE(settled.exact);
    EXPECT_EQ(settled.texture->Width(), 667);
    EXPECT_EQ(er.SvgRasterisedCount(), made) << "never on the frame's own time";
}

// A sprite not drawn yet (a power-up's art before the first pickup), or art an object says it will
// bring (the area a pickup turns into, made only on pickup), is made ahead at the size it will be
// drawn at, so its first frame does not rasterise it.
struct UndrawnCase {
    const char* name;
    bool preload; // announced by SpritePreload and drawn by an object made later, else hidden
};
void PrintTo(const UndrawnCase& c, std::ostream* os) { *os << c.name; }
class UndrawnPrefetch : public PrefetchTest, public ::testing::WithParamInterface<UndrawnCase> {};

TEST_P(UndrawnPrefetch, IsReadyWhenItFirstShows) {
    PrefetchingEngine pe(200);
    Engine& engine = pe.engine;
    ASSERT_NE(engine.GetRenderer(), nullptr);
    Renderer& er = *engine.GetRenderer();
    const SpriteRef art = MakeSprite("later", kStripes, 3, 2);
    GameObject* later = engine.GetScene().CreateObject("Later");
    if (GetParam().preload) {
        later->AddComponent<SpritePreload>()->sprite = art;
    } else {
        later->AddComponent<SpriteRenderer>()->sprite = art;
        later->SetActive(false);
    }
    engine.Step(0);
    for (int i = 0; i < 40; ++i) engine.RenderFrame();
    ASSERT_TRUE(FramesUntil(er, [&] { return er.SvgPrefetchedCount() == 1; }));
    const std::size_t made = er.SvgRasterisedCount();
    if (GetParam().preload)
        engine.GetScene().CreateObject("Area")->AddComponent<SpriteRenderer>()->sprite = art;
    else
        later->SetActive(true);
    std::vector<DrawOp> ops;
    er.Record(&ops);
    engine.RenderFrame();
    er.Record(nullptr);
    EXPECT_EQ(er.SvgRasterisedCount(), made);
    const auto copy =
        std::find_if(ops.begin(), ops.end(), [](const DrawOp& op) { return op.kind == DrawOp::Kind::Copy; });
    ASSERT_NE(copy, ops.end());
    EXPECT_TRUE(copy->exact) << "at its own size";
    EXPECT_EQ(copy->texture->Width(), 60);
    EXPECT_EQ(copy->texture->Height(), 40);
}

INSTANTIATE_TEST_SUITE_P(Prefetch, UndrawnPrefetch,
                         ::testing::Values(UndrawnCase{"Hidden", false}, UndrawnCase{"Preloaded", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What an object says it will bring is kept while the object lives. Never drawn, it would
// otherwise be the first texture the cache lets go, and a run's first bomb would be rasterised on
// its frame after all; it gives way only to what was drawn more recently than it was last asked for.
TEST_F(PrefetchTest, ArtAnObjectWillBringOutlastsTexturesDrawnLongAgo) {
    PrefetchingEngine pe(200);
    Engine& engine = pe.engine;
    ASSERT_NE(engine.GetRenderer(), nullptr);
    Renderer& er = *engine.GetRenderer();
    auto picture = [](const char* fill) {
        return MakeSprite(fill,
                          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                          R"(<rect width="10" height="10" fill=")" +
                              std::string(fill) + R"("/></svg>)",
                          3, 2);
    };
    const SpriteRef art = picture("#ff0000"), once = picture("#00ff00"), now = picture("#0000ff");
    er.SetSvgCacheBudget(std::size_t{2} * 60 * 40 * 4); // two of these pictures
    engine.GetScene().CreateObject("Bringer")->AddComponent<SpritePreload>()->sprite = art;
    engine.Step(0);
    for (int i = 0; i < 40; ++i) engine.RenderFrame();
    ASSERT_TRUE(FramesUntil(er, [&] { return er.SvgPrefetchedCount() == 1; }));

    auto* drawn = engine.GetScene().CreateObject("Drawn")->AddComponent<SpriteRenderer>();
    drawn->sprite = once;
    engine.RenderFrame();
    drawn->enabled = false;
    for (int i = 0; i < 3 * WorldRenderer::kPrefetchEveryFrames; ++i) engine.RenderFrame();
    drawn->sprite = now; // the cache is full: one of the two already made must go
    drawn->enabled = true;
    engine.RenderFrame();

    const std::size_t made = er.SvgRasterisedCount();
    engine.GetScene().CreateObject("Brought")->AddComponent<SpriteRenderer>()->sprite = art;
    engine.RenderFrame();
    EXPECT_EQ(er.SvgRasterisedCount(), made) << "the art made ahead was let go before it was drawn";
}

// A page not yet shown has its images and texts made while another is on screen.
class PagePrefetchTest : public UIFixture {
  protected:
    // Frames stepped and drawn, as a window does them.
    void DrawnFrames(int n) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            engine->RenderFrame();
        }
    }
};

// ...and so is the art an image will be switched to as the page plays.
TEST_F(PagePrefetchTest, AHiddenPagesImagesAndTextsAreReadyWhenItShows) {
    if (!Platform::HasThreads()) GTEST_SKIP() << "no threads: nothing is made ahead";
    Renderer& r = *engine->GetRenderer();
    r.SetPrefetching(true);
    GameObject* later = UIBuilder::AddPanel(canvas->gameObject, "Later");
    UIImage* panel = UIBuilder::AddImage(later, "Panel", MakeSprite("panel", kStripes, 10, 10),
                                         UILayout::At({0.5f, 0.5f}, {0, 0}, {300, 200}));
    std::string green = kStripes;
    green.replace(green.find("#ff0000"), 7, "#00ff00");
    const SpriteRef next = MakeSprite("next", green, 10, 10);
    panel->upcoming = {next};
    UIBuilder::AddText(later, "Title", "LATER", UILayout::At({0.5f, 1}, {0, -100}, {400, 100}), 60);
    later->SetActive(false);
    DrawnFrames(70); // two look-ahead passes: an image asks for one picture a pass
    ASSERT_TRUE(FramesUntil(r, [&] { return r.SvgPrefetchedCount() >= 2; }));

    const std::size_t made = r.SvgRasterisedCount(), texts = r.CachedTextCount();
    page->SetActive(false);
    later->SetActive(true);
    DrawnFrames(2);
    EXPECT_EQ(r.SvgRasterisedCount(), made) << "the page's image was made ahead";
    EXPECT_EQ(r.CachedTextCount(), texts) << "and its title rendered ahead";
    panel->sprite = next;
    DrawnFrames(1);
    EXPECT_EQ(r.SvgRasterisedCount(), made) << "the art it switched to was made ahead";
}

// A text made ahead that the cache lets go while its page stays hidden (a run's scores push texts
// out) is made again by a later look-ahead pass.
TEST_F(PagePrefetchTest, AHiddenPagesTextLetGoIsMadeAgain) {
    Renderer& r = *engine->GetRenderer();
    r.SetPrefetching(true);
    GameObject* later = UIBuilder::AddPanel(canvas->gameObject, "Later");
    UIBuilder::AddText(later, "Title", "LATER", UILayout::At({0.5f, 1}, {0, -100}, {400, 100}), 60);
    later->SetActive(false);
    const float px = 60 * canvas->ScaleFactor();
    DrawnFrames(31);
    ASSERT_FALSE(r.PrepareText("LATER", px, false)) << "made ahead: nothing left to make";
    for (std::size_t i = 0; i < r.TextCacheCapacity(); ++i)
        r.DrawText(std::to_string(i), 10, 10, 12, {1, 1, 1, 1});
    for (int i = 0; i <= 600; ++i) r.BeginFrame(); // the scores are old news
    DrawnFrames(31);
    EXPECT_FALSE(r.PrepareText("LATER", px, false)) << "made again";
}

} // namespace
