/*
 * Computes the game's seven sound effects and its looping music from oscillators, noise and
 * filters. Each effect function returns mono samples at whatever loudness its formula gives; the
 * music mixes its instruments into a circular stereo buffer. Finish then brings either kind to a
 * set peak and converts it to 16 bits. A clip index selects the name, the length, the channel
 * count and the generator, so the tables and the switch in GameClipSamples must keep the same
 * order. The noise starts from fixed seeds, so a clip comes out the same each time.
 */
#include "app/SoundSynth.h"

#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double kRate = SoundSynth::kSampleRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

constexpr const char* kNames[SoundSynth::kGameClipCount] = {
    "buttonClicked", "blockCollision", "blockCollisionLouder", "ballCollect", "powerUpCollect",
    "bombBlast",     "gameOver",       "backgroundMusic"};
// An array with too few initialisers is filled up with null pointers without complaint; this turns
// a forgotten name into a compile error.
constexpr bool EveryClipNamed() {
    for (const char* name : kNames)
        if (!name) return false;
    return true;
}
static_assert(EveryClipNamed(), "a name for every entry of the Sounds table");

// Each effect's length, seconds, by clip index: known without making the clip.
constexpr double kEffectSeconds[SoundSynth::kGameClipCount - 1] = {0.07, 0.075, 0.5, 0.22, 0.85, 0.85, 1.25};

// Note 69 is 440 Hz and 12 notes double it, so 81 gives 880 Hz. Fractions are welcome: glides and
// vibrato pass them in.
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
std::size_t Samples(double seconds) { return std::size_t(std::lround(seconds * kRate)); }
double Seconds(std::size_t sample) { return double(sample) / kRate; }

// xorshift32: the same noise on every machine and every call.
struct Noise {
    uint32_t s;
    // Zero is replaced by 1 because xorshift can never leave a state of zero and the noise would
    // be one constant value.
    explicit Noise(uint32_t seed) : s(seed ? seed : 1u) {}
    double Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The state runs from 1 to 4294967295, which this maps to just above -1 and up to 1.
        return double(s) / 2147483647.5 - 1.0;
    }
};

// One-pole low-pass (6 dB/octave); High() is its complement.
struct OnePole {
    double a = 1.0, z = 0.0;
    explicit OnePole(double hz) { SetCutoff(hz); }
    void SetCutoff(double hz) { a = 1.0 - std::exp(-kTwoPi * hz / kRate); }
    // Each call moves the filter's memory on by one sample, and High goes through here too. Call
    // just one of them, once per sample, on any one filter.
    double Low(double x) { return z += a * (x - z); }
    double High(double x) { return x - Low(x); }
};

// Trapezoidal state-variable filter: stays stable while its cutoff sweeps every sample.
struct Svf {
    double a1 = 0, a2 = 0, a3 = 0, k = 1, ic1 = 0, ic2 = 0;
    double low = 0, band = 0, high = 0;
    // Works out the coefficients only and leaves the memory alone, so it may be called for each
    // sample of a sweep. The cutoff is held below 0.45 of the rate because the tangent runs off to
    // infinity at half the rate.
    void Set(double hz, double q) {
        const double g = std::tan(kPi * std::clamp(hz, 10.0, 0.45 * kRate) / kRate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Feeds in one sample and sets the low, band and high outputs together. ic1 and ic2 carry the
    // state to the next call, so samples must arrive in order and without repeats.
    void Run(double x) {
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

// Polynomial band-limited step: takes the alias-heavy edge off naive pulse waves.
double Blep(double t, double dt) {
    // Just after the step: the correction climbs from -1 at t = 0 back to 0 at t = dt. Added to a
    // wave that has just jumped to +1, it starts the edge at 0, half way up.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // Just before the step: it rises from 0 at t = 1 - dt towards 1, so the wave leaves its low
    // level early. Further than one sample from the edge nothing is changed.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase in [0, 1); dt = frequency / rate. DC removed so narrow pulses do not push the mix off centre.
double Pulse(double phase, double dt, double duty) {
    double v = phase < duty ? 1.0 : -1.0;
    v += Blep(phase, dt);
    // The falling edge lies at duty, so the phase is measured again from there and wrapped into
    // [0, 1); the correction is subtracted because this step goes down.
    double p = phase - duty;
    if (p < 0.0) p += 1.0;
    v -= Blep(p, dt);
    // The plain wave averages 2 * duty - 1. At a duty of 0.25 that is -0.5, so after the shift the
    // levels are 1.5 and -0.5 and the mean is zero.
    return v - (2.0 * duty - 1.0);
}
// Starts at 0 when phase starts at 0.25.
double Triangle(double phase) { return 4.0 * std::fabs(phase - 0.5) - 1.0; }
double Sine(double phase) { return std::sin(kTwoPi * phase); }
void Advance(double& phase, double dt) {
    phase += dt;
    // Keeps the phase in [0, 1), which the edge test in Blep relies on; floor also copes with a
    // step larger than a whole cycle.
    if (phase >= 1.0) phase -= std::floor(phase);
}

// Linear attack to 1, exponential fall toward sustain (time constant decay) while the gate is held,
// then exponential release. Seconds throughout.
struct Envelope {
    double attack, decay, sustain, release;
    double Held(double t) const {
        if (t < attack) return t / attack;
        return sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    }
    // The release starts from the level reached when the gate closed, so a note let go during its
    // attack fades from there and does not jump.
    double At(double t, double gate) const {
        if (t < gate) return Held(t);
        return Held(gate) * std::exp(-(t - gate) / release);
    }
    // Long enough for the release to fall below -60 dB.
    double Tail(double gate) const { return gate + 7.0 * release; }
};

// Peak-normalises to `peakDb` dBFS, with raised-cosine fades (seconds) so no clip starts or stops on a step.
std::vector<int16_t> Finish(std::vector<double> x, double peakDb, double fadeIn, double fadeOut) {
    // The fades are cut to the length of the clip. A fade of 0 seconds gives a count of 0, so its
    // loop does not run and nothing is divided by zero.
    const std::size_t in = std::min(x.size(), Samples(fadeIn));
    const std::size_t out = std::min(x.size(), Samples(fadeOut));
    for (std::size_t i = 0; i < in; ++i) x[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(in));
    for (std::size_t i = 0; i < out; ++i)
        x[x.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(out));
    // Measured after the fades, so the loudest sample that is left lands on the wanted level.
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> pcm(x.size(), 0);
    // Pure silence has no peak to scale by, so zeros of the same length are returned.
    if (peak <= 0.0) return pcm;
    // Decibels to a plain factor: -3 dB is about 0.708, a peak near 23197, and -6 dB about 0.501,
    // near 16422.
    const double gain = std::pow(10.0, peakDb / 20.0) * 32767.0 / peak;
    for (std::size_t i = 0; i < x.size(); ++i)
        pcm[i] = int16_t(std::clamp(std::lround(x[i] * gain), -32766L, 32766L));
    return pcm;
}

// ---- effects (mono) ----

std::vector<double> ButtonClicked() {
    std::vector<double> out(Samples(kEffectSeconds[0]));
    Noise noise(0x0b0771u);
    OnePole noiseTone(3000.0), soft(6500.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        const double tone = Sine(phase) * std::exp(-t / 0.012);
        const double tick = noiseTone.Low(noise.Next()) * std::exp(-t / 0.0025) * 0.9;
        out[i] = soft.Low(tone + tick);
        // The pitch falls from 2200 Hz towards 700 Hz. Adding up the phase step by step keeps such
        // a sweep smooth; a sine of frequency times time would give wrong pitches while the
        // frequency changes. The other effects do the same.
        Advance(phase, (700.0 + 1500.0 * std::exp(-t / 0.02)) / kRate);
    }
    return out;
}

// A dull knock: a sine dropping from 320 Hz towards 120 Hz, with a few milliseconds of band-passed
// noise as the contact, both softened by the low-pass.
std::vector<double> BlockCollision() {
    std::vector<double> out(Samples(kEffectSeconds[1]));
    Noise noise(0x7107u);
    Svf tickBand;
    // Set once before the loop, since this band does not move.
    tickBand.Set(1800.0, 1.2);
    OnePole muffle(3200.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        const double body = Sine(phase) * std::exp(-t / 0.02);
        tickBand.Run(noise.Next());
        const double tick = tickBand.band * std::exp(-t / 0.004) * 0.7;
        out[i] = muffle.Low(body + tick);
        Advance(phase, (120.0 + 200.0 * std::exp(-t / 0.01)) / kRate);
    }
    return out;
}

// Three layers: a low pop, a noise sizzle whose band slides from 7500 Hz down towards 2500 Hz, and
// two bell tones.
std::vector<double> BlockCollisionLouder() {
    std::vector<double> out(Samples(kEffectSeconds[2]));
    Noise noise(0xb1a57u);
    Svf burst;
    double body = 0.0, chimeA = 0.0, modA = 0.0, chimeB = 0.0, modB = 0.0;
    const double fA = MidiHz(88), fB = MidiHz(95); // E6 and the fifth above: bright, consonant
    const double delayB = 0.035;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        const double pop = Sine(body) * std::exp(-t / 0.05) * 0.7;
        burst.Set(2500.0 + 5000.0 * std::exp(-t / 0.03), 0.9);
        burst.Run(noise.Next());
        const double sizzle = burst.band * std::exp(-t / 0.035) * 0.8;
        // Depth of the frequency modulation, by a sine at twice the note. It dies away faster than
        // the loudness, so the bell starts bright and ends as nearly a pure tone.
        const double indexA = 1.5 * std::exp(-t / 0.06);
        double bell = std::sin(kTwoPi * chimeA + indexA * Sine(modA)) * std::exp(-t / 0.16) * 0.45;
        // The second bell enters 35 ms late. Its phases advance only in here, so it starts from
        // phase 0, and a 2 ms ramp eases it in.
        if (t >= delayB) {
            const double tb = t - delayB;
            const double indexB = 1.2 * std::exp(-tb / 0.06);
            bell += std::sin(kTwoPi * chimeB + indexB * Sine(modB)) * std::exp(-tb / 0.14) *
                    std::min(1.0, tb / 0.002) * 0.3;
            Advance(chimeB, fB / kRate);
            Advance(modB, 2.0 * fB / kRate);
        }
        out[i] = pop + sizzle + bell;
        Advance(body, (110.0 + 160.0 * std::exp(-t / 0.015)) / kRate);
        Advance(chimeA, fA / kRate);
        Advance(modA, 2.0 * fA / kRate);
    }
    return out;
}

std::vector<double> BallCollect() {
    std::vector<double> out(Samples(kEffectSeconds[3]));
    double p1 = 0.0, p2 = 0.0;
    const double second = 0.03;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // An octave glide up from D5 that eases out, then a fifth above it for a little "bling".
        const double note = 74.0 + 12.0 * (1.0 - std::exp(-t / 0.03));
        const double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.07);
        // The second and third harmonics reuse p1 multiplied by 2 and 3; the sine takes phases
        // above 1, so they stay locked to the base note.
        double v = (Sine(p1) + 0.25 * Sine(2.0 * p1) + 0.1 * Sine(3.0 * p1)) * env;
        Advance(p1, MidiHz(note) / kRate);
        if (t >= second) {
            const double tb = t - second;
            v += Sine(p2) * std::min(1.0, tb / 0.003) * std::exp(-tb / 0.06) * 0.35;
            // Follows the same glide seven semitones higher, so the interval holds while both
            // tones move.
            Advance(p2, MidiHz(note + 7.0) / kRate);
        }
        out[i] = v;
    }
    return out;
}

std::vector<double> PowerUpCollect() {
    std::vector<double> dry(Samples(kEffectSeconds[4]), 0.0);
    const double notes[] = {84, 88, 91, 96, 100}; // C major, rising two octaves
    const double spacing = 0.055;
    // The notes start 55 ms apart, the last at 0.22 s, and step down in level from 1.0 to 0.68.
    // Each gets its own filter and phase and rings on to the end of the clip over the ones after
    // it.
    for (int j = 0; j < 5; ++j) {
        const std::size_t start = Samples(spacing * j);
        const double f = MidiHz(notes[j]);
        OnePole tone(5000.0);
        double phase = 0.0;
        const double level = 1.0 - 0.08 * j;
        for (std::size_t i = start; i < dry.size(); ++i) {
            const double t = Seconds(i - start);
            const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.12) * level;
            // One octave up, with its level swinging between 0 and 1 thirteen times a second.
            const double shimmer = Sine(2.0 * phase) * (0.5 + 0.5 * std::sin(kTwoPi * 13.0 * t));
            dry[i] += (0.6 * tone.Low(Pulse(phase, f / kRate, 0.25)) + 0.35 * shimmer) * env;
            Advance(phase, f / kRate);
        }
    }
    // A feedback echo makes the arpeggio sparkle on after the last note.
    const std::size_t d = Samples(0.09);
    std::vector<double> out(dry);
    // Works forwards in place, so out[i - d] already holds earlier echoes and the repeats come
    // back at 0.35, then 0.1225, then 0.043. Reading from dry instead would leave a single echo.
    for (std::size_t i = d; i < out.size(); ++i) out[i] += 0.35 * out[i - d];
    return out;
}

std::vector<double> BombBlast() {
    std::vector<double> out(Samples(kEffectSeconds[5]));
    Noise noise(0xb0b0u);
    Svf rumble;
    OnePole crackHp(2500.0), brownLp(120.0);
    double boom = 0.0, brown = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // One noise value per sample feeds the roar, the crack and the tail. A call to Next for
        // each layer would change the sound.
        const double n = noise.Next();
        // Filtered noise closing from a bright crack to a dull roar.
        rumble.Set(150.0 + 4850.0 * std::exp(-t / 0.18), 0.8);
        rumble.Run(n);
        const double roar = rumble.low * std::min(1.0, t / 0.002) * std::exp(-t / 0.22) * 0.9;
        const double crack = crackHp.High(n) * std::exp(-t / 0.012) * 0.5;
        const double low = Sine(boom) * std::min(1.0, t / 0.003) * std::exp(-t / 0.35) * 1.1;
        // A leaky running sum that favours the low end of the noise. The factor just under 1 lets
        // old values drain away, so the sum cannot wander off.
        brown = 0.995 * brown + 0.05 * n;
        const double tail = brownLp.Low(brown) * std::exp(-t / 0.4) * 1.5;
        // Gentle saturation thickens the blast without hard edges.
        out[i] = std::tanh(1.6 * (roar + crack + low + tail)) / std::tanh(1.6);
        Advance(boom, (40.0 + 70.0 * std::exp(-t / 0.06)) / kRate);
    }
    return out;
}

std::vector<double> GameOver() {
    struct Step {
        double note, seconds;
    };
    // G4, F4, E-flat 4, then a long drooping D4: a minor fall.
    const Step phrase[] = {{67, 0.22}, {65, 0.22}, {63, 0.22}, {62, 0.56}};
    // The phrase adds up to 1.22 s and the clip lasts 1.25 s, so the final note has 30 ms more in
    // which to fade.
    std::vector<double> out(Samples(kEffectSeconds[6]));
    OnePole pulseTone(1400.0);
    Svf vowel;
    // The triangle is zero at phase 0.25, and the pitch starts on the first note, so there is
    // neither a click nor a slide at the beginning.
    double phase = 0.25, sub = 0.0, current = phrase[0].note;
    // Pitch glides between notes; loudness and the filter follow their targets through a few
    // milliseconds so that no note change clicks.
    const double glide = 1.0 - std::exp(-1.0 / (0.015 * kRate));
    // Shares of the remaining distance covered per sample, for time constants of 15 ms (pitch) and
    // 4 ms (loudness and filter).
    const double smooth = 1.0 - std::exp(-1.0 / (0.004 * kRate));
    double amp = 0.0, cutoff = 500.0;
    std::size_t step = 0;
    double stepStart = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = Seconds(i);
        // Moves on once a note's time is up. The first condition stops at the last step, which
        // then lasts to the end of the clip.
        while (step + 1 < std::size(phrase) && t >= stepStart + phrase[step].seconds) {
            stepStart += phrase[step].seconds;
            ++step;
        }
        const bool last = step + 1 == std::size(phrase);
        const double lt = t - stepStart, dur = phrase[step].seconds;
        double target = phrase[step].note;
        double vibrato = 0.0;
        // Only the last note sags, by 0.6 of a semitone over its length, and wavers by up to a
        // quarter semitone, five times a second, once the vibrato has faded in.
        if (last) {
            target -= 0.6 * std::min(1.0, lt / dur);
            vibrato = 0.25 * std::min(1.0, lt / 0.25) * std::sin(kTwoPi * 5.0 * lt);
        }
        current += (target - current) * glide;
        const double f = MidiHz(current + vibrato);
        double level = 0.75 + 0.25 * std::exp(-lt / 0.1);
        if (!last && dur - lt < 0.04) level *= 0.45; // a breath between notes
        // After 0.2 s the final note dies away, so the clip does not stop at full voice.
        if (last && lt > 0.2) level *= std::exp(-(lt - 0.2) / 0.16);
        amp += (level - amp) * smooth;
        // A "wah" that opens with each note gives the phrase its sighing voice.
        cutoff += (500.0 + 1500.0 * std::exp(-lt / 0.25) - cutoff) * smooth;
        vowel.Set(cutoff, 1.4);
        const double raw = 0.55 * Triangle(phase) + 0.45 * pulseTone.Low(Pulse(phase, f / kRate, 0.5));
        vowel.Run(raw);
        // The sine an octave below is added after the filter, so the moving cutoff does not thin
        // out the bass.
        out[i] = (vowel.low + 0.25 * Sine(sub)) * amp;
        Advance(phase, f / kRate);
        Advance(sub, 0.5 * f / kRate);
    }
    return out;
}

// ---- music (stereo, written into a circular buffer so the loop point is seamless) ----

constexpr std::size_t kStep = 5600; // a sixteenth note: about 118 beats a minute
constexpr int kStepsPerBar = 16;
constexpr int kBars = 16;
// 5600 * 16 = 89,600 frames a bar; sixteen bars make 1,433,600 frames. The whole track is counted
// in whole samples, so bars and beats do not drift.
constexpr std::size_t kBarSamples = kStep * kStepsPerBar;
constexpr std::size_t kTrackFrames = kBarSamples * kBars;

// Interleaved left and right from the start: the finished mix is handed on as it is, without a copy
// (the track is the synthesis's largest buffer).
struct Track {
    std::vector<double> lr = std::vector<double>(2 * kTrackFrames, 0.0);

    // Renders `length` samples of `voice(k)` from `start`, wrapping past the end to the beginning:
    // a note still ringing when the loop restarts rings on at the start, as it does when played looped.
    template <class Voice> void Add(std::size_t start, std::size_t length, double pan, Voice voice) {
        // Equal-power panning for pan in [-1, 1]: -1 is all left, 1 is all right, and 0 gives each
        // side 0.707, so a sound keeps its loudness wherever it is placed.
        const double gl = std::cos((pan + 1.0) * kPi / 4.0), gr = std::sin((pan + 1.0) * kPi / 4.0);
        std::size_t at = start % kTrackFrames;
        for (std::size_t k = 0; k < length; ++k) {
            // Called exactly once per sample and in rising order. The voices depend on it, since
            // their phases and filters move on with each call.
            const double v = voice(k);
            lr[2 * at] += v * gl;
            lr[2 * at + 1] += v * gr;
            if (++at == kTrackFrames) at = 0;
        }
    }
};

// MIDI note numbers: the root for the bass line and three tones for the stabs and pads.
struct Chord {
    int bass;
    int tones[3];
};
// Voiced close together so the stabs move smoothly from chord to chord.
constexpr Chord kC{36, {60, 64, 67}}, kG{43, {59, 62, 67}}, kAm{45, {60, 64, 69}}, kF{41, {60, 65, 69}},
    kDm{38, {62, 65, 69}};
// One chord per bar, looked up by bar number; the closing G leads back to the opening C when the
// track loops.
constexpr Chord kProgression[kBars] = {kC, kG, kAm, kF, kC, kG, kF, kG, kAm, kF, kC, kG, kAm, kF, kDm, kG};

// Bar and step say where a note starts, steps how many sixteenths it lasts, and note is its MIDI
// number. {2, 6, 6, 81} starts in bar 2 at step 6 and holds an A at 880 Hz for six steps.
struct MelodyNote {
    int bar, step, steps, note;
};
// Bars 0-7 a bouncy theme, bars 8-15 a higher, longer-breathed answer that walks back to the start.
constexpr MelodyNote kMelody[] = {
    {0, 0, 4, 76},   {0, 4, 2, 79},   {0, 6, 2, 76},   {0, 8, 4, 72},   {0, 12, 2, 74}, {0, 14, 2, 76},
    {1, 0, 4, 74},   {1, 4, 2, 71},   {1, 6, 2, 67},   {1, 8, 4, 74},   {1, 12, 2, 76}, {1, 14, 2, 74},
    {2, 0, 4, 72},   {2, 4, 2, 76},   {2, 6, 6, 81},   {2, 12, 2, 79},  {2, 14, 2, 76}, {3, 0, 4, 77},
    {3, 4, 2, 76},   {3, 6, 2, 72},   {3, 8, 6, 69},   {3, 14, 2, 72},  {4, 0, 4, 76},  {4, 4, 2, 79},
    {4, 6, 2, 84},   {4, 8, 4, 79},   {4, 12, 2, 76},  {4, 14, 2, 79},  {5, 0, 2, 81},  {5, 2, 2, 79},
    {5, 4, 4, 74},   {5, 8, 4, 79},   {5, 12, 4, 71},  {6, 0, 4, 81},   {6, 4, 2, 79},  {6, 6, 2, 77},
    {6, 8, 4, 76},   {6, 12, 2, 72},  {6, 14, 2, 74},  {7, 0, 6, 74},   {7, 6, 2, 71},  {7, 8, 2, 67},
    {7, 10, 2, 71},  {7, 12, 4, 74},  {8, 0, 2, 76},   {8, 2, 2, 81},   {8, 4, 4, 84},  {8, 8, 2, 83},
    {8, 10, 2, 81},  {8, 12, 4, 76},  {9, 0, 2, 77},   {9, 2, 2, 81},   {9, 4, 6, 84},  {9, 10, 2, 81},
    {9, 12, 4, 77},  {10, 0, 4, 79},  {10, 4, 2, 76},  {10, 6, 2, 79},  {10, 8, 4, 84}, {10, 12, 2, 86},
    {10, 14, 2, 84}, {11, 0, 6, 83},  {11, 6, 2, 79},  {11, 8, 8, 74},  {12, 0, 2, 84}, {12, 2, 2, 83},
    {12, 4, 4, 81},  {12, 8, 4, 76},  {12, 12, 2, 81}, {12, 14, 2, 83}, {13, 0, 4, 84}, {13, 4, 2, 81},
    {13, 6, 2, 77},  {13, 8, 4, 81},  {13, 12, 4, 84}, {14, 0, 4, 86},  {14, 4, 2, 84}, {14, 6, 2, 81},
    {14, 8, 4, 77},  {14, 12, 2, 74}, {14, 14, 2, 77}, {15, 0, 4, 79},  {15, 4, 2, 77}, {15, 6, 2, 74},
    {15, 8, 4, 71},  {15, 12, 4, 74},
};

// Frame at which a step begins: bar 2, step 6 is 2 * 89,600 + 6 * 5600 = 212,800.
std::size_t At(int bar, int step) { return std::size_t(bar) * kBarSamples + std::size_t(step) * kStep; }

// Adds one note to a mono stem of its own and not to the track, because the echo in
// BackgroundMusic needs the lead by itself. It therefore does its own wrapping at the end of the
// loop.
void Lead(std::vector<double>& stem, std::size_t start, std::size_t gateSamples, int note, double level) {
    const Envelope env{0.004, 0.15, 0.75, 0.04};
    const double gate = Seconds(gateSamples);
    const std::size_t length = Samples(env.Tail(gate));
    const double f = MidiHz(note);
    OnePole tone1(3500.0), tone2(3500.0);
    double phase = 0.25;
    std::size_t at = start % kTrackFrames;
    for (std::size_t k = 0; k < length; ++k) {
        const double t = Seconds(k);
        // Vibrato only on held notes, fading in, as a player would.
        const double depth = 0.12 * std::clamp((t - 0.18) / 0.2, 0.0, 1.0);
        // 0.0578 is ln 2 / 12, the relative change of one semitone, so depth counts in semitones:
        // at most 0.12, starting 0.18 s into the note and full at 0.38 s.
        const double fk = f * (1.0 + depth * 0.0578 * std::sin(kTwoPi * 5.5 * t));
        const double dt = fk / kRate;
        // Two one-pole filters in a row double the slope and round off the pulse; the triangle is
        // mixed in unfiltered to give the tone body.
        const double wave = 0.7 * tone2.Low(tone1.Low(Pulse(phase, dt, 0.3))) + 0.3 * Triangle(phase);
        stem[at] += wave * env.At(t, gate) * level;
        Advance(phase, dt);
        if (++at == kTrackFrames) at = 0;
    }
}

void Bass(Track& track, std::size_t start, int note) {
    const Envelope env{0.002, 0.08, 0.6, 0.015};
    // An eighth note held for 85 percent: 9520 of 11,200 samples. The gap keeps repeated notes
    // apart.
    const double gate = Seconds(kStep * 2 * 85 / 100);
    const double f = MidiHz(note), dt = f / kRate;
    OnePole grit(700.0);
    double phase = 0.25;
    // The lambda changes phase and grit by reference. That is sound because Add finishes all its
    // calls before it returns.
    track.Add(start, Samples(env.Tail(gate)), 0.0, [&](std::size_t k) {
        const double v = 0.75 * Triangle(phase) + 0.35 * grit.Low(Pulse(phase, dt, 0.5));
        Advance(phase, dt);
        return v * env.At(Seconds(k), gate) * 0.34;
    });
}

void Stab(Track& track, std::size_t start, int note, double pan) {
    const Envelope env{0.003, 0.09, 0.4, 0.03};
    const double gate = Seconds(kStep * 3 / 2);
    const double f = MidiHz(note), dt = f / kRate;
    OnePole tone1(2200.0), tone2(2600.0);
    double phase = 0.0;
    track.Add(start, Samples(env.Tail(gate)), pan, [&](std::size_t k) {
        const double v = tone2.Low(tone1.Low(Pulse(phase, dt, 0.25)));
        Advance(phase, dt);
        return v * env.At(Seconds(k), gate) * 0.085;
    });
}

void Pad(Track& track, std::size_t start, int note, double pan) {
    const Envelope env{0.15, 0.5, 0.8, 0.3};
    // Held for 15 of the bar's 16 steps; the release, with a time constant of 0.3 s, carries on
    // into the next bar and blends the chords.
    const double gate = Seconds(kBarSamples - kStep);
    const double dt = MidiHz(note) / kRate;
    double phase = 0.25;
    track.Add(start, Samples(env.Tail(gate)), pan, [&](std::size_t k) {
        const double v = Triangle(phase);
        Advance(phase, dt);
        return v * env.At(Seconds(k), gate) * 0.05;
    });
}

void Kick(Track& track, std::size_t start, double level) {
    double phase = 0.0;
    track.Add(start, Samples(0.3), 0.0, [&](std::size_t k) {
        const double t = Seconds(k);
        const double v = Sine(phase) * std::min(1.0, t / 0.001) * std::exp(-t / 0.11);
        // The pitch drops from 160 Hz towards 50 Hz within the first tenth of a second, which
        // gives the thump its attack.
        Advance(phase, (50.0 + 110.0 * std::exp(-t / 0.03)) / kRate);
        return v * level;
    });
}

// The noise source is shared with the hats and runs on from hit to hit, so no two strikes are
// quite alike. It also means that adding or moving a drum call changes the noise of those after
// it.
void Snare(Track& track, std::size_t start, double level, Noise& noise) {
    Svf body;
    body.Set(1800.0, 0.7);
    OnePole air(900.0);
    double phase = 0.0;
    track.Add(start, Samples(0.25), 0.05, [&](std::size_t k) {
        const double t = Seconds(k);
        body.Run(air.High(noise.Next()));
        const double v = (body.band * std::exp(-t / 0.07) + 0.4 * Sine(phase) * std::exp(-t / 0.05)) *
                         std::min(1.0, t / 0.001);
        Advance(phase, 190.0 / kRate);
        return v * level;
    });
}

void Hat(Track& track, std::size_t start, double level, double decay, Noise& noise) {
    OnePole hp1(7000.0), hp2(7000.0);
    // Seven time constants long, by when the hit is about 61 dB down: 0.126 s for a closed hat,
    // 0.42 s for an open one.
    track.Add(start, Samples(decay * 7.0), 0.25, [&](std::size_t k) {
        const double t = Seconds(k);
        return hp2.High(hp1.High(noise.Next())) * std::min(1.0, t / 0.001) * std::exp(-t / decay) * level;
    });
}

std::vector<double> BackgroundMusic() {
    Track track;
    Noise noise(0x5eedu);
    std::vector<double> lead(kTrackFrames, 0.0);
    // Notes sound for 92 percent of their written length, so a four-step note holds 20,608 of
    // 22,400 samples and neighbours stay distinct.
    for (const MelodyNote& m : kMelody)
        Lead(lead, At(m.bar, m.step), kStep * std::size_t(m.steps) * 92 / 100, m.note, 0.26);

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kProgression[bar];
        const bool answer = bar >= 8;
        // Octave bounce in the theme; the answer adds the fifth for a bit more motion.
        static constexpr int kBounce[8] = {0, 12, 0, 12, 0, 12, 0, 12};
        static constexpr int kWalk[8] = {0, 0, 12, 0, 7, 12, 0, 12};
        // Eight bass notes a bar, on the even steps. The tables hold semitones above the chord's
        // bass note: 12 is the octave, 7 the fifth.
        for (int e = 0; e < 8; ++e) Bass(track, At(bar, 2 * e), chord.bass + (answer ? kWalk : kBounce)[e]);
        // Steps 2, 6, 10 and 14, half way between the beats. The three tones are spread from pan
        // 0.3 to the centre.
        for (int s = 2; s < kStepsPerBar; s += 4)
            for (int v = 0; v < 3; ++v) Stab(track, At(bar, s), chord.tones[v], 0.3 - 0.15 * v);
        // Pads sound only in the second half, an octave below the stabs and on the left, to
        // balance the stabs and hats on the right.
        if (answer)
            for (int v = 0; v < 3; ++v) Pad(track, At(bar, 0), chord.tones[v] - 12, -0.35);

        Kick(track, At(bar, 0), 0.5);
        Kick(track, At(bar, 8), 0.5);
        if (bar % 2 == 1) Kick(track, At(bar, 10), 0.35);
        // True in bars 7 and 15, the last of each half, where two extra snares lead into what
        // follows.
        const bool fill = bar % 8 == 7;
        Snare(track, At(bar, 4), 0.22, noise);
        Snare(track, At(bar, 12), 0.22, noise);
        if (fill) {
            Snare(track, At(bar, 14), 0.14, noise);
            Snare(track, At(bar, 15), 0.18, noise);
        }
        // Hats on each even step, louder between the beats. In every fourth bar the one on step 14
        // rings longer, like an opened hat.
        for (int s = 0; s < kStepsPerBar; s += 2) {
            const bool open = s == 14 && bar % 4 == 3;
            Hat(track, At(bar, s), s % 4 == 2 ? 0.1 : 0.065, open ? 0.06 : 0.018, noise);
        }
    }

    // The lead, nearly centred, and a dotted-eighth echo bouncing right then left. The taps read
    // circularly, so the echo of the last bar sounds over the first.
    const std::size_t d = kStep * 3;
    // The formula from Track::Add with a pan of -0.1, repeated because the lead is mixed in here
    // and does not pass through Add.
    const double pl = std::cos((-0.1 + 1.0) * kPi / 4.0), pr = std::sin((-0.1 + 1.0) * kPi / 4.0);
    for (std::size_t i = 0; i < kTrackFrames; ++i) {
        // The track length is added before subtracting because the numbers are unsigned: for i = 0
        // the tap reads frame 1,416,800, near the end, where a plain 0 - d would wrap.
        const double e1 = lead[(i + kTrackFrames - d) % kTrackFrames];
        const double e2 = lead[(i + kTrackFrames - 2 * d) % kTrackFrames];
        // The first repeat, three steps late, is stronger on the right (0.2 against 0.08), and the
        // second, six steps late, on the left (0.12 against 0.04).
        track.lr[2 * i] += lead[i] * pl + 0.08 * e1 + 0.12 * e2;
        track.lr[2 * i + 1] += lead[i] * pr + 0.2 * e1 + 0.04 * e2;
    }
    // A member of a local is not moved out by a plain return; without the move the 23 MB mix would
    // be copied.
    return std::move(track.lr);
}

} // namespace

const char* SoundSynth::GameClipName(int index) {
    if (index < 0 || index >= kGameClipCount) return "";
    return kNames[index];
}

std::vector<int16_t> SoundSynth::MusicSamples() {
    // Half the level of the effects' -3 dB peak in decibel terms, so the music sits behind them.
    constexpr double kMusicPeakDb = -6.0;
    // No fades: the track is circular and its ends already meet.
    return Finish(BackgroundMusic(), kMusicPeakDb, 0.0, 0.0);
}

const char* SoundSynth::Revision() {
    // A build stamp of this file: clips cached by any other build of the synthesizer are not
    // trusted, however little changed.
    return "synth-1 " __DATE__ " " __TIME__;
}

std::size_t SoundSynth::GameClipFrames(int index) {
    // Tested first because the table of seconds has no entry for the music.
    if (index == kMusicIndex) return kTrackFrames;
    if (index < 0 || index >= kGameClipCount) return 0;
    return Samples(kEffectSeconds[index]);
}

// Any other index, even one out of range, gives 1, so callers check the index elsewhere.
int SoundSynth::GameClipChannels(int index) { return index == kMusicIndex ? kMusicChannels : 1; }

// Synthesises the clip afresh on each call and keeps nothing. The number of samples equals
// GameClipFrames times GameClipChannels, which lets a caller know the size without making the
// clip.
std::vector<int16_t> SoundSynth::GameClipSamples(int index) {
    constexpr double kEffectPeakDb = -3.0;
    constexpr double kFadeIn = 0.001, kFadeOut = 0.01;
    switch (index) {
    // The two contact sounds get a fade-in of half a millisecond, since a longer one would blunt
    // their first tick; longer effects also get longer fade-outs.
    case 0: return Finish(ButtonClicked(), kEffectPeakDb, 0.0005, kFadeOut);
    case 1: return Finish(BlockCollision(), kEffectPeakDb, 0.0005, kFadeOut);
    case 2: return Finish(BlockCollisionLouder(), kEffectPeakDb, kFadeIn, 0.03);
    case 3: return Finish(BallCollect(), kEffectPeakDb, kFadeIn, 0.02);
    case 4: return Finish(PowerUpCollect(), kEffectPeakDb, kFadeIn, 0.05);
    case 5: return Finish(BombBlast(), kEffectPeakDb, kFadeIn, 0.08);
    case 6: return Finish(GameOver(), kEffectPeakDb, kFadeIn, 0.05);
    case kMusicIndex: return MusicSamples();
    default: return {};
    }
}

std::shared_ptr<eng::AudioClip> SoundSynth::MakeGameClip(int index) {
    // Checked before kNames is indexed; a wrong index is logged and gives a null clip, which the
    // caller has to expect.
    if (index < 0 || index >= kGameClipCount) {
        eng::Log::Error("sound: no game clip " + std::to_string(index) + ", expected 0.." +
                        std::to_string(kGameClipCount - 1));
        return nullptr;
    }
    return eng::AudioClip::FromPcm(kNames[index], GameClipSamples(index), kSampleRate,
                                   GameClipChannels(index));
}
