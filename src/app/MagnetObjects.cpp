// The magnet's templates: the pickup the generator lays and the attraction area it turns into.
#include "app/Assets.h"
#include "app/GameScene.h"
#include "app/PickupTrigger.h"
#include "field/GameCollider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpritePreload.h"
#include "platform/render/SpriteRenderer.h"
#include "powerups/Magnet.h"
#include "powerups/MagnetEffect.h"
#include "powerups/Pulse.h"
#include "powerups/Rotate.h"

eng::PrefabRef MakeMagnetPrefab(const SceneConfig& cfg, RunArt* art) {
    const MagnetEffectSettings areaCfg = cfg.magnetEffect;
    const eng::SpriteRef icon = Assets::Sprite("sprites/powerups/magnet.svg", 1.0f, 1.0f);
    const eng::SpriteRef reach =
        Assets::Sprite("sprites/powerups/magnet_area.svg", areaCfg.areaWidth, areaCfg.areaHeight);
    if (art) art->insert(art->end(), {icon, reach});
    auto area = eng::MakePrefab("MagnetEffect", [areaCfg, icon, reach](eng::GameObject& root) {
        // Its reach, drawn faintly over the background and under everything in the field.
        eng::GameObject* visual = root.GetScene().CreateObject("Visual", &root);
        auto* sr = visual->AddComponent<eng::SpriteRenderer>();
        sr->sprite = reach;
        sr->sortingOrder = -50;
        visual->AddComponent<Pulse>();
        auto* box = root.AddComponent<eng::BoxCollider2D>();
        box->size = {areaCfg.areaWidth, areaCfg.areaHeight};
        box->isTrigger = true;
        root.AddComponent<eng::Rigidbody2D>();
        root.AddComponent<GameCollider>()->colliderType = ColliderType::magnetEffect;
        auto* effect = root.AddComponent<MagnetEffect>();
        static_cast<MagnetEffectSettings&>(*effect) = areaCfg;
        effect->icon = icon;
    });
    return eng::MakePrefab("Magnet", [area, icon, reach](eng::GameObject& root) {
        auto* sr = root.AddComponent<eng::SpriteRenderer>();
        sr->sprite = icon;
        sr->sortingOrder = 1;
        // The reach covers a third of the screen: made ahead while the pickup comes into view.
        root.AddComponent<eng::SpritePreload>()->sprite = reach;
        AddPickupTrigger(root, 0.45f, ColliderType::magnet);
        root.AddComponent<Magnet>()->magnetEffect = area;
    });
}
