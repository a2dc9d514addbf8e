#pragma once
// Designer settings of the shop's skin prices; config code includes this, not the behaviour's header.
#include <vector>

#include "platform/config/Schema.h"

// Designer settings: the prices of skins 1, 2, 3 … in diamonds (skin 0 is everyone's from the start).
struct SnakeInShopSettings {
    static constexpr int kSkinsForSale = 4;
    std::vector<int> snakeValue{150, 250, 450, 700};
};
const eng::Schema<SnakeInShopSettings>& SnakeInShopSettingsSchema();
