#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "field/PolygoneObstecal.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/Diamond.h"
#include "field/CameraScript.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "powerups/Bomb.h"
#include "powerups/GameKillerPowerUP.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"

namespace {
constexpr int kFinger = 7; // any id: the game reads the single finger on the screen

struct Thing {
    float x, y, halfWidth, halfHeight;
    int kind; // 0 block, 1 ball, 2 killer, 3 pickup
    int number;
};
} // namespace

void Autopilot::Start() {
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] {
        _runOver = true;
        _overAt = eng::Time::UnscaledTime();
    });
}

void Autopilot::OnDestroy() { _onGameOver.Reset(); }

float Autopilot::ChooseLane(eng::Vec3 head, float headWidth, int length, bool safe) {
    std::vector<Thing> things;
    auto* scene = eng::Scene::Current();
    auto collect = [&]<class T>(T*, int kind) {
        for (auto* base : scene->OfExactType<T>()) {
            auto* c = static_cast<T*>(base);
            if (!c->gameObject->ActiveInHierarchy() || c->gameObject->PendingDestroy()) continue;
            const eng::Vec3 p = c->gameObject->Position();
            if (p.y < head.y - 2.0f || p.y > head.y + lookAhead) continue;
            const eng::Vec3 size = GameData::SizeOfObj(*c->gameObject);
            int number = 0;
            if constexpr (requires { c->number; }) number = c->number;
            things.push_back({p.x, p.y, size.x * 0.5f, size.y * 0.5f, kind, number});
        }
    };
    collect(static_cast<PolygoneObstecal*>(nullptr), 0);
    collect(static_cast<NodeIncreaserPowerUp*>(nullptr), 1);
    collect(static_cast<GameKillerPowerUP*>(nullptr), 2);
    collect(static_cast<Diamond*>(nullptr), 3);
    collect(static_cast<Bomb*>(nullptr), 3);

    const auto* gd = GameData::instance;
    const float left = gd->leftScreenBoundry + headWidth * 0.5f + 0.05f;
    const float right = gd->rightScreenBoundry - headWidth * 0.5f - 0.05f;
    float best = head.x;
    float bestScore = -std::numeric_limits<float>::infinity();
    constexpr int kLanes = 25;
    constexpr float kMargin = 0.12f; // keep clear of edges: a graze is a contact
    for (int i = 0; i < kLanes; ++i) {
        const float x = left + (right - left) * float(i) / float(kLanes - 1);
        // What this lane meets, nearest first.
        std::vector<const Thing*> inLane;
        bool sideBlocked = false;
        int sideCost = 0;
        const float lo = std::min(x, head.x) - headWidth * 0.5f, hi = std::max(x, head.x) + headWidth * 0.5f;
        for (const auto& t : things) {
            // Beside the head now: sliding there touches it from the side, which pays it too.
            const bool beside = std::fabs(t.y - head.y) < t.halfHeight + headWidth * 0.5f;
            if (beside) {
                const bool swept = t.x + t.halfWidth > lo - 0.02f && t.x - t.halfWidth < hi + 0.02f &&
                                   std::fabs(t.x - head.x) >= t.halfWidth;
                if (swept && t.kind == 0) {
                    sideBlocked = true;
                    sideCost = std::max(sideCost, t.number);
                } else if (swept && t.kind == 2 && !safe) {
                    sideBlocked = true;
                    sideCost = std::max(sideCost, 1000);
                }
                if (t.kind == 0 || t.kind == 2) continue;
            }
            if (t.y < head.y) continue; // behind
            if (std::fabs(t.x - x) < t.halfWidth + headWidth * 0.5f + kMargin) inLane.push_back(&t);
        }
        if (sideBlocked && !safe) {
            // Counted like the block it would touch first.
            if (sideCost >= length) continue;
            inLane.clear();
        }
        std::sort(inLane.begin(), inLane.end(), [](const Thing* a, const Thing* b) { return a->y < b->y; });
        float score = (sideBlocked && !safe) ? -2.0f * float(sideCost) - 50.0f : 0.0f;
        int len = (sideBlocked && !safe) ? length - sideCost : length;
        for (size_t k = 0; k < inLane.size(); ++k) {
            const Thing* t = inLane[k];
            const float nearness = 1.0f / (1.0f + 0.3f * std::max(0.0f, t->y - head.y));
            if (t->kind == 1) {
                len += t->number;
                score += 3.0f * float(t->number) * nearness;
            } else if (t->kind == 3) {
                score += 4.0f * nearness;
            } else if (t->kind == 2) {
                if (!safe) score -= 1000.0f * nearness;
                break;
            } else {
                // Straddling two blocks of one row, the dearer one may be the one touched.
                int cost = t->number;
                for (size_t m = k + 1; m < inLane.size() && inLane[m]->y - t->y < 0.3f; ++m)
                    if (inLane[m]->kind == 0) cost = std::max(cost, inLane[m]->number);
                if (safe) {
                    score += float(cost) * 0.5f * nearness;
                    continue;
                }
                if (cost >= len) {
                    score -= (500.0f + float(cost)) * nearness;
                    break;
                }
                // Paid off, the lane goes on: rows of blocks stand almost edge to edge, so what
                // lies right above is what the head meets next.
                score -= 2.0f * float(cost) * nearness;
                len -= cost;
                while (k + 1 < inLane.size() && inLane[k + 1]->y - t->y < 0.3f) ++k;
            }
        }
        // Sideways travel costs time; prefer steady lanes.
        score -= 0.3f * std::fabs(x - head.x);
        if (score > bestScore) {
            bestScore = score;
            best = x;
        }
    }
    return best;
}

void Autopilot::Drive() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    if (!gpm->isGameStart) {
        if (_fingerDown) {
            eng::Input::SetFinger(kFinger, false, {_fingerX, 200});
            _fingerDown = false;
        }
        // The continue offer runs its course; once the run is over, Play again.
        if (_runOver && pressPlay && eng::Time::UnscaledTime() - _overAt >= replayDelay && !gpm->isPaused) {
            _runOver = false;
            pressPlay();
        }
        return;
    }
    if (_runOver) _lastY = -1e9f; // a new run
    _runOver = false;
    auto* head = Snake::instance;
    auto* sm = SnakeManager::instance;
    if (!head || !sm || !GameData::instance) return;
    const eng::Vec3 p = head->gameObject->Position();
    const float width = head->_sizeOfObj.x > 0 ? head->_sizeOfObj.x : 0.8f;
    // Paying a block it can afford: hold still and let it pay off.
    const auto* cam = CameraScript::instance;
    bool hold = false;
    if (cam && cam->isStopped && head->currentCollidedObj) {
        if (auto* block = head->currentCollidedObj->GetComponent<PolygoneObstecal>())
            hold = block->number < sm->currentRealSnakeNodes;
    }
    _targetX = hold ? p.x : ChooseLane(p, width, sm->currentRealSnakeNodes, gpm->isAfterGameContinueEffect);
    // Pressed against a block whose contact began while another was being paid, the head neither
    // climbs nor pays: a person would slide off. Do the same after a second of standing still.
    if (!hold && !(cam && cam->isStopped) && p.y <= _lastY + 0.01f) {
        if (++_stuckFrames > 60) _targetX = p.x + (p.x > 0 ? -1.2f : 1.2f);
    } else {
        _stuckFrames = 0;
    }
    _lastY = std::max(_lastY, p.y);
    if (_stuckFrames == 0 && p.y < _lastY - 1.0f) _lastY = p.y; // a continue moved the head down
    float dx = std::clamp(_targetX - p.x, -maxSlidePerStep, maxSlidePerStep);
    if (std::fabs(dx) < 0.01f) dx = 0;
    // The head moves reference pixels x slidingSpeed x step time per physics step; the finger moves
    // in screen pixels.
    const float gain = head->slidingSpeed * eng::Time::FixedDeltaTime();
    const float pixels = gain > 0 ? eng::Screen::FromReferencePixels(dx / gain) : 0;
    if (!_fingerDown) {
        _fingerDown = true;
        eng::Input::SetFinger(kFinger, true, {_fingerX, 200});
        return; // a finger that just went down has not moved yet
    }
    _fingerX += pixels;
    // Keep the finger on the glass: lift and put it down again near the middle when it drifts far.
    if (_fingerX < -2000 || _fingerX > 2000) {
        eng::Input::SetFinger(kFinger, false, {_fingerX, 200});
        _fingerX = 270;
        _fingerDown = false;
        return;
    }
    eng::Input::SetFinger(kFinger, true, {_fingerX, 200});
}
