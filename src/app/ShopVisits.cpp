/*
 * Scans the scene's shop entries for one skin to buy and adds each success to running totals,
 * which are later written out as a JSON fragment.
 */
#include "app/ShopVisits.h"

#include <string>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "ui/SnakeInShop.h"

bool ShopVisits::Visit(eng::Scene& scene) {
    std::vector<SnakeInShop*> entries;
    scene.FindAll(entries);
    SnakeInShop* cheapest = nullptr;
    const int balance = PlayerPrefManager::collectedDiamond();
    for (SnakeInShop* entry : entries) {
        if (entry->snakeValue <= 0 || entry->snakeValue > balance ||
            PlayerPrefManager::IsSnakeOwned(entry->snakeNumber))
            continue;
        // The strict comparison keeps the first entry found when prices tie.
        if (!cheapest || entry->snakeValue < cheapest->snakeValue) cheapest = entry;
    }
    if (!cheapest) return false;
    const int price = cheapest->snakeValue;
    // A refused purchase leaves both totals untouched, and no other skin is tried in this visit.
    if (!cheapest->Buy()) return false;
    spent += price;
    bought.push_back(cheapest->snakeNumber);
    return true;
}

std::string ShopVisits::JsonFields() const {
    std::string out = ",\"spent\":" + std::to_string(spent) + ",\"bought\":[";
    // Skins 2 then 1 give 2,1; with none bought the array stays empty.
    for (size_t i = 0; i < bought.size(); ++i) out += (i ? "," : "") + std::to_string(bought[i]);
    return out + "]";
}
