#include "field/BackgroundFill.h"

#include <cmath>

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

namespace {
// The tile under the camera's centre and one either side: the view is one tile high, and the spare
// covers a frame in which the camera rose after this ran.
constexpr int kCopies = 3;
} // namespace

void BackgroundFill::Start() {
    for (int i = 0; i < kCopies; ++i) {
        eng::GameObject* copy = gameObject->GetScene().CreateObject("BackgroundFill", gameObject);
        auto* sr = copy->AddComponent<eng::SpriteRenderer>();
        sr->sprite = tileSprite;
        sr->sortingOrder = sortingOrder;
        sr->enabled = false;
        _copies.push_back(sr);
    }
}

void BackgroundFill::LateUpdate() {
    const eng::Camera* cam = eng::Camera::Main();
    const auto* gpm = GamePlayManager::instance;
    const bool needed = cam && tileStep > 0 && !(gpm && gpm->isGameStart);
    for (auto* sr : _copies) sr->enabled = needed;
    if (!needed) return;
    const eng::Vec3 c = cam->gameObject->Position();
    const float k = std::round((c.y - homeTilePosition.y) / tileStep);
    for (int i = 0; i < int(_copies.size()); ++i) {
        const float y = homeTilePosition.y + (k + float(i - 1)) * tileStep;
        _copies[size_t(i)]->gameObject->SetPosition({homeTilePosition.x, y, homeTilePosition.z});
    }
}
