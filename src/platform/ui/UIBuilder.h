#pragma once
// Short ways for page builders to make controls in code. Each call makes one object named `name`
// under `parent`, with a UIRect placed by `layout` (reference pixels, see UILayout), and returns the
// control; everything it returns can be changed afterwards. Layouts are relative to the parent.
//
//     Canvas* canvas = UIBuilder::AddCanvas(scene, "Menu Canvas", 10);
//     GameObject* page = UIBuilder::AddPanel(canvas->gameObject, "Main Menu");
//     UIBuilder::AddText(page, "Title", "QUILLABY", UILayout::At({0.5f, 1}, {0, -200}, {900, 160}), 120);
//     UIButton* play = UIBuilder::AddButton(page, "Play", "PLAY", UILayout::At({0.5f, 0.5f}, {}, {520, 160}),
//                                           [] { /* start a run */ });
//     page->SetActive(false); // pages are shown and hidden as a whole
#include <functional>
#include <string>

#include "platform/engine/Color.h"
#include "platform/render/FontCache.h"
#include "platform/render/Sprite.h"
#include "platform/ui/UIRect.h"

namespace eng {

class Canvas;
class GameObject;
class Scene;
class UIButton;
class UIImage;
class UIScrollView;
class UISlider;
class UIText;

class UIBuilder {
  public:
    // A root object with a Canvas (reference 1080 x 1920 unless told otherwise).
    static Canvas* AddCanvas(Scene& scene, const std::string& name, int sortingOrder = 0,
                             Vec2 referenceResolution = {1080, 1920});
    // A container filling `layout`. With a visible colour it is a solid panel, which also takes the
    // finger (a popup blocks what lies behind it); a clear panel is only a group and blocks nothing.
    static GameObject* AddPanel(GameObject* parent, const std::string& name,
                                const UILayout& layout = UILayout::Fill(), Color color = Clear());
    static UIText* AddText(GameObject* parent, const std::string& name, const std::string& text,
                           const UILayout& layout, float fontSize = 48, Color color = White(),
                           TextAlign align = TextAlign::Center, bool bold = false);
    // An image that does not take the finger (decoration); set raycastTarget to make it block.
    static UIImage* AddImage(GameObject* parent, const std::string& name, SpriteRef sprite,
                             const UILayout& layout, Color color = White());
    // A button: its background image (the sprite, or a solid rectangle of `color`) with a centred
    // label child "Label" (none when label is empty). onClick may be empty and added later.
    static UIButton* AddButton(GameObject* parent, const std::string& name, const std::string& label,
                               const UILayout& layout, std::function<void()> onClick = {},
                               SpriteRef sprite = nullptr, Color color = {0.25f, 0.25f, 0.3f, 1},
                               float fontSize = 56, Color labelColor = White());
    // A horizontal slider: the slider's own image is the track, children "Fill" (stretched from the
    // left to the value) and "Handle" (a square as tall as the track times 1.4). Sprites and colours
    // are set afterwards through FillImage(), HandleImage() and the slider object's UIImage.
    static UISlider* AddSlider(GameObject* parent, const std::string& name, const UILayout& layout,
                               float value = 0, float minValue = 0, float maxValue = 1);
    // A horizontal scroll view: the object is the clipping viewport (taking the finger everywhere in
    // it), with a child "Content" of contentWidth reference pixels, as tall as the viewport, its left
    // edge at the viewport's left. Put the items under scroll->content->gameObject.
    static UIScrollView* AddScrollView(GameObject* parent, const std::string& name, const UILayout& layout,
                                       float contentWidth);

    // A plain object with a UIRect (for groups that need no colour).
    static UIRect* AddRect(GameObject* parent, const std::string& name, const UILayout& layout);
};

} // namespace eng
