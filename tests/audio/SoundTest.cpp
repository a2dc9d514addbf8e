// One-shot effects on clones of the template and the run music.
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "support/GameFixture.h"

namespace {

// Plays short made-up clips through Sound and SoundManager and checks what is left in the scene as
// the game clock moves. Effects and music take their volume from the levels saved in
// PlayerPrefManager, so tests set a level before they play. A one-shot clone removes itself some
// time after its clip ends, so tests that outlive it hold an eng::Ref, which turns false once the
// object is gone.
class SoundTest : public GameFixture {
  protected:
    std::shared_ptr<eng::AudioClip> Clip(float seconds) {
        // The tests vary only the length: 0.5 s gives 22050 mono samples.
        return eng::AudioClip::FromPcm("test clip", std::vector<int16_t>(size_t(seconds * 44100), 100), 44100,
                                       1);
    }
};

TEST_F(SoundTest, LevelZeroMakesNothingAndAnyOtherLevelPlaysAtThatLevel) {
    const size_t before = GetScene().ObjectCount();
    PlayerPrefManager::soundStatus(0);
    EXPECT_EQ(Sound::PlayOneShot(Clip(0.2f), 1), nullptr);
    EXPECT_EQ(GetScene().ObjectCount(), before);
    PlayerPrefManager::soundStatus(0.5f);
    Sound* s = Sound::PlayOneShot(Clip(0.2f), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->audioSource->volume, 0.5f) << "the caller's volume is not applied";
    EXPECT_TRUE(s->audioSource->IsPlaying());
    EXPECT_EQ(s->gameObject->name, "test clip");
    EXPECT_TRUE(s->gameObject->ActiveInHierarchy());
    EXPECT_FALSE(Sound::source->ActiveInHierarchy()) << "the template stays hidden";
}

TEST_F(SoundTest, CloneDiesOnTheGameClockAfterItsClip) {
    eng::Ref<Sound> s(Sound::PlayOneShot(Clip(1.2f), 1));
    StepSeconds(1.15f);
    EXPECT_TRUE(s);
    // 1.15 + 1.1 = 2.25 s, just past the 2.2 s bound; the check before it, at 1.15 s, falls just
    // short of the clip's end.
    StepSeconds(1.1f);
    EXPECT_FALSE(s) << "gone between 1.2 and 2.2 s";
}

TEST_F(SoundTest, FinishedCloneWaitsWhilePaused) {
    eng::Ref<Sound> s(Sound::PlayOneShot(Clip(0.1f), 1));
    Step(1);
    eng::Time::SetTimeScale(0);
    // At time scale 0 these steps add no game time, so the clone of a 0.1 s clip has to outlast
    // them.
    Step(200);
    EXPECT_TRUE(s);
    eng::Time::SetTimeScale(1);
    StepSeconds(1.2f);
    EXPECT_FALSE(s);
}

TEST_F(SoundTest, MusicStartsOneFrameLaterAndRestartsWhenStoppedAndStartedInOneFrame) {
    auto& sm = *SoundManager::instance;
    ASSERT_NE(sm.musicSource, nullptr);
    sm.PlayMusic(true);
    sm.PlayMusic(false); // stops nothing that plays yet
    EXPECT_FALSE(sm.musicSource->IsPlaying());
    // The stop did not cancel the pending start, so the music plays one step later.
    Step(1);
    EXPECT_TRUE(sm.musicSource->IsPlaying());
    sm.PlayMusic(false);
    sm.PlayMusic(true);
    EXPECT_FALSE(sm.musicSource->IsPlaying()) << "stopped at once";
    Step(1);
    EXPECT_TRUE(sm.musicSource->IsPlaying()) << "and started again a frame later";
}

TEST_F(SoundTest, MusicFollowsTheSavedLevel) {
    auto& sm = *SoundManager::instance;
    PlayerPrefManager::musicStatus(0.3f);
    sm.PlayMusic(true);
    Step(1);
    EXPECT_FLOAT_EQ(sm.musicSource->volume, 0.3f);
    PlayerPrefManager::musicStatus(0.7f);
    EXPECT_FLOAT_EQ(sm.musicSource->volume, 0.7f) << "a level change reaches the playing music";
}

TEST_F(SoundTest, MusicObjectLoopsAndIsNeverSelfDestroyed) {
    EXPECT_EQ(Sound::PlayMusic(nullptr), nullptr);
    EXPECT_TRUE(Logged("Music Sound empty..."));
    PlayerPrefManager::musicStatus(0.4f);
    eng::Ref<Sound> m(Sound::PlayMusic(Clip(0.5f)));
    ASSERT_TRUE(m);
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(Logged("Sound-------------" + std::to_string(i))) << i;
    EXPECT_TRUE(m->audioSource->loop);
    EXPECT_FLOAT_EQ(m->audioSource->volume, 0.4f);
    // Six times the clip's length: a one-shot clone would be gone by now.
    StepSeconds(3);
    EXPECT_TRUE(m);
    Sound::MuteMusic(true);
    EXPECT_FLOAT_EQ(m->audioSource->volume, 0);
    Sound::StopMusic(m.Get());
    EXPECT_EQ(m->audioSource->clip, nullptr);
}

TEST_F(SoundTest, SecondSoundManagerRemovesItsObject) {
    SoundManager* first = SoundManager::instance;
    eng::GameObject* other = GetScene().CreateObject("another SoundManager");
    other->AddComponent<SoundManager>();
    eng::Ref<eng::GameObject> ref(other);
    // The newcomer gives way within a step and takes its whole object with it, not just the
    // component.
    Step(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(SoundManager::instance, first);
}

} // namespace
