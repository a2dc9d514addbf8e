/*
 * Emits bursts of particles and ages them until they expire. Play appends particles drawn from a
 * private generator, Simulate moves them and drops the expired ones, and Stop empties the list.
 * Each instance registers itself in the component list for its whole lifetime.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"

namespace eng {
namespace {
uint64_t NextSequence() {
    // Creation order among the particle systems, for ties in drawing order.
    static uint64_t made = 0;
    return ++made;
}
} // namespace

ParticleSystem::ParticleSystem() : _rng(0), _sequence(NextSequence()) {
    ComponentList<ParticleSystem>::Add(this);
}
ParticleSystem::~ParticleSystem() { ComponentList<ParticleSystem>::Remove(this); }

float ParticleSystem::NextFloat() {
    // splitmix64 step
    uint64_t z = (_rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits over 2^24 fit a float exactly, so the result is at least 0 and below 1.
    return float(z >> 40) / float(1u << 24);
}

void ParticleSystem::Play() {
    // Seeded at the first Play, so a seed set after construction counts; the sequence separates
    // systems with equal seeds. Later bursts continue the stream.
    if (_rng == 0) _rng = seed * 0x2545F4914F6CDD1Dull + _sequence;
    const Vec3 origin = gameObject->Position();
    const int n = std::clamp(burstCount, 0, 512);
    for (int i = 0; i < n; ++i) {
        const float angle = NextFloat() * 6.2831853f;
        const float speed = speedMin + (speedMax - speedMin) * NextFloat();
        Particle p;
        p.position = origin.XY();
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.age = 0;
        // Between 0.7 and 1.3 times lifetime: 0.5 s gives 0.35 to 0.65 s.
        p.life = std::max(0.05f, lifetime * (0.7f + 0.6f * NextFloat()));
        p.spin = (NextFloat() - 0.5f) * 720.0f;
        p.angle = NextFloat() * 360.0f;
        _particles.push_back(p);
    }
}

void ParticleSystem::Stop() { _particles.clear(); }

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0 || _particles.empty()) return;
    // Exponential damping makes drag independent of frame length: with drag 2, two steps of 0.25 s
    // slow a particle as much as one of 0.5 s, to about 37 %.
    const float damp = std::exp(-drag * dt);
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * damp;
        p.position = p.position + p.velocity * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
}

} // namespace eng
