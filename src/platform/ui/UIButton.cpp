/*
 * Keeps two flags from the finger callbacks, held and inside, which choose the tint at each
 * refresh, while taps and calls from code fire onClick through the same check in Click.
 */
#include "platform/ui/UIButton.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/UIText.h"

namespace eng {

void UIButton::Click() {
    if (interactable && gameObject->ActiveInHierarchy()) onClick.Invoke();
}

UIText* UIButton::Label() const { return gameObject->GetComponentInChildren<UIText>(); }

void UIButton::RefreshVisual() {
    UIGraphic* g = targetGraphic.Get();
    if (!g) g = gameObject->GetComponent<UIGraphic>();
    if (!g) return;
    g->SetStateTint(!interactable ? disabledTint : (IsPressed() ? pressedTint : White()));
}

void UIButton::OnPointerDown(const UIPointer&) {
    _held = true;
    _inside = true;
}

void UIButton::OnPointerUp(const UIPointer&) {
    _held = false;
    _inside = false;
}

void UIButton::OnHierarchyActiveChanged(bool active) {
    // Drops a press in progress, so the button does not reappear darkened.
    if (!active) _held = _inside = false;
}

} // namespace eng
