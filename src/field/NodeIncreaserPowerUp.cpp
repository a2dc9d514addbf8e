/*
 * Gives the ball its number and, when a magnet reaches it, carries it to the snake. Start settles
 * the number and arms the scroll-out check; a magnetEffect contact starts MoveToMagnet, which
 * steps the ball each frame, credits it through SnakeManager and removes it. The text is a
 * separate object, so it is moved and destroyed alongside the ball.
 */
#include "field/NodeIncreaserPowerUp.h"

#include <string>

#include "field/GameCollider.h"
#include "field/Spawner.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "snake/SnakeManager.h"

const eng::Schema<NodeIncreaserPowerUpSettings>& NodeIncreaserPowerUpSettingsSchema() {
    using S = NodeIncreaserPowerUpSettings;
    static const auto schema = [] {
        eng::Schema<S> s("NodeIncreaserPowerUp");
        s.Float("diameter", &S::diameter, 0.1f, 10.0f).Float("textSize", &S::textSize, 0.05f, 10.0f);
        return s;
    }();
    return schema;
}

namespace {
// p moved towards target by at most maxStep.
eng::Vec3 StepTowards(eng::Vec3 p, eng::Vec3 target, float maxStep) {
    const eng::Vec2 d = (target - p).XY();
    const float len = d.Length();
    // Landing on the target within one step prevents overshoot and a division by zero. With
    // maxStep 2, a target 5 away gives f = 0.4; one 1.5 away is reached at once.
    if (len <= maxStep || len <= 0) return {target.x, target.y, p.z};
    const float f = maxStep / len;
    return {p.x + d.x * f, p.y + d.y * f, p.z};
}
} // namespace

void NodeIncreaserPowerUp::Start() {
    MeasureSize();
    if (eng::TextMesh* text = textOnObj.Get()) {
        if (const auto* sr = gameObject->GetComponent<eng::SpriteRenderer>())
            text->sortingOrder = sr->sortingOrder + 1;
        text->gameObject->SetPosition(gameObject->Position());
    }
    // Without a generator the ball keeps the number it already has.
    if (!numberSetManually && Spawner::instance)
        number = eng::Random::Range(Spawner::instance->minNumberOnIncreaser,
                                    Spawner::instance->maxNumberOnIncreaser);
    if (eng::TextMesh* text = textOnObj.Get()) text->text = std::to_string(number);
    StartOutOfBoundryCheck();
}

void NodeIncreaserPowerUp::OnTriggerEnter(eng::GameObject& other) {
    const auto* tag = other.GetComponent<GameCollider>();
    if (!tag || tag->colliderType != ColliderType::magnetEffect) return;
    // A second area reaching a ball already on its way changes nothing.
    if (isPulled || gameObject->PendingDestroy()) return;
    isPulled = true;
    if (auto* collider = gameObject->GetComponent<eng::Collider2D>()) collider->SetEnabled(false);
    // Held as a Ref because the area may be destroyed while the routine waits between frames.
    StartRoutine(MoveToMagnet(eng::Ref<eng::GameObject>(&other)));
}

eng::Routine NodeIncreaserPowerUp::MoveToMagnet(eng::Ref<eng::GameObject> magnet) {
    while (true) {
        eng::GameObject* area = magnet.Get();
        const eng::Vec3 p = gameObject->Position();
        // A vanished area counts as arrival, so the ball is still credited. From 5 units off a
        // still area, the distance goes 3, 1, 0, and the fourth pass credits.
        if (area && !area->PendingDestroy() && (area->Position() - p).XY().Length() > kCreditDistance) {
            const eng::Vec3 target = area->Position();
            const eng::Vec3 next = StepTowards(p, target, kPullStep);
            gameObject->SetPosition(next);
            // Measured from the ball's new position, so the lead never builds up over frames.
            if (eng::TextMesh* text = textOnObj.Get())
                text->gameObject->SetPosition(StepTowards(next, target, kTextLead));
            co_await eng::NextFrame(); // one step a frame
            continue;
        }
        if (SnakeManager::instance) SnakeManager::instance->ChangeSnakeNode(number, gameObject, {}, {});
        DestroyObjImmediately();
        co_return;
    }
}

void NodeIncreaserPowerUp::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    if (eng::TextMesh* text = textOnObj.Get()) eng::Destroy(text->gameObject);
    eng::Destroy(gameObject);
}
