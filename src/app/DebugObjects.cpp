// The log console's object.
#include "app/GameScene.h"
#include "diagnostics/Debugger.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void BuildDebugObjects(SceneBuild& b) {
    // Only a window can show the console and toggle it with a key. Headless runs (the tests among
    // them, whose fixtures hold the log's one listener slot) get none.
    const eng::Engine* engine = eng::Engine::Current();
    if (!engine || engine->Config().headless) return;
    b.refs.debugger = b.scene.CreateObject("Debugger")->AddComponent<Debugger>();
}
