#pragma once
// The game's art and sound: sprites from the SVG files under assets/, clips from the synthesizer.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"

namespace eng {
class AudioClip;
}

class Assets {
  public:
    // The assets folder: next to the program, else the source tree it was built from.
    static const std::string& Dir();
    // An SVG sprite of the given world size; a missing file logs its path and gives a visible
    // placeholder, never a crash.
    static eng::SpriteRef Sprite(const std::string& relativePath, float width, float height);
    // The eight clips of the Sounds table, made once per process. Every clip is deferred: its
    // length is known at once (so the game runs the same), its samples arrive when
    // PrepareClipsInBackground's worker has made them; without that worker (headless runs, where
    // nobody hears them) they stay silent for good and are never made.
    static const std::vector<std::shared_ptr<eng::AudioClip>>& Clips();
    // Starts a low-priority worker that makes the clips, effects first and the music last, each
    // read from `cacheDir` when this build cached it there, else made and written there (an empty
    // folder: no cache). Call it before Clips(); the start-up never waits for it.
    static void PrepareClipsInBackground(const std::string& cacheDir = "");
};
