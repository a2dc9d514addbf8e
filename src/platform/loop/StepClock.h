#pragma once
// How a window frame steps the game: the game always steps by its fixed step, whatever the
// display's rate, and a drawn frame holds as many steps as the wall time since the last frame
// makes up (at 120 Hz every other frame holds none, at 144 Hz five frames of twelve hold none).
// What is left over, under one step, places the drawing between the last two steps.
namespace eng {

struct FrameSteps {
    int steps = 0;     // fixed steps to run before drawing this frame
    double behind = 0; // wall time not yet stepped, carried to the next frame (seconds)
    float blend = 1;   // behind as a fraction of the step: where between the last two to draw
};

// `behind`: what the last frame carried over; `elapsed`: wall seconds since the last frame;
// `displayPeriod`: 1 / the display's rate. An elapsed time within 5 % of a whole number of display
// periods counts as exactly that (the clock's jitter would otherwise make a 60 Hz frame step twice,
// then not at all). A stall is not replayed: at most `maxSteps`, and never more than `maxElapsed`
// seconds, are stepped, and the rest dropped.
FrameSteps StepsForFrame(double behind, double elapsed, double displayPeriod, double fixedStep, int maxSteps,
                         double maxElapsed);

} // namespace eng
