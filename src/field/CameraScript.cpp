#include "field/CameraScript.h"

#include <cmath>

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/Camera.h"
#include "snake/Snake.h"

CameraScript* CameraScript::instance = nullptr;

const eng::Schema<CameraScriptSettings>& CameraScriptSettingsSchema() {
    using S = CameraScriptSettings;
    static const auto schema = [] {
        eng::Schema<S> s("CameraScript");
        s.Float("gapBetweenSnakeAndCameraInY", &S::gapBetweenSnakeAndCameraInY, -100.0f, 100.0f)
            .Float("backgroundWidth", &S::backgroundWidth, 1.0f, 100.0f)
            .Float("backgroundHeight", &S::backgroundHeight, 1.0f, 200.0f)
            // A camera far ahead of the head makes the generator fill the whole distance with rows, and
            // every frame pays for them: within one tile height.
            .Check(
                "gapBetweenSnakeAndCameraInY",
                [](const S& v) { return std::fabs(v.gapBetweenSnakeAndCameraInY) <= v.backgroundHeight; },
                "within one backgroundHeight of 0 either way");
        return s;
    }();
    return schema;
}

void CameraScript::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void CameraScript::Start() {
    _camera = gameObject->GetComponent<eng::Camera>();
    if (eng::GameObject* bg = background.Get()) {
        _home = bg->Position();
        const eng::Vec3 size = GameData::SizeOfObj(*bg);
        leftWorldScreenBoundry = _home.x - size.x * 0.5f;
    } else {
        _home = gameObject->Position();
        leftWorldScreenBoundry = _home.x - backgroundWidth * 0.5f;
    }
    ResizeCameraAccordingToWorldBoundry();
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ContinueMoving(); });
}

void CameraScript::OnDestroy() {
    _onPlayMode.Reset();
    _onContinue.Reset();
    if (instance == this) instance = nullptr;
}

void CameraScript::ResizeCameraAccordingToWorldBoundry() {
    RePositionToWorld();
    if (!_camera) return;
    const float s = _camera->orthographicSize;
    const float a = _camera->Aspect();
    if (a > 0) {
        // Centred on the background, the visible width becomes exactly the background's width.
        const float screenLeft = _camera->ScreenToWorldPoint({0, 0, 0}).x;
        _camera->orthographicSize = (2 * s * a + 2 * (screenLeft - leftWorldScreenBoundry)) / (2 * a);
    }
    RePositionToWorld();
    heightOfCameraInWorld = _camera->ScreenToWorldPoint({0, float(_camera->PixelHeight()), 0}).y -
                            _camera->ScreenToWorldPoint({0, 0, 0}).y;
}

void CameraScript::RePositionToWorld() {
    const eng::GameObject* bg = background.Get();
    const eng::Vec3 home = bg ? bg->Position() : _home;
    gameObject->SetPosition({home.x, home.y, gameObject->Position().z});
}

void CameraScript::ResetValues() {
    isStopped = false;
    RePositionToWorld();
    // The edges froze where the last run ended; the first tile of this run is checked against them
    // before the next frame's refresh, so bring them home with the camera now.
    if (GameData::instance) GameData::instance->RefreshScreenEdges();
}

void CameraScript::ContinueMoving() { isStopped = false; }

void CameraScript::LateUpdate() {
    const Snake* head = Snake::instance;
    if (!head || !head->gameObject) return;
    const eng::Vec3 c = gameObject->Position();
    const float headY = head->gameObject->Position().y;
    // Only ever up: a stopped or recoiling snake leaves the camera where it is.
    if (headY > c.y - gapBetweenSnakeAndCameraInY)
        gameObject->SetPosition({c.x, headY + gapBetweenSnakeAndCameraInY, c.z});
}
