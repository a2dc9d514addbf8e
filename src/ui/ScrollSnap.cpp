#include "ui/ScrollSnap.h"

#include <algorithm>
#include <cmath>

#include "flow/PlayerPrefManager.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIScrollView.h"
#include "ui/MainMenu.h"

namespace {
constexpr float kGlideSeconds = 0.1f;
constexpr float kStepSeconds = 0.2f;
} // namespace

void ScrollSnap::Start() {
    canScroll = true;
    totalScrollingElement = int(scrollingElementsInScrollView.size()) - 1;
    // No drag can come before the first frame the carousel is shown, which is when this runs.
    if (eng::UIScrollView* view = scrollRect.Get()) {
        view->onDragBegin.AddListener(this, [this] { OnBeginDrag(); });
        view->onDragEnd.AddListener(this, [this] { OnEndDrag(); });
    }
}

void ScrollSnap::OnEnable() {
    // Shown at creation, before the scene has wired it: nothing to select yet.
    if (!scrollRect) return;
    // Hidden mid-glide, the routine died with the page; showing the carousel starts afresh.
    canScroll = true;
    tempBool = false;
    isDragging = false;
    currentScrollingElement =
        MainMenu::instance ? MainMenu::instance->OpeningSkin() : PlayerPrefManager::currentSnake();
    OnChangeSnakeClicked(currentScrollingElement);
    currentSnakeToStop = float(currentScrollingElement);
}

void ScrollSnap::Update() {
    // With one element there is nothing to snap to (and the position per element would divide by 0).
    if (totalScrollingElement < 1) return;
    Snap();
}

void ScrollSnap::Snap() {
    eng::UIScrollView* view = scrollRect.Get();
    if (!view) return;
    const float t = float(totalScrollingElement);
    float vx = view->Velocity().x;
    if (std::fabs(vx) > kFastSpeed) {
        const float x = view->NormalizedPosition() * t;
        const float k = std::trunc(x);
        const float threshold = vx > 0 ? k + 1 - ratioOfChange : k + ratioOfChange;
        currentSnakeToStop = std::max(x > threshold ? k + 1 : k, 0.0f);
        tempBool = true;
    }
    if (isDragging) return;
    vx = view->Velocity().x;
    if (std::fabs(vx) <= kFastSpeed && tempBool) {
        StartRoutine(SmoothScrollTo(view->NormalizedPosition(), currentSnakeToStop / t, kGlideSeconds,
                                    int(currentSnakeToStop)));
        view->SetVelocity({0, view->Velocity().y});
        tempBool = false;
    }
    // Past its target towards later elements, the carousel loses its momentum at once.
    if (view->NormalizedPosition() * t > currentSnakeToStop) view->SetVelocity({0, view->Velocity().y});
}

void ScrollSnap::OnNext() {
    eng::UIScrollView* view = scrollRect.Get();
    if (!canScroll || totalScrollingElement <= 0 || !view) return;
    const float p = view->NormalizedPosition();
    StartRoutine(SmoothScrollTo(p, p + 1.0f / float(totalScrollingElement), kStepSeconds,
                                currentScrollingElement + 1));
}

void ScrollSnap::OnPrevious() {
    eng::UIScrollView* view = scrollRect.Get();
    if (!canScroll || totalScrollingElement <= 0 || !view) return;
    const float p = view->NormalizedPosition();
    StartRoutine(SmoothScrollTo(p, p - 1.0f / float(totalScrollingElement), kStepSeconds,
                                currentScrollingElement - 1));
}

void ScrollSnap::OnChangeSnakeClicked(int n) {
    MainMenu* menu = MainMenu::instance;
    if (!menu) return;
    menu->OnChangeSnakeClicked(n);
    currentScrollingElement = menu->currentScrollingSnake;
}

eng::Routine ScrollSnap::SmoothScrollTo(float fromVal, float toVal, float duration,
                                        int currentScrollElement) {
    canScroll = false;
    float elapsed = 0;
    while (elapsed < duration) {
        const float f = std::clamp(elapsed / duration, 0.0f, 1.0f);
        if (eng::UIScrollView* view = scrollRect.Get())
            view->SetNormalizedPosition(fromVal + (toVal - fromVal) * f);
        // Unscaled: the carousel moves while a run is paused behind the menu.
        elapsed += eng::Time::UnscaledDeltaTime();
        co_await eng::NextFrame();
    }
    if (eng::UIScrollView* view = scrollRect.Get()) view->SetNormalizedPosition(toVal);
    canScroll = true;
    OnChangeSnakeClicked(currentScrollElement);
    co_await eng::NextFrame();
}
