// The flow managers, saved progress, sound objects and the camera.
#include <string>

#include "app/Assets.h"
#include "app/GameScene.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "field/ScreenShake.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/Camera.h"

// Puts the camera, the managers and the sound objects into the scene, and leaves in b.refs the
// pointers that later builders wire to. The camera comes first because GamePlayManager is handed a
// pointer to it.
void BuildFlowObjects(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const SceneConfig& cfg = b.config;

    b.refs.cameraObject = scene.CreateObject("Main Camera");
    b.refs.cameraObject->SetPosition({0, 0, -10});
    b.refs.camera = b.refs.cameraObject->AddComponent<eng::Camera>();
    b.refs.camera->orthographicSize = 8;
    b.refs.camera->backgroundColor = {0.07f, 0.08f, 0.16f, 1};
    // A landscape window shows the field's background tiles (sorting order -100 and below) beside the
    // play column, not black bars.
    b.refs.camera->sideBandsShowBackground = true;
    b.refs.camera->sideBandsUpToOrder = -100;
    b.refs.cameraObject->AddComponent<ScreenShake>();

    // No pointer is kept in b.refs; PageReport, for one, reads the saved values through this
    // class's static functions.
    scene.CreateObject("PlayerPrefManager")->AddComponent<PlayerPrefManager>();

    auto* gpmObj = scene.CreateObject("GamePlayManager");
    auto* gpm = gpmObj->AddComponent<GamePlayManager>();
    // The cast picks out the settings base, so the assignment copies the designer's values and
    // leaves the rest of the component as constructed.
    static_cast<GamePlayManagerSettings&>(*gpm) = cfg.gamePlayManager;
    gpm->mainCamera = b.refs.camera;
    gpm->liquidPowerUpSprite = Assets::Sprite("sprites/powerups/liquid.svg", 1, 1);
    b.refs.gamePlayManager = gpm;

    auto* gdObj = scene.CreateObject("GameData");
    auto* gd = gdObj->AddComponent<GameData>();
    static_cast<GameDataSettings&>(*gd) = cfg.gameData;
    b.refs.gameData = gd;

    // The effect template: the first Sound object hides itself and becomes the template.
    auto soundPrefab = eng::MakePrefab("Sound", [](eng::GameObject& root) {
        // Both components go on the root passed in, so a Sound built here plays through a source
        // on its own object.
        auto* src = root.AddComponent<eng::AudioSource>();
        root.AddComponent<Sound>()->audioSource = src;
    });
    scene.Instantiate(soundPrefab, {0, 0, 0});

    auto* smObj = scene.CreateObject("SoundManager");
    auto* sm = smObj->AddComponent<SoundManager>();
    // Set before the Clip() call below, which asks this same manager for the music.
    sm->soundClips = Assets::Clips();
    auto* music = smObj->AddComponent<eng::AudioSource>();
    music->clip = sm->Clip(Sounds::backgroundMusic);
    music->loop = true;
    music->volume = 1;
    // The manager gets the looping source on its own object, separate from the effects' sources.
    sm->musicSource = music;
    b.refs.soundManager = sm;
}
