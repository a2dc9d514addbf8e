#pragma once
// A particle burst: Play emits a burst at the object's position; particles fly out, slow down,
// shrink and fade on scaled game time. Stop ends the effect at once.
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Sprite.h"

namespace eng {

class ParticleSystem : public Component {
  public:
    ParticleSystem();
    ~ParticleSystem() override;

    int burstCount = 12;
    float lifetime = 0.5f;            // seconds
    float speedMin = 1, speedMax = 3; // world units per second
    float sizeStart = 0.2f, sizeEnd = 0.0f;
    float drag = 2.0f; // per second
    Vec2 gravity{0, 0};
    Color colorStart = White();
    Color colorEnd{1, 1, 1, 0};
    SpriteRef sprite; // a round dot when empty
    int sortingOrder = 20;
    uint64_t seed = 1; // particles use their own generator: bursts never shift game draws

    void Play();
    void Stop();
    bool IsPlaying() const { return !_particles.empty(); }

    struct Particle {
        Vec2 position, velocity;
        float age, life, spin, angle;
    };
    const std::vector<Particle>& Particles() const { return _particles; }
    // Advanced by the engine each frame with scaled time.
    void Simulate(float dt);
    uint64_t Sequence() const { return _sequence; }

  private:
    std::vector<Particle> _particles;
    uint64_t _rng;
    uint64_t _sequence;
    float NextFloat();
};

} // namespace eng
