#pragma once
// The real scene with helpers for snake tests: start a run as the menu does, lay field objects in
// the head's path, step until something happens, count live effect clones.
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/GameCollider.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "support/GameFixture.h"

class SnakeFixture : public GameFixture {
  protected:
    GamePlayManager& Gpm() { return *GamePlayManager::instance; }
    Snake& Head() { return *Snake::instance; }
    SnakeManager& Manager() { return *SnakeManager::instance; }
    eng::Vec3 HeadPos() { return Head().gameObject->Position(); }
    int Score() { return GameData::instance->score; }
    bool Stopped() { return CameraScript::instance->isStopped; }
    std::string HeadText() { return Head().textOnObj->text; }

    // As the menu's Play does it.
    void StartRun() {
        Gpm().InstantGameOver();
        Gpm().isGameOver = false;
        Gpm().StartPlayModeEvent();
    }

    void StartSafeMode(float changeInSpeed, float seconds) {
        Gpm().runningRoutines.push_back(
            Gpm().StartRoutine(Gpm().AfterContinueSafeMode(changeInSpeed, seconds)));
    }

    // A field object as the play field makes it: sprite, static box collider, tag, behaviour.
    template <class T>
    T* Place(const std::string& name, ColliderType type, eng::Vec3 at, eng::Vec2 size, bool trigger) {
        eng::GameObject* obj = GetScene().CreateObject(name);
        obj->SetPosition(at);
        obj->AddComponent<eng::SpriteRenderer>()->sprite = eng::MakeSprite(name, "<svg/>", size.x, size.y);
        auto* box = obj->AddComponent<eng::BoxCollider2D>();
        box->size = size;
        box->isTrigger = trigger;
        obj->AddComponent<GameCollider>()->colliderType = type;
        return obj->AddComponent<T>();
    }
    PolygoneObstecal* PlaceBlock(int number, eng::Vec3 at, eng::Vec2 size = {1.6f, 1.0f}) {
        auto* block = Place<PolygoneObstecal>("Block", ColliderType::blockObsetcal, at, size, false);
        block->number = number;
        return block;
    }
    NodeIncreaserPowerUp* PlaceBall(int number, eng::Vec3 at) {
        auto* ball = Place<NodeIncreaserPowerUp>("Ball", ColliderType::ballIncreaser, at, {0.6f, 0.6f}, true);
        ball->number = number;
        return ball;
    }
    eng::Vec3 Ahead(float dy) { return HeadPos() + eng::Vec3{0, dy, 0}; }

    // Steps until the condition holds; false after the limit.
    template <class F> bool StepUntil(F done, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step(1);
        }
        return done();
    }
};
