#pragma once
// Lets the player fling the skin carousel and snaps it to a skin. While the carousel moves fast
// (with or without a finger on it) the skin to stop at is re-evaluated every frame; once the finger
// is up and the speed has fallen to 50 or below it glides there in 0.1 s and reports the skin to
// MainMenu, which saves and highlights it. Its own Next and Previous step by one skin without
// position guards (MainMenu clamps the skin number). Sits on the carousel's scroll view object.
//
// Each time the carousel is shown it selects MainMenu's opening skin (the saved one when owned), so
// the choice survives a launch and a trip to the menu (MainMenu puts the view on that skin first).
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace eng {
class UIImage;
class UIScrollView;
} // namespace eng

class ScrollSnap : public eng::Behaviour {
  public:
    // The carousel and its elements, set by the scene.
    eng::Ref<eng::UIScrollView> scrollRect;
    std::vector<eng::Ref<eng::UIImage>> scrollingElementsInScrollView;

    bool canScroll = true;           // false while this behaviour's SmoothScrollTo runs
    int totalScrollingElement = 0;   // elements - 1, set when first started
    int currentScrollingElement = 0; // the element selected last, as MainMenu reported it back
    float currentSnakeToStop = 0;    // the whole-numbered element the carousel will snap to
    bool tempBool = false;           // a snap is pending: the carousel moved fast since the last snap
    bool isDragging = false;         // a finger is dragging the carousel
    // How far past an element, as a fraction of the gap, the carousel must travel before the snap
    // moves on to the next element in the direction of travel.
    float ratioOfChange = 0.2f;
    // Content speed (the scroll view's reference pixels per second) above which the carousel counts
    // as moving fast.
    static constexpr float kFastSpeed = 50;

    void Start() override;
    void OnEnable() override;
    void Update() override;

    void OnBeginDrag() { isDragging = true; }
    void OnEndDrag() { isDragging = false; }
    void OnNext();
    void OnPrevious();
    // Reports element n to MainMenu (which clamps and saves it) and takes back what it selected.
    void OnChangeSnakeClicked(int n);
    eng::Routine SmoothScrollTo(float fromVal, float toVal, float duration, int currentScrollElement);

  private:
    void Snap();
};
