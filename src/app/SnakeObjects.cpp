// The snake and the camera that follows it: the camera's controller, the first background tile,
// and the snake manager with the head and node templates, skins and bursts.
#include <string>

#include "app/Assets.h"
#include "app/GameScene.h"
#include "field/CameraScript.h"
#include "field/GameCollider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "snake/SnakeNodes.h"

namespace {
// ServiceObjects.cpp keeps its own count of the same art, kSkins; the two must change together.
constexpr int kSkinCount = 5; // head<i>.svg and node<i>.svg under sprites/snake/

constexpr int kBackgroundOrder = -100;
// Under the blocks (0): a node lagging sideways behind the head slips behind the block the head
// has just cleared instead of being drawn across it; the head stays on top.
constexpr int kNodeOrder = -1;
constexpr int kHeadOrder = 5; // the count text draws one above

// The first tile until the play field brings its own art: flat, with faint lane lines.
const char* kBackgroundSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 90 160' width='90' height='160'>"
    "<rect width='90' height='160' fill='#141a33'/>"
    "<g stroke='#1d2547' stroke-width='0.6'>"
    "<line x1='18' y1='0' x2='18' y2='160'/><line x1='36' y1='0' x2='36' y2='160'/>"
    "<line x1='54' y1='0' x2='54' y2='160'/><line x1='72' y1='0' x2='72' y2='160'/></g>"
    "</svg>";

std::string SkinPath(const char* kind, int i) {
    return "sprites/snake/" + std::string(kind) + std::to_string(i) + ".svg";
}

// Makes one particle system on an object of its own and sets its looks; nothing is emitted here.
// The speeds are a range, while the lifetime and the starting size are single values.
eng::ParticleSystem* MakeBurst(eng::Scene& scene, const std::string& name, int count, float lifetime,
                               float speedMin, float speedMax, float size, eng::Color start) {
    auto* obj = scene.CreateObject(name);
    auto* ps = obj->AddComponent<eng::ParticleSystem>();
    ps->burstCount = count;
    ps->lifetime = lifetime;
    ps->speedMin = speedMin;
    ps->speedMax = speedMax;
    ps->sizeStart = size;
    ps->sizeEnd = 0;
    ps->drag = 3;
    ps->colorStart = start;
    // The end colour keeps the red, green and blue of the start and drops only the alpha, so a
    // particle fades out without shifting in hue while it shrinks to nothing.
    ps->colorEnd = {start.r, start.g, start.b, 0};
    ps->sortingOrder = 20;
    return ps;
}
} // namespace

// Reads the camera object from b.refs, where it must already be if the camera is to follow the
// snake, and leaves the background, the camera script and the snake manager there for other
// builders.
void BuildSnakeObjects(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const SceneConfig& cfg = b.config;
    const CameraScriptSettings& camCfg = cfg.cameraScript;
    const SnakeTemplateSettings look = cfg.snakeTemplates;
    const SnakeSettings snakeCfg = cfg.snake;

    // The first background tile, a template so that the field can lay more like it.
    const float bgW = camCfg.backgroundWidth, bgH = camCfg.backgroundHeight;
    auto backgroundPrefab = eng::MakePrefab("Background", [bgW, bgH](eng::GameObject& root) {
        auto* sr = root.AddComponent<eng::SpriteRenderer>();
        sr->sprite = eng::MakeSprite("background", kBackgroundSvg, bgW, bgH);
        sr->sortingOrder = kBackgroundOrder;
    });
    // The background is the only template instantiated here. The head and the node are handed to
    // the manager as templates.
    eng::GameObject* background = scene.Instantiate(backgroundPrefab, {0, 0, 0});
    b.refs.background = background;

    // Without a camera object this step is skipped and cameraScript is left as it was; the snake
    // is built all the same.
    if (b.refs.cameraObject) {
        auto* cam = b.refs.cameraObject->AddComponent<CameraScript>();
        // Assigns only the settings base of the component, so all the designer values are copied
        // at once and the rest of its state is left alone. The snake and its manager are filled
        // the same way below.
        static_cast<CameraScriptSettings&>(*cam) = camCfg;
        cam->background = eng::Ref<eng::GameObject>(background);
        b.refs.cameraScript = cam;
    }

    // Heads and nodes are pushed in step, so index i means the same skin in both lists. The
    // manager gets the lists in full, while the templates start out with skin 0.
    std::vector<eng::SpriteRef> heads, nodes;
    for (int i = 0; i < kSkinCount; ++i) {
        heads.push_back(Assets::Sprite(SkinPath("head", i), look.snakeHeadSize, look.snakeHeadSize));
        nodes.push_back(Assets::Sprite(SkinPath("node", i), look.snakeNodeSize, look.snakeNodeSize));
    }

    // The settings and the sprite are captured by value because the template may be instantiated
    // long after this function and its locals are gone.
    auto headPrefab =
        eng::MakePrefab("SnakeHead", [snakeCfg, look, head = heads.front()](eng::GameObject& root) {
            eng::Scene& s = root.GetScene();
            // The head's own sprite is only measured; the visual child draws the skin.
            auto* own = root.AddComponent<eng::SpriteRenderer>();
            own->sprite = head;
            own->enabled = false;
            own->sortingOrder = kHeadOrder;
            root.AddComponent<eng::Rigidbody2D>();
            // Half the sprite's size, so the circle just fits inside the square of the head and
            // follows any change to snakeHeadSize.
            root.AddComponent<eng::CircleCollider2D>()->radius = look.snakeHeadSize / 2;
            root.AddComponent<GameCollider>()->colliderType = ColliderType::snake;

            // The picture and the count are children of the root, so they move along with the
            // head, while the body and the collider sit on the root itself.
            eng::GameObject* visual = s.CreateObject("SnakeHeadVisual", &root);
            auto* sr = visual->AddComponent<eng::SpriteRenderer>();
            sr->sprite = head;
            sr->sortingOrder = kHeadOrder;

            eng::GameObject* textObj = s.CreateObject("SnakeNodeCount", &root);
            auto* text = textObj->AddComponent<eng::TextMesh>();
            text->characterSize = 0.45f;
            text->sortingOrder = kHeadOrder + 1;

            // Added after the visual and the text because it is linked to both of them here.
            auto* snake = root.AddComponent<Snake>();
            static_cast<SnakeSettings&>(*snake) = snakeCfg;
            snake->snakeHeadVisual = visual;
            snake->textOnObj = text;
        });

    auto nodePrefab = eng::MakePrefab("SnakeNode", [node = nodes.front()](eng::GameObject& root) {
        auto* sr = root.AddComponent<eng::SpriteRenderer>();
        sr->sprite = node;
        sr->enabled = false; // drawn once a run gives the snake its length
        sr->sortingOrder = kNodeOrder;
        root.AddComponent<SnakeNodes>();
    });

    auto* smObj = scene.CreateObject("SnakeManager");
    auto* sm = smObj->AddComponent<SnakeManager>();
    static_cast<SnakeManagerSettings&>(*sm) = cfg.snakeManager;
    sm->snakeHeadSprites = heads;
    sm->snakeNodeSprites = nodes;
    sm->snakeHead = headPrefab;
    // The snake starts level with the middle of the background tile, which was placed at x 0
    // above; only its height comes from the settings.
    sm->snakeHeadPosition = {background->Position().x, look.snakeHeadStartY, 0};
    sm->snakeNode = nodePrefab;
    // The three bursts differ in scale: 8 quick particles for the small one, 26 larger, faster and
    // longer-lived ones for the big one, and 14 in between for collecting.
    sm->smallParticalSystem =
        MakeBurst(scene, "SmallParticalSystem", 8, 0.35f, 1.0f, 2.5f, 0.12f, {1.0f, 0.95f, 0.8f, 0.9f});
    sm->bigParticalSystem =
        MakeBurst(scene, "BigParticalSystem", 26, 0.6f, 2.0f, 5.5f, 0.22f, {1.0f, 0.82f, 0.3f, 1.0f});
    sm->collectParticalSystem =
        MakeBurst(scene, "CollectParticalSystem", 14, 0.45f, 1.5f, 4.0f, 0.16f, {1.0f, 0.86f, 0.3f, 1.0f});
    b.refs.snakeManager = sm;
}
