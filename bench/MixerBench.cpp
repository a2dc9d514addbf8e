// The cost of the game's own mix, by how many voices play: one device block (1024 stereo frames,
// 23 ms of sound at 44100 Hz) of the looping music with that many blasts on it, limited.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/SoundSynth.h"
#include "platform/audio/Mixer.h"

namespace {

eng::Mixer::Samples Stereo(const eng::AudioClip& clip) {
    auto out = std::make_shared<std::vector<float>>();
    const auto& s = clip.samples();
    const auto ch = std::size_t(clip.Channels());
    for (std::size_t f = 0; f < s.size() / ch; ++f)
        for (std::size_t c = 0; c < 2; ++c) out->push_back(float(s[f * ch + std::min(c, ch - 1)]) / 32768.0f);
    return out;
}

void BM_MixBlock(benchmark::State& state) {
    static const auto music = Stereo(*SoundSynth::MakeGameClip(SoundSynth::kMusicIndex));
    static const auto blast = Stereo(*SoundSynth::MakeGameClip(int(Sounds::bombBlast)));
    eng::Mixer mixer(SoundSynth::kSampleRate);
    mixer.Play(1, music, 1.0f, true);
    std::vector<float> out(2048);
    int id = 2;
    for (auto _ : state) {
        state.PauseTiming();
        while (mixer.VoiceCount() < std::size_t(state.range(0)) + 1) mixer.Play(id++, blast, 1.0f, false);
        state.ResumeTiming();
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("1024 frames");
}

} // namespace

BENCHMARK(BM_MixBlock)->Arg(0)->Arg(5)->Arg(20);
