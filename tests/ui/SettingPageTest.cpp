// The settings page on the real scene, through the input layer: levels saved at once and heard at
// the next effect, the steering sensitivity reaching the head, the notification switch's drag and
// tap, the reminders cancelled at every showing while notifications are off, and the vibration
// switch deciding whether the end of a run buzzes.
#include <cmath>
#include <functional>
#include <string>

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Vibration.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIText.h"
#include "snake/Snake.h"
#include "ui/SettingPage.h"
#include "ui/UiFixture.h"
#include "support/CaseNames.h"

namespace {

// These tests work the settings page with finger positions computed from each slider's frame, then
// compare three things: the value PlayerPrefManager reads, the raw key in the store, and what the
// page draws. The fixture opens the page before a test body runs, and Reshow hides and shows it
// again to make it redraw from the save. Cancelled reminders are observed through the log, by
// counting this exact line, so the count grows over a test and is compared as a running total.
constexpr const char* kCancelled = "IntegrationManager.CancelAllNotification: the reminder is cancelled.";

class SettingPageTest : public UiFixture {
  protected:
    // A fatal failure here makes the framework skip the test body, so no test goes on to press
    // controls of a page that did not open.
    void SetUp() override {
        UiFixture::SetUp();
        Tap("SettingsButton");
        ASSERT_TRUE(Shown(Ui().settingPage));
    }
    SettingPage& Page() { return *Ui().settingPage->GetComponent<SettingPage>(); }
    eng::UISlider& Switch() { return *Page().notificationSlider; }
    // A point of a slider's track, t from 0 (left end) to 1 (right end).
    static eng::Vec2 On(const eng::UISlider& s, float t) {
        // The frame is read at each call and t is not clamped, so t = 1.4 or -0.5 gives a point
        // off the track, which the drags past the ends rely on.
        const eng::UIFrame f = eng::UIRect::FrameOf(*s.gameObject);
        return {f.x + f.width * t, f.y + f.height * 0.5f};
    }
    void Press(const eng::UISlider& s, float t) { Tap(On(s, t)); }
    // Down at `from` (unless already down), moved in `steps` frames to `to`, then up (if told).
    void DragOn(const eng::UISlider& s, float from, float to, int steps = 6, bool lift = true,
                bool down = true) {
        // Starting at 0 puts the finger down at `from` before it moves; when it is already down,
        // starting at 1 goes straight to the first move. With the default 6 steps, 0.2 to 0.8
        // moves a tenth of the track a frame.
        for (int i = down ? 0 : 1; i <= steps; ++i) {
            eng::Input::SetFinger(0, true, On(s, from + (to - from) * float(i) / float(steps)));
            Step(1);
        }
        if (!lift) return;
        // The finger lifts at the point it last held, so the release frame adds no movement of its
        // own.
        eng::Input::SetFinger(0, false, On(s, to));
        Step(1);
    }
    // A frame runs after each change, so the page is really hidden for a frame before it is shown
    // again.
    void Reshow() {
        Ui().ChangePage(Ui().mainMenuPage);
        Step(1);
        Ui().ChangePage(Ui().settingPage);
        Step(1);
    }
    // Compares the sprite on the button with the page's own "on" sprite, so it tests what is drawn
    // and not the saved flag.
    bool FaceOn() { return Page().notifiactionButton->sprite == Page().notificationOn; }
    // 4410 mono samples at 44100 a second make a tenth of a second of sound.
    std::shared_ptr<eng::AudioClip> Clip() {
        return eng::AudioClip::FromPcm("effect", std::vector<int16_t>(4410, 100), 44100, 1);
    }
};

TEST_F(SettingPageTest, AFirstLaunchShowsBothLevelsFullAndNotificationsOn) {
    EXPECT_FLOAT_EQ(Page().soundSlider->Value(), 1);
    EXPECT_FLOAT_EQ(Page().musicSlider->Value(), 1);
    EXPECT_FLOAT_EQ(Page().sensitivitySlider->Value(), 1);
    EXPECT_EQ(Page().sensitivityText->text, "1.0x");
    EXPECT_TRUE(FaceOn());
    EXPECT_EQ(CountLogged(kCancelled), 0);
}

TEST_F(SettingPageTest, LevelsAreSavedAtOnceAndHeardAtTheNextEffect) {
    Press(*Page().soundSlider, 0.25f);
    // A press lands only near the level aimed at, so the checks after the first compare with the
    // value actually saved, not with 0.25.
    const float sound = PlayerPrefManager::soundStatus();
    EXPECT_NEAR(sound, 0.25f, 0.02f);
    EXPECT_FLOAT_EQ(Store().GetFloat("soundStatus", -1), sound) << "in the store, not only on screen";
    // Played at 1, the clip adds no scaling, so the source's volume has to equal the saved level.
    Sound* s = Sound::PlayOneShot(Clip(), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->audioSource->volume, sound);

    Press(*Page().soundSlider, 0);
    EXPECT_EQ(PlayerPrefManager::soundStatus(), 0);
    EXPECT_EQ(Sound::PlayOneShot(Clip(), 1), nullptr) << "silence makes no effect at all";

    Press(*Page().musicSlider, 0.4f);
    const float music = PlayerPrefManager::musicStatus();
    EXPECT_NEAR(music, 0.4f, 0.02f);
    ASSERT_NE(SoundManager::instance->musicSource, nullptr);
    EXPECT_FLOAT_EQ(SoundManager::instance->musicSource->volume, music) << "the music follows at once";

    // The page keeps nothing: a level saved elsewhere is what it shows next time.
    Store().SetFloat("soundStatus", 0.7f);
    Reshow();
    EXPECT_FLOAT_EQ(Page().soundSlider->Value(), 0.7f);
    EXPECT_FLOAT_EQ(Page().musicSlider->Value(), music);
}

TEST_F(SettingPageTest, SteeringSensitivityIsSavedAndScalesTheHeadFromTheNextStep) {
    // The right end of the track is 2x and the left end 0.5x, so 1x lies at (1 - 0.5) / (2 - 0.5)
    // = 1/3.
    Press(*Page().sensitivitySlider, 1);
    EXPECT_FLOAT_EQ(PlayerPrefManager::steerSensitivity(), 2);
    EXPECT_FLOAT_EQ(Store().GetFloat("steerSensitivity", -1), 2);
    EXPECT_EQ(Page().sensitivityText->text, "2.0x");
    Press(*Page().sensitivitySlider, 0);
    EXPECT_FLOAT_EQ(PlayerPrefManager::steerSensitivity(), 0.5f);
    Press(*Page().sensitivitySlider, 1.0f / 3); // 1x sits a third of the way along
    EXPECT_NEAR(PlayerPrefManager::steerSensitivity(), 1, 0.03f);
    PlayerPrefManager::steerSensitivity(1);

    Tap("BackButton", Ui().settingPage.Get());
    PressPlay();
    // The same finger movement, before and after the sensitivity changes mid-run.
    auto slide = [this] {
        // Returns how far the head moved in x for ten finger moves of 3 pixels, 30 in all. The
        // finger first rests for a frame, so the touch itself is not part of the slide.
        const float x0 = Snake::instance->gameObject->Position().x;
        eng::Vec2 at{200, 300};
        eng::Input::SetFinger(1, true, at);
        Step(1);
        for (int i = 0; i < 10; ++i) {
            at.x += 3;
            eng::Input::SetFinger(1, true, at);
            Step(1);
        }
        eng::Input::SetFinger(1, false, at);
        Step(1);
        return Snake::instance->gameObject->Position().x - x0;
    };
    const float atOne = slide();
    PlayerPrefManager::steerSensitivity(2);
    const float atTwo = slide();
    // Without this lower bound a head that never moved would pass the next check, since 0 is twice
    // 0.
    EXPECT_GT(atOne, 0.1f);
    EXPECT_NEAR(atTwo, 2 * atOne, 0.02f);
    // A value another tool stored outside the range reads clamped.
    Store().SetFloat("steerSensitivity", 40);
    EXPECT_FLOAT_EQ(PlayerPrefManager::steerSensitivity(), 2);
}

// The gesture takes the base fixture because SwitchTest is declared later and itself needs this
// type. The casts in the case list hold because these cases are run only by SwitchTest.
struct SwitchCase {
    const char* name;
    std::function<void(SettingPageTest&)> gesture;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// The gestures are public because the lambdas of the case list call them from outside the class.
class SwitchTest : public SettingPageTest, public ::testing::WithParamInterface<SwitchCase> {
  public:
    void TapSwitch() { Press(Switch(), 0.5f); }
    void DragSwitch(float from, float to) { DragOn(Switch(), from, to); }
    // Two calls make one gesture: the first leaves the finger down at 0.8, the second takes it
    // back to 0.3 without a new press and lifts it there. The flip must therefore not depend on
    // where the drag ends.
    void DragAwayAndBack() {
        DragOn(Switch(), 0.3f, 0.8f, 4, false);
        DragOn(Switch(), 0.8f, 0.3f, 4, true, false);
    }
    void DragPastTheEnd() {
        // Past either end the track holds its value inside [0, max].
        Page().maxValueOfNotificationSlider = 0.6f;
        DragOn(Switch(), 0.2f, 1.4f);
    }
};

// Each gesture runs twice, from on to off and back to on, so a gesture that could only set one
// state would fail the second half.
TEST_P(SwitchTest, EachGestureFlipsTheSavedFlagAndTheFaceFollows) {
    GetParam().gesture(*this);
    EXPECT_FALSE(PlayerPrefManager::notification());
    // The default of -1 tells a key never written apart from a saved 0.
    EXPECT_EQ(Store().GetInt("notification", -1), 0);
    EXPECT_FALSE(FaceOn());
    EXPECT_EQ(CountLogged(kCancelled), 1) << "turning off cancels the reminders";
    EXPECT_LE(Switch().Value(), Page().maxValueOfNotificationSlider);

    GetParam().gesture(*this);
    EXPECT_TRUE(PlayerPrefManager::notification());
    EXPECT_EQ(Store().GetInt("notification", -1), 1);
    EXPECT_TRUE(FaceOn());
    EXPECT_EQ(CountLogged(kCancelled), 1) << "turning on cancels nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, SwitchTest,
    ::testing::Values(
        SwitchCase{"Tap", [](SettingPageTest& t) { static_cast<SwitchTest&>(t).TapSwitch(); }},
        SwitchCase{"Drag", [](SettingPageTest& t) { static_cast<SwitchTest&>(t).DragSwitch(0.2f, 0.8f); }},
        SwitchCase{"DragEndingWhereItBegan",
                   [](SettingPageTest& t) { static_cast<SwitchTest&>(t).DragAwayAndBack(); }},
        SwitchCase{"DragPastTheEnd",
                   [](SettingPageTest& t) { static_cast<SwitchTest&>(t).DragPastTheEnd(); }}),
    CaseName());

TEST_F(SettingPageTest, TheSwitchHoldsItsValueInsideItsRangeWhileDragged) {
    Page().maxValueOfNotificationSlider = 0.6f;
    eng::Input::SetFinger(0, true, On(Switch(), 0.1f));
    Step(1);
    // With the limit at 0.6, 0.5 is inside it, 0.9 is over it but still on the track, and 1.3 is
    // off the track.
    for (float t : {0.5f, 0.9f, 1.3f}) {
        eng::Input::SetFinger(0, true, On(Switch(), t));
        Step(1);
        EXPECT_LE(Switch().Value(), 0.6f) << t;
    }
    eng::Input::SetFinger(0, true, On(Switch(), -0.5f));
    Step(1);
    EXPECT_GE(Switch().Value(), 0.0f);
    eng::Input::SetFinger(0, false, On(Switch(), -0.5f));
    Step(1);
}

TEST_F(SettingPageTest, ADragEndedByThePageBeingHiddenChangesNothing) {
    eng::Input::SetFinger(0, true, On(Switch(), 0.2f));
    Step(1);
    eng::Input::SetFinger(0, true, On(Switch(), 0.5f));
    Step(1);
    // The move has to have become a drag before the page is hidden, or the test would pass without
    // covering the case.
    ASSERT_TRUE(Switch().IsDragging());
    Ui().ChangePage(Ui().mainMenuPage); // the back key, say, while the finger is on the switch
    Step(1);
    eng::Input::SetFinger(0, false, On(Switch(), 0.5f));
    Step(1);
    EXPECT_TRUE(PlayerPrefManager::notification());
    EXPECT_EQ(CountLogged(kCancelled), 0);
}

TEST_F(SettingPageTest, EveryShowingWithNotificationsOffCancelsTheReminders) {
    // Fires the click handler directly, without a finger, since the subject here is the showings
    // that follow.
    Switch().onClick.Invoke(); // off: one cancel
    ASSERT_FALSE(PlayerPrefManager::notification());
    ASSERT_EQ(CountLogged(kCancelled), 1);
    for (int showing = 1; showing <= 3; ++showing) {
        Reshow();
        EXPECT_EQ(CountLogged(kCancelled), 1 + showing) << "showing " << showing;
        EXPECT_FALSE(FaceOn());
    }
    // The flag is set behind the page's back, so the count stays at 4: one for turning off and
    // three for the showings.
    PlayerPrefManager::notification(true);
    Reshow();
    EXPECT_EQ(CountLogged(kCancelled), 4) << "on: nothing to cancel";
    EXPECT_TRUE(FaceOn());
}

} // namespace

TEST_F(SettingPageTest, TheVibrationSwitchIsSavedAndShownAsSaved) {
    // The vibration switch draws the same "on" sprite as the notification switch.
    auto faceOn = [this] { return Page().vibrationButton->sprite == Page().notificationOn; };
    EXPECT_TRUE(faceOn()) << "on at a first launch";
    Press(*Page().vibrationSlider, 0.5f);
    EXPECT_FALSE(PlayerPrefManager::vibration());
    EXPECT_EQ(Store().GetInt("vibration", -1), 0);
    EXPECT_FALSE(faceOn());
    EXPECT_TRUE(PlayerPrefManager::notification()) << "the other switch is left alone";
    DragOn(*Page().vibrationSlider, 0.2f, 0.8f);
    EXPECT_TRUE(PlayerPrefManager::vibration()) << "a drag flips it as a tap does";
    EXPECT_TRUE(faceOn());

    Store().SetInt("vibration", 0);
    Reshow();
    EXPECT_FALSE(faceOn()) << "the page shows what is saved, not what it last drew";
}

struct BuzzCase {
    const char* name;
    bool on;
    int buzzes;
};
void PrintTo(const BuzzCase& c, std::ostream* os) { *os << c.name; }

class GameOverBuzzTest : public SettingPageTest, public ::testing::WithParamInterface<BuzzCase> {};

TEST_P(GameOverBuzzTest, TheEndOfARunBuzzesOnlyWhileVibrationIsOn) {
    PlayerPrefManager::vibration(GetParam().on);
    Tap("BackButton", Ui().settingPage.Get());
    PressPlay();
    // The test compares the difference, so buzzes counted before this run do not matter.
    const int before = eng::Vibration::Count();
    GamePlayManager::instance->StartGameOver();
    EXPECT_EQ(eng::Vibration::Count() - before, GetParam().buzzes);
    // With no buzz expected, the last duration would not belong to this run, so it is left
    // unchecked.
    if (GetParam().buzzes) {
        EXPECT_GE(eng::Vibration::LastMilliseconds(), 100) << "long enough to feel";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GameOverBuzzTest,
                         ::testing::Values(BuzzCase{"On", true, 1}, BuzzCase{"Off", false, 0}), CaseName());
