/*
 * Plays sound effects and music by cloning one template object. The first instance to wake becomes
 * that shared template and is switched off, so an instance must have woken before either play call
 * can succeed. Effect clones carry a non-looping clip and destroy themselves after a timed wait,
 * while music clones loop and stay until something else removes them. The latest music clone is
 * remembered so that muting can reach it without a handle.
 */
#include "audio/Sound.h"

#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

eng::Ref<eng::GameObject> Sound::source;
eng::Ref<Sound> Sound::music;

namespace {
// The extra lifetime of a clone is cosmetic: draw it from a generator of its own so that the sound
// settings never shift the field's seeded draws.
float ExtraLifetime() {
    // The seed must not be zero: these xor-shift steps would then return zero for good.
    static uint32_t state = 0x9E3779B9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1: at most
    // 16777215 / 16777216 seconds.
    return float(state >> 8) / float(1u << 24);
}
} // namespace

void Sound::Awake() {
    if (!audioSource) audioSource = gameObject->GetComponent<eng::AudioSource>();
    // Clones find the template already registered and skip this, so they are not switched off
    // here.
    if (!source) {
        source = eng::Ref<eng::GameObject>(gameObject);
        gameObject->SetActive(false);
    }
}

void Sound::Start() {
    // Reads loop and clip as the play methods set them; a looping source gets no timer.
    if (!audioSource || audioSource->loop || !audioSource->clip) return;
    StartRoutine(SelfDestruct(float(audioSource->clip->Length()) + ExtraLifetime()));
}

eng::Routine Sound::SelfDestruct(float seconds) {
    co_await eng::WaitSeconds(seconds);
    eng::Destroy(gameObject);
}

Sound* Sound::PlayOneShot(const std::shared_ptr<eng::AudioClip>& clip, float /*volume*/) {
    const float level = PlayerPrefManager::soundStatus();
    // At level zero no clone is made, so callers must expect null even when nothing failed.
    if (level == 0.0f) return nullptr;
    eng::GameObject* templ = source.Get();
    if (!templ) {
        eng::Log::Error("Sound: no template object to play an effect");
        return nullptr;
    }
    eng::GameObject* clone = eng::Scene::Current()->Instantiate(*templ, templ->Position(), templ->Parent());
    if (!clone) return nullptr;
    Sound* s = clone->GetComponent<Sound>();
    clone->SetActive(true);
    if (!s || !s->audioSource) return s;
    // Start takes the lifetime from this field: a 2 second clip lives 2 to just under 3 seconds.
    s->audioSource->clip = clip;
    s->audioSource->loop = false;
    s->audioSource->volume = level;
    if (clip) s->audioSource->PlayOneShot(clip);
    clone->name = clip ? clip->Name() : std::string("Sound");
    return s;
}

Sound* Sound::PlayMusic(const std::shared_ptr<eng::AudioClip>& clip) {
    if (!clip) {
        eng::Log::Info("Music Sound empty...");
        return nullptr;
    }
    eng::Log::Info("Sound-------------1");
    eng::GameObject* templ = source.Get();
    if (!templ) {
        eng::Log::Error("Sound: no template object to play music");
        return nullptr;
    }
    eng::GameObject* clone = eng::Scene::Current()->Instantiate(*templ, templ->Position(), templ->Parent());
    if (!clone) return nullptr;
    eng::Log::Info("Sound-------------2");
    clone->SetActive(true);
    eng::Log::Info("Sound-------------3");
    Sound* s = clone->GetComponent<Sound>();
    if (!s || !s->audioSource) return nullptr;
    s->audioSource->loop = true;
    eng::Log::Info("Sound-------------4");
    s->audioSource->clip = clip;
    eng::Log::Info("Sound-------------5");
    s->audioSource->volume = PlayerPrefManager::musicStatus();
    eng::Log::Info("Sound-------------6");
    // In other scenes the clone is still set up, remembered and returned, but not started.
    if (eng::Scene::Current()->name == "Game") {
        eng::Log::Info("Sound-------------7");
        s->audioSource->Play();
        eng::Log::Info("Sound-------------8");
    }
    eng::Log::Info("Sound-------------9");
    music = eng::Ref<Sound>(s);
    eng::Log::Info("Sound-------------10");
    return s;
}

void Sound::StopMusic(Sound* s) {
    if (!s || !s->audioSource) return;
    s->audioSource->Stop();
    s->audioSource->clip = nullptr;
}

void Sound::MuteMusic(bool state) {
    Sound* m = music.Get();
    if (!m || !m->audioSource) return;
    m->audioSource->SetVolume(state ? 0.0f : 1.0f);
}
