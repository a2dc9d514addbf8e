/*
 * Works out each piece's place and opacity afresh from the time since Play, so nothing accumulates
 * between frames and a restart needs only a new start time.
 */
#include "ui/CelebrationBurst.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"

void CelebrationBurst::Play() {
    _startedAt = eng::Time::UnscaledTime();
    for (auto& p : pieces)
        if (eng::UIImage* img = p.Get()) img->gameObject->SetActive(true);
    // Puts the pieces back at the centre at once; otherwise they could show where the last burst
    // left them.
    Update();
}

void CelebrationBurst::Hide() {
    _startedAt = -1;
    for (auto& p : pieces)
        if (eng::UIImage* img = p.Get()) img->gameObject->SetActive(false);
}

void CelebrationBurst::OnDisable() { Hide(); }

void CelebrationBurst::Update() {
    if (!Playing()) return;
    const float t = float(eng::Time::UnscaledTime() - _startedAt) / seconds;
    if (t >= 1.0f) {
        Hide();
        return;
    }
    // Half way through, t = 0.5 gives 0.75 of the distance.
    const float out = 1.0f - (1.0f - t) * (1.0f - t); // fast, then slowing
    const auto n = float(std::max<std::size_t>(pieces.size(), 1));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        eng::UIImage* img = pieces[i].Get();
        if (!img) continue;
        // Evenly round the circle, every other piece a little farther, each third a little later.
        const float angle = 6.2831853f * (float(i) + 0.5f * float(i % 2)) / n;
        // The max holds a delayed piece at the centre: one with i % 3 == 2 waits until out passes
        // 0.12.
        const float far = reach * (i % 2 ? 1.0f : 0.72f) * std::max(out - 0.06f * float(i % 3), 0.0f);
        if (auto* rect = img->gameObject->GetComponent<eng::UIRect>())
            rect->anchoredPosition = {far * std::cos(angle), far * std::sin(angle) - 160.0f * t * t};
        img->color.a = 1.0f - t * t;
    }
}
