#pragma once
// A numbered block, the obstacle of the play field: a solid collider tagged blockObsetcal with its
// number drawn on top. The head pays one body node per point of `number` (the block counts down as
// it is paid) and the block goes when it is paid off; the bomb's blast removes it outright.
//
// At start it takes its number (or draws one from the generator's current block range), colours
// itself by number band and, when the generator made it hidden, starts invisible and flashes in
// once the snake comes within range. It removes itself, with its text, once its top edge is below
// the bottom of the screen. It does not subscribe to game events: it goes with its tile.
#include <string>
#include <vector>

#include "field/FieldObject.h"
#include "field/PolygoneObstecalSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace eng {
class ConfigFile;
class SpriteRenderer;
class TextMesh;
} // namespace eng

class PolygoneObstecal : public FieldObject, public PolygoneObstecalSettings {
  public:
    // Hidden blocks: passes of the flash-in, and its waits in seconds.
    static constexpr int kNumberOfBlinks = 10;
    static constexpr float kDimWait = 0.1f;
    static constexpr float kBrightWait = 0.01f;
    // The flash-in waits until the block is no higher than this above the head's top edge.
    static constexpr float kBlinkRange = 2.8f;

    eng::Ref<eng::TextMesh> textOnObj; // the number, an object of its own; set by the template
    // A white copy of the block's sprite over it, off at rest, that flashes as a point is paid;
    // set by the template.
    eng::Ref<eng::SpriteRenderer> popFlash;
    // Nodes still needed to pay the block off; set by the generator; at least 1 from Start on (a lower
    // number is raised to 1).
    int number = 1;
    // True when `number` is already chosen; otherwise the block draws its own at start. The block
    // template sets false; a block put together by hand keeps the number it was given.
    bool numberSetManually = true;
    bool isNumberBlinking = false; // start hidden and flash in; cleared by the snake when it starts paying
    int numberOfBlinks = kNumberOfBlinks;
    int currentNumberOfBlink = 0;
    eng::SpriteRenderer* _spriteRenderer = nullptr;

    void Start() override;

    // Text := no; sprite colour := the band colour of no. Does not change `number`.
    void SetNumberOnBlock(int no);
    // One point paid: the number counts down by one, never below 1.
    void DecreaseTextOnObj();
    // Paid off: removes the text, then the block.
    void DestroyObj();
    // Blast and out-of-bounds removal; nothing when the block is already going.
    void DestroyObjImmediately();
    // The band colour of a number; the band index is clamped to the table.
    eng::Color ColorFor(int no) const;

    eng::Routine BlinkObstecal();

  private:
    // A paid point pops the block: its number swells and shrinks back while the block flashes.
    eng::Routine Pop();
    eng::RoutineHandle _pop;
    void RemoveFromField() override { DestroyObjImmediately(); }
    void SetOpacity(eng::Color base, float alpha);
};
