#pragma once
// The shop entry of one skin: a lock with the price in diamonds over the skin's carousel image,
// shown exactly while the skin is not owned. It re-checks ownership each time it is shown and hides
// itself once bought. Buy spends the saved balance and appends the skin to the saved bought list,
// both in one store transaction; it does not select the skin (the carousel does).
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"
#include "ui/SnakeInShopSettings.h"

namespace eng {
class UIText;
}

class SnakeInShop : public eng::Behaviour {
  public:
    eng::Ref<eng::UIText> snakeValueText; // shows the price; set by the scene
    int snakeValue = 0;                   // price in diamonds; 0 once owned (0 means owned)
    int snakeNumber = 0;                  // the skin this entry sells (its carousel index)

    void Start() override;
    void OnEnable() override;

    // Buys the skin when the saved balance covers the price; true when bought. An entry already
    // owned is refused (the list would get the skin twice).
    bool Buy();
    // The ownership check: owned entries drop their price to 0; then the entry is shown only while
    // its price is not 0.
    void CheckOwnership();
};
