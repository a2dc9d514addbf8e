#pragma once
// What every object laid on the play field shares: its measured size, its removal once it has
// scrolled below the screen and, for those that ask, its removal at game over. Each class keeps its
// own removal (RemoveFromField calls it), so a tile takes its children with it and a block its text.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"

class FieldObject : public eng::Behaviour {
  public:
    eng::Vec2 _sizeOfObj; // sprite bounds, world units, measured at start

    void OnDestroy() override; // leaves the game-over event

  protected:
    // The class's own removal: DestroyObjImmediately (DestroyObjImmediatly where the game spells it so).
    virtual void RemoveFromField() = 0;

    // _sizeOfObj := the bounds of the object's drawers.
    void MeasureSize();
    // Waits until the object is `margin` below the bottom of the screen, then removes it.
    eng::Routine CheckOutOfBoundry(float margin);
    // Starts CheckOutOfBoundry with half the measured height: gone once wholly below the screen.
    void StartOutOfBoundryCheck();
    // Removes the object when the run is over.
    void RemoveAtGameOver();

  private:
    eng::Subscription _onGameOver;
};
