/*
 * Start measures the node's spacing and home once; Update then reads its leader's live position
 * each frame, easing x but setting y outright, and game over puts the node back home.
 */
#include "snake/SnakeNodes.h"

#include <cmath>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"

void SnakeNodes::Start() {
    const float gap = SnakeManager::instance ? SnakeManager::instance->gapBetweenSnakeNodes : 0.0f;
    const float leaderHeight = leadingNode ? GameData::SizeOfObj(*leadingNode).y : 0.0f;
    // Centre to centre: a leader 0.8 high, a node 0.7 high and a gap of 0.05 give 0.4 + 0.35 +
    // 0.05 = 0.8.
    gapBetweenNodes = {0, leaderHeight / 2 + GameData::SizeOfObj(*gameObject).y / 2 + gap, 0};
    originalPos = gameObject->Position();
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
}

void SnakeNodes::OnDestroy() { _onGameOver.Reset(); }

void SnakeNodes::Update() {
    const Snake* head = Snake::instance;
    const eng::GameObject* leader = leadingNode.Get();
    if (!head || !leader) return;
    const eng::Vec3 target = leader->Position();
    const float dx = target.x - gameObject->Position().x;
    // Covers a share of the offset: at speed 15 and a 0.02 s frame, 30% of dx.
    if (std::fabs(dx) > 0.002f)
        gameObject->Translate({eng::Time::DeltaTime() * head->followingSpeed * dx, 0, 0});
    // Read again so the snap below keeps the x just eased.
    const eng::Vec3 p = gameObject->Position();
    // Moving by (dy - gap) lands exactly one spacing below the leader; set it so, free of rounding.
    if (std::fabs(target.y - p.y) > 0.002f) gameObject->SetPosition({p.x, target.y - gapBetweenNodes.y, p.z});
}

void SnakeNodes::OnGameOver() { gameObject->SetPosition(originalPos); }
