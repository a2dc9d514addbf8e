/*
 * Holds one build scope open across all the subsystem builders, which share a single SceneBuild
 * and its refs.
 */
#include "app/GameScene.h"

#include "platform/engine/Scene.h"

void BuildGameScene(eng::Scene& scene, const SceneConfig& config) {
    eng::Scene::BuildScope scope(scene);
    SceneBuild b{scene, config, {}};
    BuildDebugObjects(b);
    BuildFlowObjects(b);
    BuildServiceHandlers(b);
    BuildSnakeObjects(b);
    BuildFieldObjects(b);
    BuildUiObjects(b);
    BuildServiceObjects(b);
}
