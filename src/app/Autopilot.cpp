#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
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
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "snake/SnakeManager.h"
#include "ui/GamePlayUI.h"

namespace {
constexpr int kFinger = 7; // any id: the game reads the single finger on the screen
constexpr int kLanes = 25;
constexpr int kKillerSideCost = 1000; // touching the killer from the side: never affordable

enum class Seen { Block, Ball, Killer, Pickup };

constexpr int kTapFinger = 8;

eng::UIButton* FindButton(eng::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name == name) return root->GetComponent<eng::UIButton>();
    for (size_t i = 0; i < root->ChildCount(); ++i)
        if (eng::UIButton* b = FindButton(root->Child(i), name)) return b;
    return nullptr;
}

struct Thing {
    float x, y, halfWidth, halfHeight;
    Seen kind;
    int number;
};

// What the autopilot sees: every live object of type T from 2 units behind the head to lookAhead.
template <class T> void CollectOf(std::vector<Thing>& things, Seen kind, eng::Vec3 head, float lookAhead) {
    for (auto* base : eng::Scene::Current()->OfExactType<T>()) {
        auto* c = static_cast<T*>(base);
        if (!c->gameObject->ActiveInHierarchy() || c->gameObject->PendingDestroy()) continue;
        const eng::Vec3 p = c->gameObject->Position();
        if (p.y < head.y - 2.0f || p.y > head.y + lookAhead) continue;
        const eng::Vec3 size = GameData::SizeOfObj(*c->gameObject);
        int number = 0;
        if constexpr (requires { c->number; }) number = c->number;
        things.push_back({p.x, p.y, size.x * 0.5f, size.y * 0.5f, kind, number});
    }
}

std::vector<Thing> Collect(eng::Vec3 head, float lookAhead) {
    std::vector<Thing> things;
    CollectOf<PolygoneObstecal>(things, Seen::Block, head, lookAhead);
    CollectOf<NodeIncreaserPowerUp>(things, Seen::Ball, head, lookAhead);
    CollectOf<GameKillerPowerUP>(things, Seen::Killer, head, lookAhead);
    CollectOf<Diamond>(things, Seen::Pickup, head, lookAhead);
    CollectOf<Bomb>(things, Seen::Pickup, head, lookAhead);
    return things;
}

struct LaneQuery {
    eng::Vec3 head;
    float headWidth;
    int length;
    bool safe;
};

// What a lane at x meets, nearest first, and what sliding there touches beside the head.
struct LaneView {
    std::vector<const Thing*> ahead;
    bool sideBlocked = false;
    int sideCost = 0;
};

LaneView See(const std::vector<Thing>& things, float x, const LaneQuery& q, float margin) {
    LaneView v;
    const float half = q.headWidth * 0.5f;
    const float lo = std::min(x, q.head.x) - half, hi = std::max(x, q.head.x) + half;
    for (const auto& t : things) {
        const bool solid = t.kind == Seen::Block || t.kind == Seen::Killer;
        // Beside the head now: sliding there touches it from the side, which pays it too.
        if (std::fabs(t.y - q.head.y) < t.halfHeight + half) {
            const bool swept = t.x + t.halfWidth > lo - 0.02f && t.x - t.halfWidth < hi + 0.02f &&
                               std::fabs(t.x - q.head.x) >= t.halfWidth;
            if (swept && t.kind == Seen::Block) {
                v.sideBlocked = true;
                v.sideCost = std::max(v.sideCost, t.number < 1 ? kKillerSideCost : t.number);
            } else if (swept && t.kind == Seen::Killer && !q.safe) {
                v.sideBlocked = true;
                v.sideCost = std::max(v.sideCost, kKillerSideCost);
            }
            if (solid) continue;
        }
        if (t.y < q.head.y) continue; // behind
        if (std::fabs(t.x - x) < t.halfWidth + half + margin) v.ahead.push_back(&t);
    }
    std::sort(v.ahead.begin(), v.ahead.end(), [](const Thing* a, const Thing* b) { return a->y < b->y; });
    return v;
}

// The lane's worth; none when sliding there touches a block the snake cannot pay.
std::optional<float> Score(LaneView v, float x, const LaneQuery& q, const LaneWeights& w) {
    const bool touchesSide = v.sideBlocked && !q.safe;
    if (touchesSide) {
        // Counted like the block it would touch first.
        if (v.sideCost >= q.length) return std::nullopt;
        v.ahead.clear();
    }
    float score = touchesSide ? w.perSideBlockNumber * float(v.sideCost) + w.sideBlocked : 0.0f;
    int len = touchesSide ? q.length - v.sideCost : q.length;
    const auto& in = v.ahead;
    for (size_t k = 0; k < in.size(); ++k) {
        const Thing* t = in[k];
        const float nearness = 1.0f / (1.0f + w.nearnessFalloff * std::max(0.0f, t->y - q.head.y));
        if (t->kind == Seen::Ball) {
            len += t->number;
            score += w.perBallNumber * float(t->number) * nearness;
        } else if (t->kind == Seen::Pickup) {
            score += w.pickup * nearness;
        } else if (t->kind == Seen::Killer) {
            if (!q.safe) score += w.killer * nearness;
            break;
        } else {
            // Straddling two blocks of one row, the dearer one may be the one touched.
            int cost = t->number;
            // A block numbered 0 (a row laid while the snake was short) is neither paid nor
            // destroyed by a touch, even in safe mode: a wall.
            bool wall = t->number < 1;
            for (size_t m = k + 1; m < in.size() && in[m]->y - t->y < w.rowSpan; ++m)
                if (in[m]->kind == Seen::Block) {
                    cost = std::max(cost, in[m]->number);
                    wall = wall || in[m]->number < 1;
                }
            if (wall) {
                score += (w.unpayableBlock - float(len + 1)) * nearness;
                break;
            }
            if (q.safe) {
                score += float(cost) * w.perSafeBlockNumber * nearness;
                continue;
            }
            if (cost >= len) {
                score += (w.unpayableBlock - float(cost)) * nearness;
                break;
            }
            // Paid off, the lane goes on: rows of blocks stand almost edge to edge, so what
            // lies right above is what the head meets next.
            score += w.perPaidBlockNumber * float(cost) * nearness;
            len -= cost;
            while (k + 1 < in.size() && in[k + 1]->y - t->y < w.rowSpan) ++k;
        }
    }
    return score + w.perUnitTravel * std::fabs(x - q.head.x);
}

} // namespace

void Autopilot::Start() {
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] {
        _runOver = true;
        _overAt = eng::Time::UnscaledTime();
    });
}

void Autopilot::OnDestroy() { _onGameOver.Reset(); }

float Autopilot::ChooseLane(eng::Vec3 head, float headWidth, int length, bool safe) {
    const std::vector<Thing> things = Collect(head, lookAhead);
    const LaneQuery q{head, headWidth, length, safe};
    const auto* gd = GameData::instance;
    const float left = gd->leftScreenBoundry + headWidth * 0.5f + 0.05f;
    const float right = gd->rightScreenBoundry - headWidth * 0.5f - 0.05f;
    float best = head.x;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < kLanes; ++i) {
        const float x = left + (right - left) * float(i) / float(kLanes - 1);
        const std::optional<float> score = Score(See(things, x, q, weights.laneMargin), x, q, weights);
        if (score && *score > bestScore) {
            bestScore = *score;
            best = x;
        }
    }
    return best;
}

void Autopilot::AnswerOffer() {
    if (_tapDown) {
        eng::Input::SetFinger(kTapFinger, false, _tapAt);
        _tapDown = false;
        return;
    }
    auto* hud = GamePlayUI::instance;
    if (declineContinue || !hud || hud->isRewardedClicked || hud->isWaitingForVideo || !hud->rewardedPopUP ||
        !hud->rewardedPopUP->ActiveInHierarchy())
        return;
    eng::UIButton* watch = FindButton(hud->rewardedPopUP.Get(), "WatchButton");
    if (!watch || !watch->interactable) return;
    _tapAt = eng::UIRect::FrameOf(*watch->gameObject).Center();
    eng::Input::SetFinger(kTapFinger, true, _tapAt);
    _tapDown = true;
}

void Autopilot::LiftFinger() {
    if (!_fingerDown) return;
    eng::Input::SetFinger(kFinger, false, {_fingerX, 200});
    _fingerDown = false;
}

float Autopilot::NoviceTarget(float chosen, float headX) {
    const double now = eng::Time::Now();
    _choices.push_back({now, chosen});
    // The newest choice old enough to act on; older ones are done with.
    while (_choices.size() > 1 && _choices[1].at <= now - reactionSeconds) _choices.pop_front();
    if (_choices.front().at > now - reactionSeconds) return headX;
    if (now - _aimDrawnAt >= aimHoldSeconds) {
        _aimOffset = std::normal_distribution<float>(0.0f, aimNoise)(_hand);
        _aimDrawnAt = now;
    }
    const auto* gd = GameData::instance;
    const float x = _choices.front().x + _aimOffset;
    return gd ? std::clamp(x, gd->leftScreenBoundry, gd->rightScreenBoundry) : x;
}

void Autopilot::Drive() {
    auto* gpm = GamePlayManager::instance;
    if (!gpm) return;
    if (_tapDown && gpm->isGameStart) AnswerOffer(); // lifts the finger of a tap already answered
    if (!gpm->isGameStart) {
        LiftFinger();
        _choices.clear();
        AnswerOffer();
        // The continue offer runs its course; once the run is over, Play again.
        if (_runOver && pressPlay && eng::Time::UnscaledTime() - _overAt >= replayDelay && !gpm->isPaused) {
            _runOver = false;
            pressPlay();
        }
        return;
    }
    if (_runOver) _lastY = -1e9f; // a new run
    _runOver = false;
    if (mode == PilotMode::Idle) return;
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
    if (mode == PilotMode::Novice) _targetX = NoviceTarget(_targetX, p.x);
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
    // The head moves reference pixels x its slide gain x step time per physics step; the finger
    // moves in screen pixels.
    const float gain = head->SlideGain() * eng::Time::FixedDeltaTime();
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
