/*
 * Arms a floating text's out-of-bounds check and game-over removal, and destroys its object
 * between two log lines.
 */
#include "field/TextOnModel.h"

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

void TextOnModel::Start() {
    StartRoutine(CheckOutOfBoundry(kOutOfBoundryMargin));
    RemoveAtGameOver();
}

void TextOnModel::DestroyObjImmediatly() {
    if (!gameObject) return;
    // Copied first, since the second log line follows the destroy.
    const std::string name = gameObject->name;
    eng::Log::Info("{{{{{{{{{{{in game over ...." + name);
    eng::Destroy(gameObject);
    eng::Log::Info("}}}}}}}}}}}in game over ...." + name);
}
