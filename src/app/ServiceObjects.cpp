// The platform services: the ad controller and the services facade, both reading the one
// implementer configuration.
#include "app/GameScene.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "services/GoogleAdMobController.h"
#include "services/IntegrationManager.h"

void BuildServiceObjects(SceneBuild& b) {
    eng::Scene& scene = b.scene;
    const SceneConfig& cfg = b.config;

    auto* ads = scene.CreateObject("GoogleAdMobController")->AddComponent<GoogleAdMobController>();
    ads->showAdAfterGamePlayCount = cfg.ads.showAdAfterGamePlayCount;
    ads->showRewardedAdAfterGamePlayCount = cfg.ads.showRewardedAdAfterGamePlayCount;

    auto* facade = scene.CreateObject("IntegrationManager")->AddComponent<IntegrationManager>();
    facade->bundleId = cfg.services.store.bundleId;
    facade->storePagePrefix = cfg.services.store.storePagePrefix;
}
