// The play field: the templates of everything the generator lays (block, ball, liquid power-up,
// bomb with its blast area and burst, game killer, background tile), the floating text, and the
// generator itself. The home tile made with the camera becomes a proper tile here.
#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/GameScene.h"
#include "app/PickupTrigger.h"
#include "field/Background.h"
#include "field/BackgroundFill.h"
#include "field/CameraScript.h"
#include "field/Diamond.h"
#include "field/GameCollider.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "field/Spawner.h"
#include "field/TextOnModel.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpritePreload.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "powerups/BlastAnimation.h"
#include "powerups/Bomb.h"
#include "powerups/BombEffect.h"
#include "powerups/BombPartical.h"
#include "powerups/GameKillerPowerUP.h"
#include "powerups/Rotate.h"

namespace {
// Below the snake (nodes 4, head 5), above the background (-100).
constexpr int kBackgroundOrder = -100;
constexpr int kBlockOrder = 0;  // its number draws one above
constexpr int kPickupOrder = 1; // balls (number one above), pickups, the game killer
constexpr int kBlastOrder = 3;
// The files are numbered from 0, so 4 means gamekiller0.svg to gamekiller3.svg. It must stay at
// least 1, because the template takes front() of the list.
constexpr int kGameKillerFrames = 4;

const eng::Color kBallTextColor{0.11f, 0.12f, 0.23f, 1};

// Puts the text on a child object, not on the parent itself, and returns it so that the caller can
// wire it into a textOnObj field.
eng::TextMesh* AddText(eng::GameObject& parent, float size, eng::Color color, int order) {
    eng::GameObject* obj = parent.GetScene().CreateObject("Text", &parent);
    auto* text = obj->AddComponent<eng::TextMesh>();
    text->characterSize = size;
    text->color = color;
    text->bold = true;
    text->sortingOrder = order;
    return text;
}

// Adds a new renderer on each call, so code that may meet an object already drawn, such as
// AdoptHomeTile, has to look for one first.
eng::SpriteRenderer* AddSprite(eng::GameObject& obj, const eng::SpriteRef& sprite, int order) {
    auto* sr = obj.AddComponent<eng::SpriteRenderer>();
    sr->sprite = sprite;
    sr->sortingOrder = order;
    return sr;
}

// The lambda captures the sprite by value, as the other templates here do with their settings and
// sprites. It therefore refers to no local of this function and can be kept after the function
// returns.
eng::PrefabRef MakeBackgroundPrefab(const eng::SpriteRef& tileSprite) {
    return eng::MakePrefab("Background", [tileSprite](eng::GameObject& root) {
        AddSprite(root, tileSprite, kBackgroundOrder);
        root.AddComponent<Background>();
    });
}

// The home tile stays for the whole scene: the camera's home and every run's starting point.
void AdoptHomeTile(eng::GameObject& home, const eng::SpriteRef& tileSprite) {
    // An existing renderer is reused and keeps its sorting order; only its sprite is replaced. A
    // missing one is added at the background's order.
    auto* sr = home.GetComponent<eng::SpriteRenderer>();
    if (!sr) sr = AddSprite(home, tileSprite, kBackgroundOrder);
    sr->sprite = tileSprite;
    // Only a Background added here is marked as the home tile; tiles made from the template leave
    // the flag at its default. If the object already has a Background, its flag is not touched.
    if (!home.GetComponent<Background>()) home.AddComponent<Background>()->isHomeTile = true;
}

// Picture and collider take their width and height from the same settings, so what the player sees
// is what the head hits. Change the two together.
eng::PrefabRef MakeBlockPrefab(const SceneConfig& cfg) {
    const PolygoneObstecalSettings blockCfg = cfg.block;
    const eng::SpriteRef blockSprite =
        Assets::Sprite("sprites/field/block.svg", blockCfg.width, blockCfg.height);
    return eng::MakePrefab("PolygoneObstecal", [blockCfg, blockSprite](eng::GameObject& root) {
        AddSprite(root, blockSprite, kBlockOrder);
        root.AddComponent<eng::BoxCollider2D>()->size = {blockCfg.width, blockCfg.height};
        root.AddComponent<GameCollider>()->colliderType = ColliderType::blockObsetcal;
        // Over the block, under its number (created after the block, drawn after it).
        eng::GameObject* flashObj = root.GetScene().CreateObject("Flash", &root);
        eng::SpriteRenderer* flash = AddSprite(*flashObj, blockSprite, kBlockOrder);
        // The flash uses the block's own sprite and starts switched off, so a fresh block looks
        // plain until its renderer is enabled through popFlash.
        flash->enabled = false;
        eng::TextMesh* text = AddText(root, blockCfg.textSize, eng::White(), kBlockOrder + 1);
        auto* block = root.AddComponent<PolygoneObstecal>();
        block->popFlash = flash;
        // The cast assigns only the settings base of the component; members declared in the
        // component itself are left alone. The two flags are set after this copy, so it can't
        // override them.
        static_cast<PolygoneObstecalSettings&>(*block) = blockCfg;
        block->numberSetManually = false;
        block->isNumberBlinking = false;
        block->textOnObj = text;
    });
}

// A trigger, so that collecting it never holds the head back.
eng::PrefabRef MakeBallPrefab(const SceneConfig& cfg, RunArt& art) {
    const NodeIncreaserPowerUpSettings ballCfg = cfg.ball;
    const eng::SpriteRef ballSprite =
        Assets::Sprite("sprites/field/ball.svg", ballCfg.diameter, ballCfg.diameter);
    art.push_back(ballSprite);
    return eng::MakePrefab("NodeIncreaserPowerUp", [ballCfg, ballSprite](eng::GameObject& root) {
        AddSprite(root, ballSprite, kPickupOrder);
        AddPickupTrigger(root, ballCfg.diameter / 2, ColliderType::ballIncreaser);
        eng::TextMesh* text = AddText(root, ballCfg.textSize, kBallTextColor, kPickupOrder + 1);
        auto* ball = root.AddComponent<NodeIncreaserPowerUp>();
        ball->numberSetManually = false;
        ball->textOnObj = text;
    });
}

// A halo that is measured, a drop that turns like a coin, a sparkle at start.
eng::PrefabRef MakeLiquidPrefab(const SceneConfig& cfg, RunArt& art) {
    const float liquidSize = cfg.liquidPowerUp.size;
    const eng::SpriteRef haloSprite =
        Assets::Sprite("sprites/powerups/liquid_halo.svg", liquidSize, liquidSize);
    const eng::SpriteRef dropSprite =
        Assets::Sprite("sprites/powerups/liquid.svg", liquidSize * 0.7f, liquidSize * 0.7f);
    art.insert(art.end(), {haloSprite, dropSprite});
    return eng::MakePrefab("Diamond", [liquidSize, haloSprite, dropSprite](eng::GameObject& root) {
        AddSprite(root, haloSprite, kPickupOrder);
        AddPickupTrigger(root, liquidSize * 0.4f, ColliderType::liquidPoweUP);
        auto* sparkle = root.AddComponent<eng::ParticleSystem>();
        sparkle->burstCount = 10;
        sparkle->lifetime = 0.8f;
        sparkle->speedMin = 0.3f;
        sparkle->speedMax = 1.0f;
        sparkle->sizeStart = 0.14f;
        sparkle->colorStart = {0.56f, 0.79f, 1, 1};
        sparkle->colorEnd = {0.56f, 0.79f, 1, 0};
        eng::GameObject* drop = root.GetScene().CreateObject("Visual", &root);
        AddSprite(*drop, dropSprite, kPickupOrder + 1);
        drop->AddComponent<Rotate>();
        root.AddComponent<Diamond>()->effectParticalSystem = sparkle;
    });
}

// The burst at each blasted block.
eng::PrefabRef MakeBurstPrefab(const SceneConfig& cfg) {
    const BombParticalSettings burstCfg = cfg.bombPartical;
    const eng::SpriteRef sparkSprite = Assets::Sprite("sprites/powerups/spark.svg", 0.3f, 0.3f);
    return eng::MakePrefab("BombPartical", [burstCfg, sparkSprite](eng::GameObject& root) {
        auto* ps = root.AddComponent<eng::ParticleSystem>();
        ps->burstCount = 18;
        // The particles live as long as the lifeTime that is also copied into the BombPartical
        // component below, so one setting governs both.
        ps->lifetime = burstCfg.lifeTime;
        ps->speedMin = 2.0f;
        ps->speedMax = 5.0f;
        ps->sizeStart = 0.3f;
        ps->drag = 3.0f;
        ps->colorStart = {1.0f, 0.72f, 0.0f, 1};
        // Alpha runs from 1 to 0 while the colour shifts from amber to red, so the sparks fade
        // instead of vanishing at once.
        ps->colorEnd = {0.94f, 0.28f, 0.44f, 0};
        ps->sprite = sparkSprite;
        static_cast<BombParticalSettings&>(*root.AddComponent<BombPartical>()) = burstCfg;
    });
}

// The blast area the bomb turns into.
eng::PrefabRef MakeBlastPrefab(const SceneConfig& cfg, const eng::PrefabRef& burstPrefab) {
    const BombEffectSettings blastCfg = cfg.bombEffect;
    // The drawing has the same width and height as the trigger box below, so the picture shows the
    // area that the blast covers.
    const eng::SpriteRef blastSprite =
        Assets::Sprite("sprites/powerups/blast.svg", blastCfg.areaWidth, blastCfg.areaHeight);
    return eng::MakePrefab("BombEffect", [blastCfg, blastSprite, burstPrefab](eng::GameObject& root) {
        // The drawing on a child of its own, so its animation never reshapes the trigger.
        eng::GameObject* visual = root.GetScene().CreateObject("Visual", &root);
        AddSprite(*visual, blastSprite, kBlastOrder);
        // The animation gets the same lifeTime that BombEffect receives with its settings; a
        // different value would let the drawing and the effect run out of step.
        visual->AddComponent<BlastAnimation>()->lifeTime = blastCfg.lifeTime;
        root.AddComponent<eng::Rigidbody2D>();
        auto* box = root.AddComponent<eng::BoxCollider2D>();
        box->size = {blastCfg.areaWidth, blastCfg.areaHeight};
        box->isTrigger = true;
        box->SetEnabled(false); // switched on when the area starts, at its place ahead of the head
        auto* effect = root.AddComponent<BombEffect>();
        static_cast<BombEffectSettings&>(*effect) = blastCfg;
        // The blast area keeps a reference to the burst's template, not to a finished burst, so it
        // can make one wherever it needs it.
        effect->bombEffectPartical = burstPrefab;
    });
}

// The pickup, its blast area and the burst at each blasted block.
eng::PrefabRef MakeBombPrefab(const SceneConfig& cfg, RunArt& art) {
    const eng::PrefabRef blastPrefab = MakeBlastPrefab(cfg, MakeBurstPrefab(cfg));
    const float bombSize = cfg.bomb.size;
    const eng::SpriteRef bombSprite = Assets::Sprite("sprites/powerups/bomb.svg", bombSize, bombSize);
    art.push_back(bombSprite);
    return eng::MakePrefab("Bomb", [bombSize, bombSprite, blastPrefab](eng::GameObject& root) {
        AddSprite(root, bombSprite, kPickupOrder);
        AddPickupTrigger(root, bombSize * 0.4f, ColliderType::bomb);
        root.AddComponent<Bomb>()->bombEffect = blastPrefab;
    });
}

// Solid, so that the head runs into it.
eng::PrefabRef MakeGameKillerPrefab(const SceneConfig& cfg, RunArt& art) {
    const GameKillerPowerUPSettings killerCfg = cfg.gameKiller;
    std::vector<eng::SpriteRef> killerFrames;
    killerFrames.reserve(kGameKillerFrames);
    for (int i = 0; i < kGameKillerFrames; ++i)
        killerFrames.push_back(Assets::Sprite("sprites/powerups/gamekiller" + std::to_string(i) + ".svg",
                                              killerCfg.size, killerCfg.size));
    art.insert(art.end(), killerFrames.begin(), killerFrames.end());
    return eng::MakePrefab("GameKillerPowerUP", [killerCfg, killerFrames](eng::GameObject& root) {
        AddSprite(root, killerFrames.front(), kPickupOrder);
        root.AddComponent<eng::CircleCollider2D>()->radius = killerCfg.size * 0.4f;
        root.AddComponent<GameCollider>()->colliderType = ColliderType::gameKiller;
        auto* killer = root.AddComponent<GameKillerPowerUP>();
        static_cast<GameKillerPowerUPSettings&>(*killer) = killerCfg;
        killer->characterSprite = killerFrames;
    });
}

// Floating text that cleans itself up.
eng::PrefabRef MakeFloatingTextPrefab() {
    // Takes nothing from the settings and captures nothing. The wording is not set here, so
    // whoever makes an instance has to fill it in. Order 8 puts it above the snake's head at 5 and
    // the blast at 3.
    return eng::MakePrefab("TextOnModel", [](eng::GameObject& root) {
        auto* text = root.AddComponent<eng::TextMesh>();
        text->characterSize = 0.6f;
        text->sortingOrder = 8;
        text->bold = true;
        root.AddComponent<TextOnModel>();
    });
}

// The generator, with one template per kind of object it lays. Its block for measuring stays
// hidden, out of the way.
void BuildSpawner(SceneBuild& b, const eng::PrefabRef& tilePrefab) {
    const SceneConfig& cfg = b.config;
    RunArt art;
    const eng::PrefabRef blockPrefab = MakeBlockPrefab(cfg);
    const eng::PrefabRef ballPrefab = MakeBallPrefab(cfg, art);
    const eng::PrefabRef liquidPrefab = MakeLiquidPrefab(cfg, art);
    const eng::PrefabRef bombPrefab = MakeBombPrefab(cfg, art);
    const eng::PrefabRef killerPrefab = MakeGameKillerPrefab(cfg, art);
    const eng::PrefabRef magnetPrefab = MakeMagnetPrefab(cfg, &art);
    // A run's pickups first show on the frame they come into view: their art, at the size it is
    // drawn at rest, is made on the renderer's worker while the menu shows, so that frame does not
    // rasterise it. (The blast is left to the frame: it grows on the head, at the head's scale.)
    eng::GameObject* runArt = b.scene.CreateObject("RunArt");
    for (const eng::SpriteRef& sprite : art) runArt->AddComponent<eng::SpritePreload>()->sprite = sprite;

    eng::GameObject* measured = b.scene.Instantiate(blockPrefab, {0, -1000, 0});
    measured->name = "PolygonObject";
    measured->SetActive(false);

    auto* spawner = b.scene.CreateObject("Spawner")->AddComponent<Spawner>();
    spawner->polygonObject = measured;
    spawner->objToSpawn.assign(kObjTypeTemplates, nullptr);
    spawner->objToSpawn[size_t(ObjType::polygonObstecal)] = blockPrefab;
    spawner->objToSpawn[size_t(ObjType::increaser)] = ballPrefab;
    spawner->objToSpawn[size_t(ObjType::bomb)] = bombPrefab;
    spawner->objToSpawn[size_t(ObjType::magnet)] = magnetPrefab;
    spawner->objToSpawn[size_t(ObjType::liquidPowerUP)] = liquidPrefab;
    spawner->objToSpawn[size_t(ObjType::gameKiller)] = killerPrefab;
    spawner->backgroundTemplate = tilePrefab;
    static_cast<SpawnerSettings&>(*spawner) = cfg.spawner;
    spawner->positionArray = Spawner::SlotsFromPairs(spawner->positionArrayPairs);
    spawner->powerUpsList = Spawner::PowerUpsFromSettings(*spawner);
}

} // namespace

// Reads b.refs.background and b.refs.gamePlayManager, so the builders that set them must have run
// before. Either may be null, in which case the steps that need it are skipped or use a default.
void BuildFieldObjects(SceneBuild& b) {
    const SceneConfig& cfg = b.config;
    const eng::SpriteRef tileSprite = Assets::Sprite(
        "sprites/field/background.svg", cfg.cameraScript.backgroundWidth, cfg.cameraScript.backgroundHeight);
    const eng::PrefabRef tilePrefab = MakeBackgroundPrefab(tileSprite);
    // The home tile gets the same sprite as the tiles laid later, so the pattern goes on unchanged
    // from the starting point.
    if (eng::GameObject* home = b.refs.background) AdoptHomeTile(*home, tileSprite);

    // The pattern under every page, wherever the last run left the camera.
    auto* fill = b.scene.CreateObject("BackgroundFill")->AddComponent<BackgroundFill>();
    fill->tileSprite = tileSprite;
    // Without a home tile the pattern is anchored at the origin.
    fill->homeTilePosition = b.refs.background ? b.refs.background->Position() : eng::Vec3{};
    // The step is one tile's height less the generator's overlap, so the filler keeps the same
    // spacing as the laid tiles. With a height of 20 and an overlap of 0.5, tiles would be 19.5
    // apart.
    fill->tileStep = cfg.cameraScript.backgroundHeight - Spawner::kTileOverlap;
    // One below the ordinary tiles, which gives -101, so that laid tiles cover the filler.
    fill->sortingOrder = kBackgroundOrder - 1;

    if (GamePlayManager* gpm = b.refs.gamePlayManager; gpm && !gpm->textOnObjOnWorld)
        gpm->textOnObjOnWorld = MakeFloatingTextPrefab();

    BuildSpawner(b, tilePrefab);
}
