/*
 * Builds controls as game objects with their components already wired together. Each control
 * starts in AddRect, which creates the object in its parent's scene and applies the layout; the
 * calling function then adds graphics and behaviour to that object. A null parent makes AddRect
 * log and return null, and the other builders pass that null on before touching anything.
 * Composite controls call back into AddRect or AddText with their own object as the parent, so the
 * parts are laid out inside the control's rectangle.
 */
#include "platform/ui/UIBuilder.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIText.h"

namespace eng {

Canvas* UIBuilder::AddCanvas(Scene& scene, const std::string& name, int sortingOrder,
                             Vec2 referenceResolution) {
    // Created without a parent and without a UIRect: UIRect::FrameOf answers for a canvas object
    // with the canvas's own frame.
    GameObject* obj = scene.CreateObject(name);
    auto* canvas = obj->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->referenceResolution = referenceResolution;
    return canvas;
}

UIRect* UIBuilder::AddRect(GameObject* parent, const std::string& name, const UILayout& layout) {
    // Controls always live under a canvas; without a parent there is no scene to put them in.
    if (!parent) {
        Log::Error("UIBuilder: '" + name + "' has no parent object");
        return nullptr;
    }
    GameObject* obj = parent->GetScene().CreateObject(name, parent);
    auto* rect = obj->AddComponent<UIRect>();
    rect->Apply(layout);
    return rect;
}

GameObject* UIBuilder::AddPanel(GameObject* parent, const std::string& name, const UILayout& layout,
                                Color color) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    // Alpha alone decides. At 0 the panel gets no UIImage, so it has no graphic to catch the
    // finger; even a faint 0.01 adds one that blocks.
    if (color.a > 0) rect->gameObject->AddComponent<UIImage>()->color = color;
    return rect->gameObject;
}

UIText* UIBuilder::AddText(GameObject* parent, const std::string& name, const std::string& text,
                           const UILayout& layout, float fontSize, Color color, TextAlign align, bool bold) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    auto* t = rect->gameObject->AddComponent<UIText>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    t->bold = bold;
    return t;
}

UIImage* UIBuilder::AddImage(GameObject* parent, const std::string& name, SpriteRef sprite,
                             const UILayout& layout, Color color) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    auto* img = rect->gameObject->AddComponent<UIImage>();
    img->sprite = std::move(sprite);
    img->color = color;
    // Graphics take the finger by default, so a picture laid over a sibling button would otherwise
    // keep touches from it.
    img->raycastTarget = false;
    return img;
}

UIButton* UIBuilder::AddButton(GameObject* parent, const std::string& name, const std::string& label,
                               const UILayout& layout, std::function<void()> onClick, SpriteRef sprite,
                               Color color, float fontSize, Color labelColor) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    auto* img = rect->gameObject->AddComponent<UIImage>();
    img->sprite = std::move(sprite);
    img->color = color;
    auto* button = rect->gameObject->AddComponent<UIButton>();
    button->targetGraphic = img;
    if (onClick) button->onClick.AddListener(std::move(onClick));
    // The label keeps its raycastTarget, so a touch on it climbs to the button, the first ancestor
    // that handles presses.
    if (!label.empty()) AddText(rect->gameObject, "Label", label, UILayout::Fill(), fontSize, labelColor);
    return button;
}

UISlider* UIBuilder::AddSlider(GameObject* parent, const std::string& name, const UILayout& layout,
                               float value, float minValue, float maxValue) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    GameObject* obj = rect->gameObject;
    obj->AddComponent<UIImage>()->color = {0.2f, 0.2f, 0.24f, 1};

    // Both x anchors are 0 and the size is 0, so the fill starts with no width at the track's left
    // edge; the y anchors 0 to 1 give it the track's height.
    UIRect* fill = AddRect(obj, "Fill", {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0}});
    fill->gameObject->AddComponent<UIImage>()->color = {0.35f, 0.75f, 0.45f, 1};
    fill->gameObject->GetComponent<UIImage>()->raycastTarget = false;

    // With both y anchors equal, size.y is the track's real height, so 50 gives a handle of 70.
    // With stretched anchors it is only added to the span, the height is not known here, and 60 is
    // used.
    const float side =
        layout.size.y > 0 && layout.anchorMin.y == layout.anchorMax.y ? layout.size.y * 1.4f : 60;
    UIRect* handle = AddRect(obj, "Handle", UILayout::At({0, 0.5f}, {}, {side, side}, {0.5f, 0.5f}));
    handle->gameObject->AddComponent<UIImage>()->color = White();

    auto* slider = obj->AddComponent<UISlider>();
    slider->minValue = minValue;
    slider->maxValue = maxValue;
    slider->fillRect = fill;
    slider->handleRect = handle;
    // Comes last, when the range and both rects are already in place.
    slider->SetValueWithoutNotify(value);
    return slider;
}

UIScrollView* UIBuilder::AddScrollView(GameObject* parent, const std::string& name, const UILayout& layout,
                                       float contentWidth) {
    UIRect* rect = AddRect(parent, name, layout);
    if (!rect) return nullptr;
    GameObject* obj = rect->gameObject;
    rect->clipChildren = true;
    obj->AddComponent<UIImage>()->color = Clear(); // takes the finger between the items
    // Equal x anchors make contentWidth the real width: 2400 in a viewport 1080 wide runs 1320
    // past its right edge.
    UIRect* content = AddRect(obj, "Content", {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {contentWidth, 0}});
    auto* view = obj->AddComponent<UIScrollView>();
    view->content = content;
    return view;
}

} // namespace eng
