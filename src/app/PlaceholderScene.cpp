/*
 * Builds a small self-running scene: a row of tinted tiles, a block, a ball and two texts. The
 * ball's Mover moves its body in the fixed step, turns it down when a collision is reported and up
 * again in the frame update, all through the sign of one speed. A touch also plays the particle
 * burst and rewrites the counter text.
 */
#include "app/PlaceholderScene.h"

#include <cmath>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace {
using namespace eng;

std::string RoundedSquare(const char* fill) {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                       "<rect x='4' y='4' width='92' height='92' rx='18' fill='") +
           fill + "'/></svg>";
}

// A ball that swings from side to side and climbs; it touches the box above and bounces back.
class Mover : public Behaviour {
public:
    float speed = 2.0f;
    // Used unchecked by FixedUpdate and Update, so it must be set before either runs; burst and
    // label may stay null.
    Rigidbody2D* body = nullptr;
    ParticleSystem* burst = nullptr;
    TextMesh* label = nullptr;
    int touches = 0;
    void FixedUpdate() override {
        const Vec2 p = body->Position();
        // The swing depends on time alone, 1.5 units either way and about 4.8 seconds a cycle,
        // while the height builds on the body's last position.
        const float x = 1.5f * std::sin(float(Time::Now()) * 1.3f);
        body->MovePosition({x, p.y + speed * Time::DeltaTime()});
    }
    void OnCollisionEnter(GameObject& other) override {
        ++touches;
        Log::Info("placeholder: touched " + other.name);
        if (burst) burst->Play();
        // Forced negative rather than flipped, so a second touch during the descent cannot send
        // the ball up again.
        speed = -std::fabs(speed);
        if (label) label->text = "touches " + std::to_string(touches);
    }
    void Update() override {
        // Forced positive for the same reason: the ball may still be below -3 on the next frame,
        // where a flip would turn it down again.
        if (body->Position().y < -3.0f) speed = std::fabs(speed);
    }
};
} // namespace

void BuildPlaceholderScene(Scene& scene) {
    GameObject* camObj = scene.CreateObject("Main Camera");
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 8;
    cam->backgroundColor = {0.09f, 0.11f, 0.2f, 1};

    auto tile = MakeSprite("tile", RoundedSquare("#f2b134"), 1, 1);
    for (int i = 0; i < 5; ++i) {
        GameObject* s = scene.CreateObject("tile" + std::to_string(i));
        // Centred on x = 0: i = 0 gives -3, i = 4 gives 3.
        s->SetPosition({-3.0f + 1.5f * float(i), -6, 0});
        auto* sr = s->AddComponent<SpriteRenderer>();
        sr->sprite = tile;
        sr->color = {1, 1 - 0.15f * float(i), 0.5f + 0.1f * float(i), 1};
    }

    GameObject* box = scene.CreateObject("box");
    box->SetPosition({0, 4, 0});
    box->SetLocalScale({4, 1, 1});
    auto* bsr = box->AddComponent<SpriteRenderer>();
    bsr->sprite = MakeSprite("block", RoundedSquare("#e4572e"), 1, 1);
    box->AddComponent<BoxCollider2D>();

    GameObject* ball = scene.CreateObject("ball");
    ball->SetPosition({0, -2, 0});
    auto* ballSr = ball->AddComponent<SpriteRenderer>();
    ballSr->sprite = MakeSprite("ball",
                                "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                                "<circle cx='50' cy='50' r='46' fill='#76b041'/></svg>",
                                0.8f, 0.8f);
    ballSr->sortingOrder = 5;
    // Half the sprite's 0.8 width; the drawn circle fills 46 of 50, so its edge lies slightly
    // inside, at about 0.37.
    ball->AddComponent<CircleCollider2D>()->radius = 0.4f;
    auto* rb = ball->AddComponent<Rigidbody2D>();
    auto* ps = ball->AddComponent<ParticleSystem>();
    ps->colorStart = {1, 0.9f, 0.4f, 1};
    ps->burstCount = 24;

    GameObject* title = scene.CreateObject("title");
    title->SetPosition({0, 6.5f, 0});
    auto* tm = title->AddComponent<TextMesh>();
    tm->text = "Quillaby";
    tm->characterSize = 1.2f;

    GameObject* counter = scene.CreateObject("counter");
    counter->SetPosition({0, -7.2f, 0});
    auto* ctm = counter->AddComponent<TextMesh>();
    ctm->text = "touches 0";
    ctm->characterSize = 0.6f;

    auto* mover = ball->AddComponent<Mover>();
    mover->body = rb;
    mover->burst = ps;
    mover->label = ctm;
}
