#include "ui/SnakeInShop.h"

#include <algorithm>
#include <string>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/UIText.h"

const eng::Schema<SnakeInShopSettings>& SnakeInShopSettingsSchema() {
    using S = SnakeInShopSettings;
    static const auto schema = [] {
        eng::Schema<S> s("SnakeInShop");
        // A price of 0 would read as owned.
        s.IntList("snakeValue", &S::snakeValue, S::kSkinsForSale, S::kSkinsForSale, 1, 1000000);
        return s;
    }();
    return schema;
}

void SnakeInShop::Start() {
    if (eng::UIText* t = snakeValueText.Get()) t->text = std::to_string(snakeValue);
}

void SnakeInShop::OnEnable() { CheckOwnership(); }

void SnakeInShop::CheckOwnership() {
    if (const PlayerPrefManager* prefs = PlayerPrefManager::instance) {
        // One slot past the list's end is read too; it is never written, reads 0, and so skin 0
        // always counts as owned. A damaged, huge count is read only up to a bound.
        const int last =
            std::min(PlayerPrefManager::boughtSnakeIndex(), PlayerPrefManager::kMaxBoughtSlotsScanned);
        for (int i = 0; i <= last; ++i)
            if (prefs->BoughtSnake(i) == snakeNumber) {
                snakeValue = 0;
                break;
            }
    }
    gameObject->SetActive(snakeValue != 0);
}

bool SnakeInShop::Buy() {
    if (PlayerPrefManager::collectedDiamond() < snakeValue) return false;
    if (snakeValue == 0 || PlayerPrefManager::IsSnakeOwned(snakeNumber)) {
        // Owned already: a second purchase would only add the skin to the list again.
        CheckOwnership();
        return false;
    }
    if (!PlayerPrefManager::instance) return false;
    eng::Log::Info("In buy......");
    // The skin and its price reach the disk together, checked against the saved balance and list: an
    // interruption never leaves a free skin or a spent balance without the skin, and another copy of
    // the game's purchase or earnings are never undone.
    auto outcome = PlayerPrefManager::Purchase::TooFewDiamonds;
    PlayerPrefManager::Transaction([&] {
        outcome = PlayerPrefManager::BuySnake(snakeNumber, snakeValue);
        if (outcome != PlayerPrefManager::Purchase::Bought) return;
        // Bought on the carousel, where it is shown: the menu opens on it from now on.
        PlayerPrefManager::lastOwnedSnake(snakeNumber);
        eng::Log::Info("After buy......");
    });
    if (outcome == PlayerPrefManager::Purchase::TooFewDiamonds) return false;
    if (outcome == PlayerPrefManager::Purchase::AlreadyOwned) {
        CheckOwnership();
        return false;
    }
    snakeValue = 0;
    gameObject->SetActive(false);
    eng::Log::Info("After set value......" + std::to_string(snakeValue) + " gameObject....." +
                   gameObject->name);
    return true;
}
