#pragma once
// A recorded call made to SDL again, exactly as the renderer made it: for drawing a frame's calls
// later (damage tracking) and for replaying a recorded frame without the game (the draw-list
// benchmark, tests).
#include "platform/render/Renderer.h"

namespace eng {

// `sdlRenderer` is Renderer::SdlRenderer() of the renderer that made the call's texture.
void ReplayToSdl(void* sdlRenderer, const DrawOp& op);

} // namespace eng
