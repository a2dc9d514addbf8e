// The platform services: the leaderboard, reminder and share handlers, the desktop ad network with
// its video page, the ad controller and the services facade, all reading the one implementer
// configuration.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameScene.h"
#include "platform/ads/DesktopAdNetwork.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIBuilder.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "services/GoogleAdMobController.h"
#include "services/GPGSIds.h"
#include "services/IntegrationManager.h"
#include "services/LeaderboardHandler.h"
#include "services/NativeShareHandler.h"
#include "services/PushHandler.h"
#include "ui/UIManager.h"

using eng::Color;
using eng::GameObject;
using eng::SpriteRef;
using eng::UIBuilder;
using eng::UILayout;

namespace {

// Over the interface's canvas: the video covers every page and takes every touch.
constexpr int kAdCanvasOrder = 20;
constexpr int kSkins = 5; // head<i>.svg and node<i>.svg under sprites/snake/
constexpr int kTrail = 4; // body nodes drawn under the featured head
constexpr Color kBackdrop{0.09f, 0.05f, 0.2f, 1};
constexpr Color kYellow{1.0f, 0.82f, 0.25f, 1};
constexpr Color kMuted{0.78f, 0.74f, 0.95f, 1};
constexpr Color kDimmed{1, 1, 1, 0.3f};

SpriteRef Ui(const std::string& name, float w, float h) {
    return Assets::Sprite("sprites/ui/" + name + ".svg", w, h);
}
SpriteRef Skin(const std::string& part, int i) {
    return Assets::Sprite("sprites/snake/" + part + std::to_string(i) + ".svg", 128, 128);
}

// The text goes in one fixed box, so shrinkToFit is set here for the page's labels: a longer
// string is scaled down instead of spilling over its neighbours.
eng::UIText* Label(GameObject* parent, const std::string& name, const std::string& text, const UILayout& at,
                   float size, Color color, bool bold = true) {
    auto* t = UIBuilder::AddText(parent, name, text, at, size, color, eng::TextAlign::Center, bold);
    t->shrinkToFit = true;
    return t;
}

// Keeping the aspect lets square skin art go into a box of another shape without being stretched.
eng::UIImage* Picture(GameObject* parent, const std::string& name, const SpriteRef& sprite,
                      const UILayout& at, Color color = eng::White()) {
    auto* image = UIBuilder::AddImage(parent, name, sprite, at, color);
    image->preserveAspect = true;
    return image;
}

// The video: a short house promotion of the skins in the shop. One skin is featured at a time,
// with its body trailing below it; a bar and the seconds left show how long it plays; the close
// control leaves it early, without the reward.
void BuildVideoPage(eng::Scene& scene, eng::DesktopAdNetwork* network) {
    eng::Canvas* canvas = UIBuilder::AddCanvas(scene, "Ad Canvas", kAdCanvasOrder);
    GameObject* page =
        UIBuilder::AddPanel(canvas->gameObject, "RewardedVideoPage", UILayout::Fill(), kBackdrop);

    UIBuilder::AddImage(page, "AdBadge", Ui("pill", 360, 110),
                        UILayout::At({0, 1}, {40, -50}, {200, 90}, {0, 1}));
    // The label repeats the badge's anchor, offset and size, so the text is centred on the pill.
    // Move one and the other must follow.
    Label(page, "AdLabel", "AD", UILayout::At({0, 1}, {40, -50}, {200, 90}, {0, 1}), 54, eng::White());
    UIBuilder::AddImage(page, "CountdownFace", Ui("round_dark", 160, 160),
                        UILayout::At({1, 1}, {-220, -40}, {130, 130}, {1, 1}));
    // The face and its number share one layout too. The network is handed this text further down,
    // so the "5" is just what it holds until something writes to it.
    auto* seconds = Label(page, "VideoCountdownText", "5",
                          UILayout::At({1, 1}, {-220, -40}, {130, 130}, {1, 1}), 68, kYellow);
    // Measured from the right edge, the button covers 50 to 180 and the countdown 220 to 350,
    // which leaves 40 units between the two touch targets.
    auto* close = UIBuilder::AddButton(page, "CloseVideoButton", "X",
                                       UILayout::At({1, 1}, {-50, -40}, {130, 130}, {1, 1}), {},
                                       Ui("round_slate", 160, 160), eng::White(), 64, eng::White());
    if (eng::UIText* x = close->Label()) x->bold = true;
    // UIManager is looked up at the click, not captured here, so the page can be built before the
    // manager exists and a click without one makes no sound.
    close->onClick.AddListener([] {
        if (auto* ui = UIManager::instance) ui->ButtonClickedSoundOn();
    });
    // This handler just tells the network. It neither hides the page nor decides about the reward
    // itself.
    close->onClick.AddListener(network, [network] { network->CloseVideo(); });

    Label(page, "Headline", "NEW SKINS IN THE SHOP",
          UILayout::At({0.5f, 1}, {0, -260}, {980, 150}, {0.5f, 1}), 96, kYellow);
    Label(page, "Caption", "Collect diamonds and pick your snake",
          UILayout::At({0.5f, 1}, {0, -410}, {940, 90}, {0.5f, 1}), 54, kMuted, false);

    UIBuilder::AddImage(page, "Stage", Ui("stage", 600, 600),
                        UILayout::At({0.5f, 0.5f}, {0, 40}, {700, 700}));
    // The widgets the video changes while it plays, with the sprites it swaps in. The whole struct
    // is copied into onVideoFrame below, so it outlives this function; the widgets are held as
    // Refs because they belong to the scene and may be gone when a frame arrives.
    struct Featured {
        eng::Ref<eng::UIImage> head;
        std::array<eng::Ref<eng::UIImage>, kTrail> trail;
        std::array<eng::Ref<eng::UIImage>, kSkins> row;
        eng::Ref<eng::UIImage> progress;
        std::array<SpriteRef, kSkins> heads, nodes; // made once, swapped in as the video plays
    } featured;
    for (int i = 0; i < kSkins; ++i) {
        featured.heads[size_t(i)] = Skin("head", i);
        featured.nodes[size_t(i)] = Skin("node", i);
    }
    // Each skin's art is made ahead, so the frame that swaps it in copies it.
    const std::vector<SpriteRef> nodes(featured.nodes.begin(), featured.nodes.end()),
        heads(featured.heads.begin(), featured.heads.end());
    // The body hangs below the head and tapers: node 0 is 130 wide at y -18, node 3 is 94 wide at
    // y -372. With more than four nodes the tail would soon run off the stage and shrink towards
    // nothing.
    for (int i = 0; i < kTrail; ++i) {
        const float side = 130 - float(i) * 12;
        eng::UIImage* node = Picture(page, "Node" + std::to_string(i), featured.nodes[0],
                                     UILayout::At({0.5f, 0.5f}, {0, 100 - float(i + 1) * 118}, {side, side}));
        node->upcoming = nodes;
        featured.trail[size_t(i)] = node;
    }
    eng::UIImage* head =
        Picture(page, "FeaturedSkin", featured.heads[0], UILayout::At({0.5f, 0.5f}, {0, 190}, {230, 230}));
    head->upcoming = heads;
    featured.head = head;

    // Integer division gives 2 for five skins, so the offsets run from -360 to 360 in steps of
    // 180. An even number of skins would leave the row off centre by half a step.
    constexpr int kMiddleSkin = kSkins / 2; // the row is centred on it
    // Each thumbnail starts dimmed; the frame callback lights the one that is featured.
    for (int i = 0; i < kSkins; ++i)
        featured.row[size_t(i)] =
            Picture(page, "Skin" + std::to_string(i), featured.heads[size_t(i)],
                    UILayout::At({0.5f, 0}, {float(i - kMiddleSkin) * 180, 330}, {140, 140}), kDimmed);

    auto* track = UIBuilder::AddImage(page, "ProgressTrack", Ui("bar_track", 440, 48),
                                      UILayout::At({0.5f, 0}, {0, 150}, {880, 46}));
    auto* fill =
        UIBuilder::AddImage(track->gameObject, "ProgressFill", Ui("bar_fill", 440, 48), UILayout::Fill());
    // The bar grows by its fill amount, not by its width, so the callback can write the played
    // share straight into it.
    fill->fillMethod = eng::UIFillMethod::Horizontal;
    fill->fillAmount = 0;
    featured.progress = fill;

    // From here the network has all it needs to run the page: the page itself, the countdown text
    // and a callback for each frame of the video.
    network->videoPage = page;
    network->videoCountdownText = seconds;
    network->onVideoFrame = [featured](float played, float length) {
        // A video may be configured with a length of 0 seconds. It counts as fully played, which
        // also avoids the division by zero.
        const float share = length > 0 ? std::clamp(played / length, 0.0f, 1.0f) : 1.0f;
        // The video is split into equal parts, one per skin: 2.5 s of 5 s is a share of 0.5, and
        // 0.5 * 5 cut to an integer is skin 2. At the very end the share is 1 and the product 5,
        // one past the last skin, hence the min.
        const int skin = std::min(kSkins - 1, int(share * float(kSkins)));
        if (eng::UIImage* head = featured.head.Get()) head->sprite = featured.heads[size_t(skin)];
        for (const auto& node : featured.trail)
            if (eng::UIImage* n = node.Get()) n->sprite = featured.nodes[size_t(skin)];
        // The row is recoloured in full on every call, so the thumbnail lit before goes dim again
        // without remembering which it was.
        for (int i = 0; i < kSkins; ++i)
            if (eng::UIImage* r = featured.row[size_t(i)].Get())
                r->color = i == skin ? eng::White() : kDimmed;
        if (eng::UIImage* bar = featured.progress.Get()) bar->fillAmount = share;
    };
    // Hidden once it is complete, so the menu does not start under the video. The network can
    // still reach it through videoPage.
    page->SetActive(false);
}

} // namespace

// Must run before BuildServiceObjects, which reads the share handler this leaves in b.refs.
void BuildServiceHandlers(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const ServicesConfig& services = b.config.services;

    // The configured id replaces the static one first, because the next line copies it into the
    // handler's own static. In the other order the handler would keep the old id.
    GPGSIds::leaderboard_high_score__quillaby = services.gameServices.leaderboardId;
    LeaderboardHandler::leaderboardID = GPGSIds::leaderboard_high_score__quillaby;
    b.refs.leaderboardHandler = scene.CreateObject("LeaderboardHandler")->AddComponent<LeaderboardHandler>();

    scene.CreateObject("PushHandler")->AddComponent<PushHandler>();

    auto* share = scene.CreateObject("NativeShareHandler")->AddComponent<NativeShareHandler>();
    // On a web page the link is the page's address with an empty id; elsewhere it is the store
    // prefix and the package id. BuildServiceObjects asks for the same link, so sharing and the
    // facade agree.
    const ServicesConfig::Link link = services.RatingLink(eng::Platform::PageAddress());
    share->storePagePrefix = link.prefix;
    share->bundleId = link.id;
    b.refs.shareHandler = share;
}

// Builds in order of dependence: the network, then the video page that is wired to it, then the
// controller that refers to it, and last the facade, which takes the share handler from
// BuildServiceHandlers.
void BuildServiceObjects(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const SceneConfig& cfg = b.config;

    auto* network = scene.CreateObject("AdNetwork")->AddComponent<eng::DesktopAdNetwork>();
    network->settings = cfg.services.desktopAds;
    BuildVideoPage(scene, network);

    // The live unit; a controller in test mode replaces it with the sample unit when it is created.
    GoogleAdMobController::rewardId = cfg.services.ads.rewardedAdUnitId;
    auto* ads = scene.CreateObject("GoogleAdMobController")->AddComponent<GoogleAdMobController>();
    ads->showAdAfterGamePlayCount = cfg.ads.showAdAfterGamePlayCount;
    ads->showRewardedAdAfterGamePlayCount = cfg.ads.showRewardedAdAfterGamePlayCount;
    ads->IsTestMode = cfg.ads.IsTestMode;
    // The controller gets the package id from the store settings on every platform, unlike the
    // facade below, whose id comes from the rating link and is empty on a web page.
    ads->bundleId = cfg.services.store.bundleId;
    ads->requestSettingsTestDevice = cfg.services.ads.requestSettingsTestDevice;
    ads->adRequestTestDevice = cfg.services.ads.adRequestTestDevice;
    ads->keyword = cfg.services.ads.keyword;
    // AdsSettled reaches the network through this reference and expects a DesktopAdNetwork. With
    // another kind it would stay false, so no run would be cut and no cut recording replayed.
    ads->adNetwork = network;

    auto* facade = scene.CreateObject("IntegrationManager")->AddComponent<IntegrationManager>();
    const ServicesConfig::Link link = cfg.services.RatingLink(eng::Platform::PageAddress());
    facade->bundleId = link.id;
    facade->storePagePrefix = link.prefix;
    facade->shareHandler = b.refs.shareHandler;
}
