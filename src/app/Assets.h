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
    // The eight clips of the Sounds table, made once per process. The music is a deferred clip:
    // silent (the game runs the same) until PrepareClipsInBackground's worker has made it, for good
    // when no worker was asked for (headless runs: nobody hears it).
    static const std::vector<std::shared_ptr<eng::AudioClip>>& Clips();
    // Starts making the effects on a worker thread, so the window opens meanwhile (Clips() then waits
    // for them), and with `music` the music on another, read from `cacheDir` when a cache of this
    // build is there, else made and written there (an empty folder: no cache). Optional.
    static void PrepareClipsInBackground(bool music = false, const std::string& cacheDir = "");
};
