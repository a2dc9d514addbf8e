/*
 * Redraws the shop controls from the current state each frame, so no other code has to announce a
 * changed selection or balance. Refresh takes the selected skin from MainMenu, looks up its shop
 * entry and sets the buttons and texts from the two. A click on Buy goes to that same entry and
 * then refreshes at once.
 */
#include "ui/SnakeShopControls.h"

#include "ui/CelebrationBurst.h"

#include <string>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "ui/MainMenu.h"
#include "ui/SnakeInShop.h"

namespace {
// MainMenu's arrows act only inside these positions.
constexpr float kNextLimit = 0.955f;
constexpr float kPreviousLimit = 0.05f;

void Show(const eng::Ref<eng::UIButton>& b, bool shown) {
    if (eng::UIButton* button = b.Get()) button->gameObject->SetActive(shown);
}
void Enable(const eng::Ref<eng::UIButton>& b, bool on) {
    if (eng::UIButton* button = b.Get()) button->interactable = on;
}
} // namespace

void SnakeShopControls::OnEnable() { Refresh(); }

void SnakeShopControls::Update() { Refresh(); }

int SnakeShopControls::SelectedSkin() const {
    return MainMenu::instance ? MainMenu::instance->currentScrollingSnake : PlayerPrefManager::currentSnake();
}

SnakeInShop* SnakeShopControls::SelectedEntry() const {
    const int skin = SelectedSkin();
    // Guards the index: a skin number outside the list has no entry.
    if (skin < 0 || skin >= int(entries.size())) return nullptr;
    return entries[size_t(skin)].Get();
}

void SnakeShopControls::Refresh() {
    const int balance = PlayerPrefManager::collectedDiamond();
    if (eng::UIText* t = balanceText.Get()) t->text = std::to_string(balance);

    const SnakeInShop* entry = SelectedEntry();
    // A skin without an entry counts as owned, so Play stays available. It also means entry is not
    // null wherever owned is false, which the block below relies on.
    const bool owned = PlayerPrefManager::IsSnakeOwned(SelectedSkin()) || !entry || entry->snakeValue == 0;
    Show(playButton, owned);
    Show(buyButton, !owned);
    if (!owned) {
        // A balance of 200 enables Buy at a price of 150 but not at 250.
        Enable(buyButton, balance >= entry->snakeValue);
        if (eng::UIText* t = buyLabel.Get()) t->text = "BUY " + std::to_string(entry->snakeValue);
    }

    const MainMenu* menu = MainMenu::instance;
    const eng::UIScrollView* view = menu ? menu->snakeScrollRect.Get() : nullptr;
    const float p = view ? view->NormalizedPosition() : 0;
    // With fewer than one step there is nowhere to move, so both arrows are dimmed. Otherwise
    // position 0 dims only Previous and position 1 only Next.
    const bool steps = menu && menu->totalSnake >= 1;
    Enable(previousButton, steps && p > kPreviousLimit);
    Enable(nextButton, steps && p < kNextLimit);
}

void SnakeShopControls::OnBuyClicked() {
    // Buy returns true only for a completed purchase, so a refused one shows no burst.
    if (SnakeInShop* entry = SelectedEntry(); entry && entry->Buy())
        if (CelebrationBurst* burst = boughtBurst.Get()) burst->Play();
    Refresh();
}
