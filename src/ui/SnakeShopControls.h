#pragma once
// The shop's side of the main-menu sub page, refreshed every frame from the carousel's selection and
// the saved balance: Play while the carousel rests on an owned skin; otherwise a Buy control with the
// skin's price in its place, dimmed while the balance is short. Also the balance figure, and the
// carousel arrows dimmed where they have nothing to do (MainMenu's own guards at the ends).
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace eng {
class GameObject;
class UIButton;
class UIText;
} // namespace eng

class CelebrationBurst;
class SnakeInShop;

class SnakeShopControls : public eng::Behaviour {
  public:
    // Set by the scene.
    eng::Ref<eng::UIButton> playButton;
    eng::Ref<eng::UIButton> buyButton;
    eng::Ref<eng::UIText> buyLabel; // "BUY" and the price
    eng::Ref<eng::UIText> balanceText;
    eng::Ref<eng::UIButton> previousButton;
    eng::Ref<eng::UIButton> nextButton;
    // The shop entry of each skin number; empty for skins that are never sold (skin 0).
    std::vector<eng::Ref<SnakeInShop>> entries;
    // Bursts over the carousel when a skin is bought.
    eng::Ref<CelebrationBurst> boughtBurst;

    void OnEnable() override;
    void Update() override;

    // The Buy control: buys the skin the carousel rests on.
    void OnBuyClicked();
    // The skin the carousel has selected, and its entry (null when it has none).
    int SelectedSkin() const;
    SnakeInShop* SelectedEntry() const;
    void Refresh();
};
